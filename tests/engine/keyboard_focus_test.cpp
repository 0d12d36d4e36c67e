// Keys through the engine's dispatch: the focus and its taps, carrying a
// picture to a drop place, the back key, and routines run ahead of time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "tests/support/Harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// The image added here is what makes a box take touches, so a box is a solid cover unless the
// caller turns off raycastTarget, as the carrying test does for its drop place.
GameObject* box(Scene& s, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
    GameObject* g = s.createObject(name, parent);
    g->localPosition = {pos.x, pos.y, 0};
    g->size = size;
    auto* img = g->addComponent<Image>();
    img->picture = "#rect";
    return g;
}

// Records a drop in two steps, and the order matters: landed is set only by a trigger callback
// that comes after onEndDrag has set dropped. Merely passing over a collider while carried
// therefore never counts as landing.
struct Carried : Behaviour, KeyboardCarried, DragHandler, EndDragHandler, PointerClickHandler, TriggerHandler {
    bool dropped = false, landed = false;
    void onDrag(PointerEvent& e) override { gameObject().setPosition({e.position.x, e.position.y, 0}); }
    void onEndDrag(PointerEvent&) override { dropped = true; }
    void onPointerClick(PointerEvent&) override {}
    void onTriggerStay2D(BoxCollider2D&) override {
        if (dropped) landed = true;
    }
};

// Set log before any back key is sent, because onBack writes through it without a check. Returning
// false from onBack passes the key on to the next handler down.
struct Back : Behaviour, BackHandler {
    std::vector<std::string>* log = nullptr;
    bool takes = true;
    bool onBack() override {
        log->push_back(gameObject().name);
        return takes;
    }
};

// Notes the game time as each wait ends. Left to the clock alone, the entries come about 2, 5 and
// 15 seconds after the start.
struct Steps : Behaviour {
    std::vector<double> at;
    Routine run() {
        co_await wait(2);
        at.push_back(Time::time);
        co_await wait(3);
        at.push_back(Time::time);
        co_await wait(10);
        at.push_back(Time::time);
    }
};

class KeyboardFocusTest : public ::testing::Test {
protected:
    Harness h{1, 1080, 1920};
    std::vector<std::string> presses;
    GameObject* canvas = nullptr;

    Button* button(Scene& s, const std::string& name, Vec2 pos) {
        GameObject* g = box(s, canvas, name, pos, {200, 100});
        auto* b = g->addComponent<Button>();
        // The name is captured by value because the listener runs long after this call has
        // returned.
        b->addListener([this, name] { presses.push_back(name); });
        return b;
    }
    // Sets canvas before calling more, since button() and callers of box() parent their objects to
    // it. Use those helpers inside the callback, not ahead of build().
    void build(const std::function<void(Scene&)>& more) {
        h.engine().addScene("Keys", [this, more](Scene& s) {
            canvas = s.createObject("Canvas");
            canvas->addComponent<Canvas>();
            more(s);
        });
        h.load("Keys");
    }
    GameObject* focus() { return h.engine().keyboardFocus(); }
};

TEST_F(KeyboardFocusTest, TheFirstKeyShowsTheRingThenKeysMoveItAndEnterTaps) {
    build([this](Scene& s) {
        button(s, "TopLeft", {-300, 400});
        button(s, "TopRight", {300, 400});
        button(s, "Bottom", {-300, -400});
        button(s, "Off", {0, 0})->interactable = false;
    });
    // Counted before any key is pressed, so the ring's two items are the only difference
    // afterwards.
    size_t items = h.engine().drawList().items.size();
    h.key(Key::Down);
    ASSERT_NE(focus(), nullptr);
    EXPECT_EQ(focus()->name, "TopLeft") << "the first key only shows the ring, on the first in reading order";
    EXPECT_EQ(h.engine().drawList().items.size(), items + 2) << "the ring is drawn";
    h.key(Key::Right);
    EXPECT_EQ(focus()->name, "TopRight");
    // From (300, 400), the button at (0, 0) is closer than Bottom at (-300, -400), but it is not
    // interactable and so is passed over.
    h.key(Key::Down);
    EXPECT_EQ(focus()->name, "Bottom") << "the nearest that way";
    h.key(Key::Tab);
    EXPECT_EQ(focus()->name, "TopLeft") << "Tab goes round; the button that cannot be pressed is skipped";
    h.key(Key::BackTab);
    EXPECT_EQ(focus()->name, "Bottom");
    h.key(Key::Enter);
    h.key(Key::Space);
    EXPECT_EQ(presses, (std::vector<std::string>{"Bottom", "Bottom"}));
    h.tap(Vec2{540, 960});
    EXPECT_FALSE(h.engine().focusRingVisible()) << "a pointer press hides the ring";
}

