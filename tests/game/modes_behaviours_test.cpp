// The drop judgement and the small show/hide behaviours in small scenes of their own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "modes/ItemDragger.h"
#include "modes/MatchItemHandler.h"
#include "modes/OnEnableDisable.h"
#include "modes/disableChilds.h"
#include "modes/disabler.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"

namespace {

using engine::GameObject;
using engine::Image;
using testing_support::Harness;

// The judgement a row expects. Delivered swaps the two images, hiding the item's and showing the
// target's. Wrong sends the item back and raises the cross if the row has one. Back sends it back
// and leaves the cross hidden.
enum class Outcome { Delivered, Wrong, Back };

// Rows fill this by position, so a new or moved field shifts the values in the table. The three
// leading bools are the easiest to mix up, because a swap there still compiles.
struct DropCase {
    const char* name;
    bool theme, split, place;
    const char* itemTag;
    const char* targetTag;
    // Preloads the dragger's once flag, so the drop is made by an item that counts as delivered
    // before it is touched; matching tags must then end in Back.
    bool alreadyDelivered;
    bool withCross;
    Outcome expect;
};

// One item left of one target inside a drag area; no sound manager and no level
// controller exist, so every call on them must be skipped quietly.
void buildDropScene(engine::Scene& s, const DropCase& c) {
    GameObject* canvas = s.createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
    GameObject* board = s.createObject("Board", canvas);
    board->size = {800, 800};
    auto* handler = board->addComponent<MatchItemHandler>();
    // The test advances a full second after the drop, well past this half second, before it reads
    // the count.
    handler->time = 0.5f;
    GameObject* area = s.createObject("Area", board);
    area->size = {800, 800};
    GameObject* entry = s.createObject("Entry", area);
    entry->size = {800, 800};
    // With a single entry, one delivery takes the count from 0 to 1 and leaves no further entry to
    // show.
    handler->items = {entry};
    GameObject* target = s.createObject("Target", entry);
    // Item and target lie 400 units apart, so an item left at the drop point can't pass for one
    // that returned to its start.
    target->localPosition = {200, 0, 0};
    target->tag = c.targetTag;
    auto* timg = target->addComponent<Image>();
    timg->picture = "target";
    // Starts hidden, so a visible target image after the drag can only come from a delivery.
    timg->setEnabled(false);
    target->addComponent<engine::BoxCollider2D>();
    GameObject* item = s.createObject("Item", entry);
    item->localPosition = {-200, 0, 0};
    item->tag = c.itemTag;
    item->addComponent<Image>()->picture = "piece";
    item->addComponent<engine::BoxCollider2D>();
    auto* d = item->addComponent<ItemDragger>();
    d->isDropByTheme = c.theme;
    d->isSplitEmoji = c.split;
    d->isPlaceEmoji = c.place;
    // Differs from the "target" picture set above, so the swap made by a split delivery shows in
    // the picture name.
    d->SplitEmojiFull = "whole";
    d->once = c.alreadyDelivered;
    d->matchItemHandler = handler;
    // Without this block the dragger's cross stays unset, and a wrong drop must still send the
    // item home.
    if (c.withCross) {
        GameObject* cross = s.createObject("Cross", area);
        cross->addComponent<Image>()->picture = "cross";
        cross->setActive(false);
        d->cross = cross;
    }
}

TEST(DropJudgement, EachVariantDeliversRefusesOrReturnsByTheTags) {
    const DropCase cases[] = {
        {"plain fits", false, false, false, "matchedItem", "matchedItem", false, true, Outcome::Delivered},
        {"plain decoy on target", false, false, false, "unmatchedItem", "matchedItem", false, true, Outcome::Wrong},
        {"plain item on decoy", false, false, false, "matchedItem", "unmatchedItem", false, true, Outcome::Wrong},
        {"plain untagged", false, false, false, "matchedItem", "", false, true, Outcome::Back},
        {"plain already delivered", false, false, false, "matchedItem", "matchedItem", true, true, Outcome::Back},
        {"plain wrong without a cross", false, false, false, "unmatchedItem", "matchedItem", false, false,
         Outcome::Wrong},
        {"theme fits", true, false, false, "FruitTheme", "FruitTheme", false, true, Outcome::Delivered},
        {"theme other basket", true, false, false, "FruitTheme", "PetsTheme", false, true, Outcome::Wrong},
        {"theme no theme", true, false, false, "FruitTheme", "Shelf", false, true, Outcome::Back},
        {"theme already delivered", true, false, false, "FruitTheme", "FruitTheme", true, true, Outcome::Back},
        {"split fits", false, true, false, "PieceTheme", "PieceTheme", false, true, Outcome::Delivered},
        {"split decoy", false, true, false, "OtherPiece", "PieceTheme", false, true, Outcome::Wrong},
        {"split no theme", false, true, false, "PieceTheme", "Frame", false, true, Outcome::Back},
        {"place fits", false, true, true, "PieceTheme", "PieceTheme", false, true, Outcome::Delivered},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // These constants are static and outlive the harness, so they are reset before each row.
        GameConstants::resetForNewRun();
        // A new harness per row keeps the removed draggers, closed colliders and changed tags of
        // one row out of the next.
        Harness h;
        h.engine().addScene("Drop", [&c](engine::Scene& s) { buildDropScene(s, c); });
        h.load("Drop");
        h.step();
        GameObject* item = h.find("Canvas/Board/Area/Entry/Item");
        GameObject* target = h.find("Canvas/Board/Area/Entry/Target");
        // Copied before the drag, because the item's own position changes with it.
        const engine::Vec3 start = item->position();
        h.drag(item, target);

        const bool delivered = c.expect == Outcome::Delivered;
        // The two images are opposites: exactly one of item and target is visible after any of the
        // three outcomes.
        EXPECT_EQ(item->getComponent<Image>()->enabled(), !delivered);
        EXPECT_EQ(target->getComponent<Image>()->enabled(), delivered);
        // A split delivery sends the hidden item home as well, and the place row has split set, so
        // it is checked here too. Only plain and theme deliveries leave the final position
        // unchecked.
        if (c.expect != Outcome::Delivered || c.split) {
            EXPECT_NEAR(item->position().x, start.x, 0.01) << "the item goes back to where it started";
            EXPECT_NEAR(item->position().y, start.y, 0.01);
        }
        // The lookup gives null in the row built without a cross, which then skips only these
        // checks.
        if (GameObject* cross = h.find("Canvas/Board/Area/Cross")) {
            EXPECT_EQ(cross->activeSelf(), c.expect == Outcome::Wrong);
            if (c.expect == Outcome::Wrong) { // the cross marks where the item was dropped, not where it went back to
                // The cross is a child of Area and the target a child of Entry. Their local
                // positions can be compared because Entry is given no offset inside Area; both
                // should read about (200, 0).
                EXPECT_NEAR(cross->localPosition.x, target->localPosition.x, 0.5);
                EXPECT_NEAR(cross->localPosition.y, target->localPosition.y, 0.5);
            }
        }
        if (delivered && c.split) {
            // A split delivery takes the dragger off and changes the tag, so the item can neither
            // be dragged nor matched again.
            EXPECT_EQ(item->getComponent<ItemDragger>(), nullptr);
            EXPECT_EQ(item->tag, "dummy");
            EXPECT_EQ(target->getComponent<Image>()->picture, "whole");
        }
        if (delivered && !c.split) {
            // A filled plain or theme target closes its collider and so takes no second item.
            EXPECT_FALSE(target->getComponent<engine::BoxCollider2D>()->enabled());
        }
        // The board advances once, and with no level controller nothing more happens.
        h.advance(1);
        EXPECT_EQ(h.find("Canvas/Board")->getComponent<MatchItemHandler>()->count, delivered ? 1 : 0);
        EXPECT_EQ(h.find("Canvas/Board/Area/Entry")->activeSelf(), !delivered);
    }
}

TEST(SmallBehaviours, ADisablerReplaysItsAnimationFromTheStartOnEveryActivation) {
    GameConstants::resetForNewRun();
    Harness h;
    h.engine().addScene("S", [](engine::Scene& s) {
        GameObject* canvas = s.createObject("Canvas");
        canvas->addComponent<engine::Canvas>();
        GameObject* mark = s.createObject("Mark", canvas);
        mark->addComponent<Image>()->picture = "cross";
        auto* anim = mark->addComponent<engine::Animation>();
        engine::TweenTrack t;
        t.property = engine::TweenTrack::Property::Scale;
        // The clip grows from 0.3 to 1 in 0.2 s while the object hides itself after 0.5 s, so at
        // 0.3 s the clip is over and the object still shown.
        t.keys = {engine::TweenKey{0, {0.3f, 0.3f, 1}}, engine::TweenKey{0.2f, {1, 1, 1}}};
        anim->clip.tracks = {t};
        auto* d = mark->addComponent<disabler>();
        d->disableTime = 0.5f;
        d->anim = anim;
        // Inactive from the start, so the first pass of the loop is a real activation too.
        mark->setActive(false);
    });
    h.load("S");
    GameObject* mark = h.find("Canvas/Mark");
    // The second round is the one that proves the rewind: the first leaves the scale at 1, and a
    // clip that was not restarted would still show 1 instead of 0.3.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        mark->setActive(true);
        EXPECT_FLOAT_EQ(mark->localScale.x, 0.3f) << "the first pose, before any frame plays";
        h.advance(0.3);
        EXPECT_FLOAT_EQ(mark->localScale.x, 1.0f);
        EXPECT_TRUE(mark->activeSelf());
        // Now 0.6 s since the activation, past the 0.5 s limit.
        h.advance(0.3);
        EXPECT_FALSE(mark->activeSelf());
    }
}

