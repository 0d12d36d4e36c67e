/*
 * Builds a small scene in code and supplies the behaviours that make it react. buildSampleScene()
 * lays out boxes under one canvas, then wires a drag handler to the bee, a click listener to the
 * button and a label to each of the two counters. Pointer events drive the bee and the tap count,
 * while a routine drives the seconds. addSampleScene() registers a builder that runs the same
 * layout and then adds the alternative ads to its canvas.
 */
#include "SampleScene.h"

#include "engine/Engine.h"
#include "scenes/AdsObjects.h"
#include "ui/Palette.h"

namespace testing_support {

using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::Scene;
using engine::Text;
using engine::Vec2;

namespace {

namespace pal = ui::palette;
constexpr Color kCard = pal::withAlpha(pal::card, 230); // the bee's card lets the sky show through
constexpr const char* kBee = "1f41d";

GameObject* box(Scene& s, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
    GameObject* g = s.createObject(name, parent);
    g->localPosition = {pos.x, pos.y, 0};
    g->size = size;
    return g;
}

// Hits are off unless asked for, so decorative pictures do not take the pointer from the bee or
// the button.
Image* paint(GameObject* g, const std::string& picture, Color color, bool takesHits = false) {
    Image* img = g->addComponent<Image>();
    img->picture = picture;
    img->color = color;
    img->raycastTarget = takesHits;
    return img;
}

Text* write(GameObject* g, const std::string& text, float fontSize, Color color, bool bold = true) {
    Text* t = g->addComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->bold = bold;
    return t;
}

} // namespace

void FollowPointer::onBeginDrag(engine::PointerEvent& e) {
    engine::Vec3 p = gameObject().position();
    // The offset is taken from the press position, not the current one, so movement before the
    // drag began is not lost. An object at (100, 50) pressed at (90, 40) stores (10, 10); a
    // pointer at (200, 40) then puts it at (210, 50).
    grab_ = Vec2{p.x, p.y} - e.pressPosition;
}

void FollowPointer::onDrag(engine::PointerEvent& e) {
    engine::Vec3 p = gameObject().position();
    Vec2 to = e.position + grab_;
    gameObject().setPosition({to.x, to.y, p.z});
}

void TapCounter::tapped() {
    ++taps_;
    // The count goes up even when the label no longer exists.
    if (Text* t = label.get()) t->text = "Taps: " + std::to_string(taps_);
}

// seconds_ is not reset here, so a counter enabled again goes on from its old number.
void SecondsCounter::onEnable() { startRoutine(tick()); }

engine::Routine SecondsCounter::tick() {
    for (;;) {
        // Waiting comes first, so the label turns to 1 after a full second and not at once.
        co_await wait(1);
        ++seconds_;
        if (Text* t = label.get()) t->text = "Seconds: " + std::to_string(seconds_);
    }
}

void buildSampleScene(Scene& s) {
    GameObject* canvas = s.createObject("Canvas");
    canvas->addComponent<engine::Canvas>();

    // A pastel sky that lightens towards the top.
    GameObject* sky = box(s, canvas, "Background", {0, 0}, {1080, 1920});
    paint(sky, "#rect", pal::sky);
    sky->addComponent<engine::ScreenFill>()->keepShape = false; // no bars on tall or wide screens
    paint(box(s, canvas, "Glow", {0, 480}, {1080, 960}), "#vgrad", {1, 1, 1, 0.7f});

    write(box(s, canvas, "Title", {0, 700}, {1000, 170}), "Pictolink", 140, pal::ink);
    write(box(s, canvas, "Hint", {0, 570}, {1000, 70}), "Drag the bee, tap the button", 46, pal::softInk, false);

    // The card is where the bee starts; it takes no hits so the bee is what gets grabbed.
    paint(box(s, canvas, "Card", {0, 130}, {560, 560}), "#round:20", kCard);
    // The bee is a sibling of the card, not its child, so a drag leaves the card in place.
    GameObject* bee = box(s, canvas, "Bee", {0, 130}, {380, 380});
    paint(bee, kBee, Color::white(), true);
    bee->addComponent<FollowPointer>();

    GameObject* counters = box(s, canvas, "Counters", {0, 0}, {1080, 1920});
    GameObject* taps = box(s, counters, "Taps", {0, -540}, {900, 90});
    GameObject* seconds = box(s, counters, "Seconds", {0, -660}, {900, 90});
    auto* tapCounter = counters->addComponent<TapCounter>();
    tapCounter->label = write(taps, "Taps: 0", 64, pal::ink);
    counters->addComponent<SecondsCounter>()->label = write(seconds, "Seconds: 0", 56, pal::softInk);

    // A rounded button with a darker lip under its face.
    GameObject* button = box(s, canvas, "Button", {0, -360}, {520, 170});
    paint(button, "#round:50", pal::coralDark, true);
    // The face spans -69 to 85 inside a button spanning -85 to 85: the tops meet and 16 units of
    // the darker colour show below.
    paint(box(s, button, "Face", {0, 8}, {520, 154}), "#round:50", pal::coral);
    write(box(s, button, "Label", {0, 10}, {480, 120}), "Tap me", 68, Color::white());
    // The listener holds a Ref instead of the raw pointer, so a click after the counter is gone
    // does nothing.
    engine::Ref<TapCounter> counterRef(tapCounter);
    button->addComponent<engine::Button>()->addListener([counterRef] {
        if (TapCounter* c = counterRef.get()) c->tapped();
    });
}

void addSampleScene(engine::Engine& engine, const content::AdsManagerNewSettings& alternativeAds) {
    // The settings are captured by value because the builder can run after this call, when a
    // defaulted argument no longer exists.
    engine.addScene(kSampleSceneName, [alternativeAds](engine::Scene& s) {
        buildSampleScene(s);
        // The canvas is looked up by name, so the sample layout has to be built first.
        scenes::buildAlternativeAds(s, s.find("Canvas"), alternativeAds);
    });
}

} // namespace testing_support