TEST_F(KeyboardFocusTest, WhatAPanelCoversIsOutOfReachAndTheFocusMovesOntoThePanel) {
    GameObject* panel = nullptr;
    build([&](Scene& s) {
        button(s, "Under", {0, 0});
        panel = box(s, canvas, "Panel", {0, 0}, {1080, 1920}); // a shade that takes the touches
        button(s, "Ok", {0, -500})->gameObject().setParent(panel, false);
        // Hidden at first so that Tab can put the focus on Under; showing the panel later then
        // covers an object that already holds the focus.
        panel->setActive(false);
    });
    h.key(Key::Tab);
    EXPECT_EQ(focus()->name, "Under");
    panel->setActive(true);
    h.step();
    std::vector<GameObject*> targets = h.engine().focusTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0]->name, "Ok");
    EXPECT_EQ(focus()->name, "Ok") << "the covered focus moves to what can be reached";
}

TEST_F(KeyboardFocusTest, ACarriedPictureIsDroppedOnThePlaceInFocusAsADragWould) {
    Carried* item = nullptr;
    GameObject* place = nullptr;
    build([&](Scene& s) {
        GameObject* g = box(s, canvas, "Item", {0, -500}, {150, 150});
        item = g->addComponent<Carried>();
        g->addComponent<BoxCollider2D>();
        place = box(s, canvas, "Place", {300, 500}, {200, 200});
        // Without a raycast target the place is reached as somewhere to drop, not as something to
        // press. That is why the first Tab lands on Item, though Place sits higher on the screen.
        place->getComponent<Image>()->raycastTarget = false;
        place->addComponent<BoxCollider2D>();
        // A second collider at the same height on the other side, so the Right key has to choose
        // by direction: x = 300 rather than x = -300.
        box(s, canvas, "Elsewhere", {-300, 500}, {200, 200})->addComponent<BoxCollider2D>();
    });
    h.key(Key::Tab);
    ASSERT_EQ(focus()->name, "Item");
    h.key(Key::Enter);
    EXPECT_EQ(h.engine().keyboardCarried(), &item->gameObject());
    h.key(Key::Right);
    ASSERT_EQ(focus(), place);
    h.key(Key::Enter);
    EXPECT_TRUE(item->dropped);
    EXPECT_TRUE(item->landed) << "the drop reached the triggers";
    EXPECT_EQ(h.engine().keyboardCarried(), nullptr);
}

TEST_F(KeyboardFocusTest, BackGoesToTheTopmostHandlerFirstAndStopsWhereItIsTaken) {
    std::vector<std::string> log;
    Back* top = nullptr;
    build([&](Scene& s) {
        for (const char* name : {"Screen", "Panel", "Top"}) {
            auto* b = s.createObject(name, canvas)->addComponent<Back>();
            b->log = &log;
            // Overwritten on each pass, so it ends up as the last object created, Top.
            top = b;
        }
    });
    // Top declines and Panel accepts, so the log ends there and Screen is never asked.
    top->takes = false;
    h.key(Key::Back);
    EXPECT_EQ(log, (std::vector<std::string>{"Top", "Panel"}));
}

TEST_F(KeyboardFocusTest, FastForwardRunsTheStepsDueWithinItsTimeAndLeavesTheRestWaiting) {
    Steps* steps = nullptr;
    build([&](Scene& s) { steps = s.createObject("Steps", canvas)->addComponent<Steps>(); });
    const double t0 = h.now();
    steps->startRoutine(steps->run());
    h.advance(1);
    // At 1 s on the clock, running 6 s ahead reaches 7 s, past the waits ending at 2 s and 5 s but
    // not the one that would end at 15 s.
    steps->fastForwardRoutines(6); // through both short waits; the long one ends past it
    ASSERT_EQ(steps->at.size(), 2u);
    EXPECT_NEAR(h.now(), t0 + 1, 0.05) << "the clock itself does not move";
    // The clock goes from 1 s to 10.5 s. The 10 s wait counts from the clock at the end of the
    // run, so it is due at 11 s; had the 6 s been taken off its 15 s, it would have ended at 9 s
    // and failed the next check.
    h.advance(9.5);
    EXPECT_EQ(steps->at.size(), 2u) << "the wait begun in the run keeps its length from its end";
    // Now at 11.5 s, just past the 11 s at which the last wait ends.
    h.advance(1);
    ASSERT_EQ(steps->at.size(), 3u);
}

} // namespace