TEST(SmallBehaviours, DisableChildsHidesTheChildrenAndOnEnableDisableRunsItsLists) {
    GameConstants::resetForNewRun();
    std::vector<std::string> ran; // outlives the harness: tearing the scene down runs the disable list too
    Harness h;
    h.engine().addScene("S", [&ran](engine::Scene& s) {
        GameObject* box = s.createObject("Box");
        // Added before the children exist, so they can't have been hidden at the moment the
        // component was attached.
        box->addComponent<disableChilds>();
        for (const char* n : {"A", "B", "C"}) s.createObject(n, box);
        auto* hooks = box->addComponent<OnEnableDisable>();
        // The middle entry is an empty std::function, which throws when called. It has to be
        // skipped, and "on2" shows that the list carries on after it.
        hooks->enable = {[&ran] { ran.push_back("on1"); }, {}, [&ran] { ran.push_back("on2"); }};
        hooks->disable = {[&ran] { ran.push_back("off"); }};
        s.createObject("Quiet")->addComponent<OnEnableDisable>(); // empty lists: nothing to run, nothing breaks
    });
    h.load("S");
    h.step();
    GameObject* box = h.find("Box");
    EXPECT_EQ(ran, (std::vector<std::string>{"on1", "on2"}));
    box->setActive(false);
    box->setActive(true);
    // Two entries from loading, one from hiding and two from showing again: the lists run on each
    // change, in list order.
    EXPECT_EQ(ran, (std::vector<std::string>{"on1", "on2", "off", "on1", "on2"}));
    for (int i = 0; i < box->childCount(); ++i) EXPECT_FALSE(box->child(i)->activeSelf()) << box->child(i)->name;
    // No expectation follows; getting through both calls without a throw or a crash is the check.
    h.find("Quiet")->setActive(false);
    h.find("Quiet")->setActive(true);
}

} // namespace
