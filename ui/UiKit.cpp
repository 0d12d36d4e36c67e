/*
 * Builds the game's interface out of small factories, the larger pieces stacked from the smaller:
 * node() makes a placed object, picture() and label() put an image or text on one, and cards,
 * buttons, bars and modal panels are composed of those. Positions count from the parent's centre
 * with y pointing up, and later children draw over earlier ones. Some child names are a contract:
 * modalCard() looks up "Card", and closeButton() looks up "Ribbon" and "Title", so renaming one in
 * modal() breaks them. The tween clips at the end drive the opening of a modal.
 */
#include "ui/UiKit.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Engine.h"
#include "ui/PanelCloseEffect.h"

namespace ui {

using engine::Image;
using engine::Text;
using engine::TweenClip;
using engine::TweenKey;
using engine::TweenTrack;
using engine::Vec3;

GameObject* node(Scene& s, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
    GameObject* g = s.createObject(name, parent);
    g->localPosition = {pos.x, pos.y, 0};
    g->size = size;
    return g;
}

GameObject* picture(Scene& s, GameObject* parent, const std::string& name, const std::string& pic, Vec2 pos, Vec2 size,
                    Color color, bool takesHits) {
    GameObject* g = node(s, parent, name, pos, size);
    Image* img = g->addComponent<Image>();
    img->picture = pic;
    img->color = color;
    img->raycastTarget = takesHits;
    return g;
}

// Takes the object's present position and size as the area to fill from, so both must be set
// before this call. Returns the same object, so it can wrap node() as modal() does.
GameObject* fillScreen(GameObject* g, bool keepShape) {
    auto* fill = g->addComponent<engine::ScreenFill>();
    fill->at = g->localPosition.xy();
    fill->size = g->size;
    fill->keepShape = keepShape;
    return g;
}

GameObject* label(Scene& s, GameObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size,
                  float fontSize, Color color, engine::TextAlign align, bool bold) {
    GameObject* g = node(s, parent, name, pos, size);
    Text* t = g->addComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->align = align;
    t->bold = bold;
    return g;
}

GameObject* card(Scene& s, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Color color,
                 int roundPercent) {
    const std::string shape = "#round:" + std::to_string(roundPercent);
    GameObject* g = node(s, parent, name, pos, size);
    // The lip is a child drawn first, so it sits behind the face's children but
    // after the face itself; draw it as a sibling-like backing instead.
    Image* face = g->addComponent<Image>();
    face->picture = shape;
    // The object's own image is the lip, despite the variable's name. The "Face" child covers it,
    // moved up 8 and 8 shorter, so 12 units of edge colour stay visible along the bottom.
    face->color = palette::cardEdge;
    // The card catches touches itself, so a tap on it does not land on what lies behind.
    face->raycastTarget = true;
    GameObject* top = picture(s, g, "Face", shape, {0, 8}, {size.x, size.y - 8}, color);
    (void)top;
    return g;
}

// The lip is the object's own image and the face a child raised by 7, which leaves a 10.5 unit rim
// at the bottom. Without an icon the label is centred; with one, it moves right to make room. An
// empty text makes no label at all, so code that looks for "Label" must allow for that.
GameObject* button(Scene& s, GameObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size,
                   Color face, Color lip, std::function<void()> onClick, const std::string& icon, float fontSize) {
    GameObject* g = node(s, parent, name, pos, size);
    Image* back = g->addComponent<Image>();
    back->picture = "#round:40";
    back->color = lip;
    picture(s, g, "Face", "#round:40", {0, 7}, {size.x, size.y - 7}, face);
    picture(s, g, "Gloss", "#round:50", {0, size.y * 0.2f}, {size.x - size.y * 0.5f, size.y * 0.26f}, {1, 1, 1, 0.22f});
    float textX = 0, textW = size.x - 24;
    if (!icon.empty()) {
        float d = size.y * 0.62f;
        // The icon starts 28 in from the left edge, and the label begins 12 after it and ends 20
        // short of the right edge. On a 400 by 100 button, d is 62: the icon spans -172 to -110
        // and the label -98 to 180.
        picture(s, g, "Icon", icon, {-size.x / 2 + d * 0.5f + 28, 5}, {d, d});
        textX = d * 0.5f + 10;
        textW = size.x - d - 60;
    }
    if (!text.empty()) {
        GameObject* l = label(s, g, "Label", text, {textX, 5}, {textW, size.y - 14}, fontSize, palette::white);
        (void)l;
    }
    auto* b = g->addComponent<engine::Button>();
    if (onClick) b->addListener(std::move(onClick));
    return g;
}

GameObject* roundButton(Scene& s, GameObject* parent, const std::string& name, const std::string& icon, Vec2 pos,
                        float diameter, Color face, Color lip, std::function<void()> onClick) {
    GameObject* g = node(s, parent, name, pos, {diameter, diameter});
    Image* back = g->addComponent<Image>();
    back->picture = "#circle";
    back->color = lip;
    picture(s, g, "Face", "#circle", {0, 6}, {diameter - 4, diameter - 6}, face);
    picture(s, g, "Gloss", "#round:50", {0, diameter * 0.27f}, {diameter * 0.5f, diameter * 0.18f}, {1, 1, 1, 0.25f});
    picture(s, g, "Icon", icon, {0, 6}, {diameter * 0.56f, diameter * 0.56f});
    auto* b = g->addComponent<engine::Button>();
    if (onClick) b->addListener(std::move(onClick));
    return g;
}

// Returns the track; the moving part is handed out through `fill`, which may be null if the bar
// never changes. The caller keeps that pointer and moves the bar with setFillAmount, as the
// initial value is set here.
GameObject* bar(Scene& s, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Color fillColor,
                engine::Image** fill, float initial) {
    GameObject* g = picture(s, parent, name, "#round:50", pos, size, palette::track);
    // The fill is a plain rect cropped by its fill fraction, inset in the track.
    GameObject* f = picture(s, g, "Fill", "#round:50", {0, 0}, {size.x - 10, size.y - 10}, fillColor);
    Image* img = f->getComponent<Image>();
    img->fillMethod = Image::Fill::Horizontal;
    img->setFillAmount(initial);
    picture(s, f, "Gloss", "#round:50", {0, size.y * 0.14f}, {size.x - 40, size.y * 0.22f}, {1, 1, 1, 0.3f});
    if (fill) *fill = img;
    return g;
}

// Layers a touch-blocking shade, a card that pops in and, unless the title is empty, a ribbon
// across the card's top edge. The panel is returned hidden, so the caller can finish filling it
// before showing it.
GameObject* modal(Scene& s, GameObject* canvas, const std::string& name, const std::string& title, Vec2 cardSize,
                  Color titleColor) {
    GameObject* root = fillScreen(node(s, canvas, name, {0, 0}, {1080, 1920}), false);
    Image* shade = root->addComponent<Image>();
    shade->picture = "#rect";
    shade->color = palette::shade;
    shade->raycastTarget = true; // the board behind takes no touches while a panel is open
    auto* fade = root->addComponent<engine::Animation>();
    fade->clip = fadeIn();
    GameObject* c = card(s, root, "Card", {0, 0}, cardSize);
    auto* pop = c->addComponent<engine::Animation>();
    pop->clip = popIn();
    if (!title.empty()) {
        // Centred 10 below the card's top edge and 130 tall, the ribbon sticks out 55 above the
        // card.
        GameObject* ribbon =
            picture(s, c, "Ribbon", "#round:50", {0, cardSize.y / 2 - 10}, {cardSize.x * 0.78f, 130}, titleColor);
        label(s, ribbon, "Title", title, {0, 4}, {cardSize.x * 0.74f, 110}, 64, palette::white);
    }
    root->addComponent<PanelCloseEffect>();
    root->setActive(false);
    return root;
}

// Null for a null root or a panel without a "Card" child; PanelCloseEffect relies on that to skip
// such panels.
GameObject* modalCard(GameObject* modalRoot) { return modalRoot ? modalRoot->findChild("Card") : nullptr; }

// Looks on the object itself, not its children: a button's text is on its "Label" child, so
// passing the button gives null.
Text* textOf(GameObject* g) { return g ? g->getComponent<Text>() : nullptr; }

// Needs the card at its final size and its ribbon already in place, because both are measured
// here.
GameObject* closeButton(Scene& s, GameObject* card, const std::string& icon, std::function<void()> onClick,
                        float diameter, float topInset) {
    const Vec2 corner{card->size.x / 2 - 40, card->size.y / 2 - topInset};
    // The title ribbon keeps clear of the button.
    if (GameObject* ribbon = card->findChild("Ribbon")) {
        // The ribbon is centred, so clearing the button on the right takes the same width off the
        // left. On a 900 wide card with a 100 wide button, corner.x is 410 and room is 2 * (410 -
        // 50 - 14) = 692, so modal()'s 702 wide ribbon shrinks to 692 and its title to 662.
        const float room = 2 * (corner.x - diameter / 2 - 14);
        if (ribbon->size.x > room) {
            ribbon->size.x = room;
            if (GameObject* title = ribbon->findChild("Title")) title->size.x = room - 30;
        }
    }
    return roundButton(s, card, "Close", icon, corner, diameter, palette::red, palette::redDark, std::move(onClick));
}

// The shadow is made first so that the title draws over it. Only the title is returned; a caller
// that changes its text must change the shadow, found by `shadowName`, as well.
GameObject* shadowedTitle(Scene& s, GameObject* parent, const std::string& shadowName, const std::string& name,
                          const std::string& text, Vec2 pos, Vec2 size, float fontSize, Vec2 shadowOffset,
                          Color shadowColor) {
    label(s, parent, shadowName, text, pos + shadowOffset, size, fontSize, shadowColor);
    return label(s, parent, name, text, pos, size, fontSize, palette::white);
}

namespace {
// The selected look is fixed when the tab is built; a click only runs the listener and does not
// restyle either tab.
GameObject* tab(Scene& s, GameObject* parent, const Tab& t, Vec2 pos, bool selected, Color color) {
    GameObject* g = node(s, parent, t.name, pos, {400, 110});
    Image* img = g->addComponent<Image>();
    img->picture = selected ? kTabSelected : kTabUnselected;
    img->color = color;
    label(s, g, "Label", t.text, {0, 2}, {370, 90}, 50, selected ? Color::white() : Color::black());
    g->addComponent<engine::Button>()->addListener(t.onClick);
    return g;
}
} // namespace

// Tabs 400 wide centred at -215 and 215 leave a gap of 30 between them. The first starts out
// selected.
std::pair<GameObject*, GameObject*> tabPair(Scene& s, GameObject* card, float y, Color color, Tab first, Tab second) {
    GameObject* a = tab(s, card, first, {-215, y}, true, color);
    GameObject* b = tab(s, card, second, {215, y}, false, color);
    return {a, b};
}

// A role has to be listed here before rolePicture() will accept it, even if the picture map
// already holds it.
const std::vector<std::string>& pictureRoles() {
    static const std::vector<std::string> roles = {
        "analytics", "autofill", "check",    "close", "coin",  "games",  "gift",      "hand",    "hint",     "home",
        "lock",      "music",    "next",     "party", "pause", "play",   "rate",      "restart", "sad",      "settings",
        "shop",      "sound",    "sparkles", "star",  "store", "trophy", "vibration", "video",   "wallpaper"};
    return roles;
}

// Checks the list before the map, so a misspelt or unlisted role throws a different message from
// one whose picture is missing. The returned reference points into `pictures`, so the map must
// outlive it.
const std::string& rolePicture(const std::map<std::string, std::string>& pictures, const std::string& role) {
    const auto& roles = pictureRoles();
    if (std::find(roles.begin(), roles.end(), role) == roles.end())
        throw std::logic_error("UI picture role \"" + role + "\" is not in the list start-up checks");
    const auto it = pictures.find(role);
    if (it == pictures.end()) throw std::logic_error("UI picture role \"" + role + "\" is missing from the pictures");
    return it->second;
}

TweenClip popIn(float seconds) {
    TweenClip c;
    TweenTrack t;
    t.property = TweenTrack::Property::Scale;
    // OutBack overshoots full size a little before settling, which gives the pop its bounce.
    t.ease = engine::Ease::OutBack;
    t.keys = {TweenKey{0, Vec3{0.6f, 0.6f, 1}}, TweenKey{seconds, Vec3{1, 1, 1}}};
    c.tracks.push_back(t);
    return c;
}

TweenClip pulse(float amount, float seconds, bool loop) {
    TweenClip c;
    TweenTrack t;
    t.property = TweenTrack::Property::Scale;
    t.ease = engine::Ease::InOutQuad;
    float big = 1 + amount;
    // Starts and ends at normal size, so a looping pulse repeats without a jump. An amount of 0.1
    // peaks at 1.1 halfway through.
    t.keys = {TweenKey{0, Vec3{1, 1, 1}}, TweenKey{seconds * 0.5f, Vec3{big, big, 1}},
              TweenKey{seconds, Vec3{1, 1, 1}}};
    c.tracks.push_back(t);
    c.loop = loop;
    return c;
}

TweenClip fadeIn(float seconds) {
    TweenClip c;
    TweenTrack t;
    t.property = TweenTrack::Property::Alpha;
    t.ease = engine::Ease::Linear;
    // Alpha travels in the x of the key. It stops at the shade's own 0.55, not at 1, so this clip
    // suits the backdrop of a modal and would leave an opaque picture see-through.
    t.keys = {TweenKey{0, Vec3{0, 0, 0}}, TweenKey{seconds, Vec3{palette::shade.a, 0, 0}}};
    c.tracks.push_back(t);
    return c;
}

} // namespace ui
