// Playing connect boards of the real puzzle scene: drag lines, releases, taps,
// match reports, the auto-fill, the hint hand and the power-up counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connect/HintsAndAutoFillManager.h"
#include "connect/ItemHandler.h"
#include "connect/hintAndAutoConnect.h"
#include "level/Manager.h"
#include "menu/SoundManager.h"
#include "state/GameConstants.h"
#include "tests/game/PuzzleFixture.h"

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using testing_support::Harness;
using testing_support::PuzzleFixture;

namespace {

// Boards of the shipped level list: two rows, three rows, four rows, three columns.
constexpr int kTwoRows = 1;
constexpr int kThreeRows = 2;
constexpr int kFourRows = 3;
constexpr int kThreeColumns = 4;

class ConnectPlayTest : public PuzzleFixture {
protected:
    // Returns a reference, so the item must carry an ItemHandler. Pass the item itself and not its
    // face, which is the part the pointer aims at.
    static ItemHandler& of(GameObject* item) { return *item->getComponent<ItemHandler>(); }
    GameObject* partner(const std::string& col, GameObject* it) { return item(col, it->name); }
    // Another item of `col` than the partner of `it`.
    GameObject* other(const std::string& col, GameObject* it) {
        // Returns the first item with a different name, so linking to it gives a wrong pair. The
        // result is null if the column shows nothing else.
        for (GameObject* o : items(col))
            if (o->name != it->name) return o;
        return nullptr;
    }
    // A reference to the live list, so a test sees records being added or overwritten after each
    // drag.
    std::vector<lineDetails>& records() { return manager().lines; }
    GameObject* hand() { return h.find("Canvas/Hand"); }
    // A running total for the whole harness. Tests take the value before an action and compare the
    // difference.
    int voices(const std::string& kind) { return h.countPlayed("voice/" + kind); }
    void drag(GameObject* from, GameObject* to) { connect(from, to); }
    // A point of the screen with no picture under it, between the columns.
    Vec2 emptyPoint() {
        Vec2 a = Harness::screenPoint(face(items("Left").front()));
        Vec2 b = Harness::screenPoint(face(items("Right").front()));
        // Halfway between the columns at the height of the first left item: x values of 200 and
        // 800 give 500. It suits two-column boards; with three columns the middle one could lie
        // under this point.
        return {(a.x + b.x) / 2, a.y};
    }
    // Press on an item, wander, come back and release on it: a drag, never a click.
    void dragBackOnto(GameObject* from, GameObject* onto) {
        Vec2 p = Harness::screenPoint(face(from));
        h.pointerMove(p);
        h.pointerDown(p);
        // The detour over empty space is what turns a press and release on the same item into a
        // drag.
        h.pointerMove(emptyPoint());
        h.pointerMove(Harness::screenPoint(face(onto)));
        h.pointerUp(Harness::screenPoint(face(onto)));
    }
};

// ---------------------------------------------------------------- drag lines

struct DragCase {
    const char* name;
    bool fromLeft; // else from a right item to a left one
    bool matched;
};

class DragConnects : public ConnectPlayTest, public ::testing::WithParamInterface<DragCase> {};

// The two cases cover each drag direction and each outcome once. The checks are the same for both,
// because the result must not depend on the side the drag began on.
TEST_P(DragConnects, FromTheLeftItemWithALineBeneathTheColumns) {
    const DragCase c = GetParam();
    play(kFourRows);
    // Taken after the board has started, so voices played until then do not count.
    const int praise = voices("positive"), blame = voices("negative");
    GameObject* left = items("Left").front();
    GameObject* right = c.matched ? partner("Right", left) : other("Right", left);
    if (c.fromLeft)
        drag(left, right);
    else
        drag(right, left);

    ASSERT_TRUE(linked(left, right));
    GameObject* line = of(left).matchedLine.get();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(of(right).matchedLine.get(), line);
    EXPECT_TRUE(line->activeSelf());
    EXPECT_EQ(line->siblingIndex(), 0) << "drawn beneath the columns";
    EXPECT_EQ(lineCount(), 1) << "the dragged line is replaced, not kept";
    // Also holds when the drag began on the right: the finished line is laid from left to right.
    // Its x scale is its length, as the next check shows.
    EXPECT_NEAR(Vec3::distance(line->position(), left->position()), 0, 0.01) << "starts at the left item";
    EXPECT_NEAR(line->localScale.x, Vec3::distance(left->position(), right->position()), 0.01);
    EXPECT_TRUE(lit(left));
    EXPECT_TRUE(lit(right));

    ASSERT_EQ(records().size(), 1u);
    // item1 is the left item and item2 the right one, whichever was pressed first.
    EXPECT_EQ(records()[0].item1, left);
    EXPECT_EQ(records()[0].item2, right);
    EXPECT_EQ(records()[0].line, line);
    EXPECT_EQ(records()[0].isMatched, c.matched);
    EXPECT_EQ(voices("positive") - praise, c.matched ? 1 : 0);
    EXPECT_EQ(voices("negative") - blame, c.matched ? 0 : 1);
    // itemHover is static, so a value left behind would be seen by the next drag.
    EXPECT_FALSE(ItemHandler::itemHover);
}

INSTANTIATE_TEST_SUITE_P(Pairs, DragConnects,
                         ::testing::Values(DragCase{"leftToPartner", true, true},
                                           DragCase{"rightToWrongLeft", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The screen size decides the canvas scale factor; this board plays on a screen twice the usual size.
TEST(ConnectPlayOnALargeScreen, DraggedLineLengthIsPointerDistanceInCanvasUnits) {
    GameConstants::resetForNewRun();
    scenes::GameContent content = scenes::gameContent(*testing_support::shippedData());
    // Builds its own harness because the screen size has to be fixed before the scene is loaded.
    Harness h(1, 2160, 3840);
    h.engine().addScene("Pictolink", [&](engine::Scene& s) { scenes::buildPuzzleScene(s, content.puzzle); });
    // The level number has to be in the store before the load.
    h.store().setInt("levelNo", kFourRows);
    h.store().setInt("firstTimeHint", 1);
    h.load("Pictolink");
    h.advance(1.5);
    GameObject* set = nullptr;
    if (GameObject* root = h.find("Canvas/Board/TwoColumns"))
        for (auto& s : root->children())
            if (s->activeSelf()) set = s.get();
    ASSERT_NE(set, nullptr);
    // All four rows are in use on this level, so whichever item the shuffle put first is one that
    // is switched on.
    GameObject* a = set->findChild("Left")->child(0);
    Vec2 p = Harness::screenPoint(a->findChild("Card"));
    h.pointerMove(p);
    h.pointerDown(p);
    // The line has to follow the last pointer position. The three moves end 300 pixels from the
    // press, and adding up the distances of each from the press would give 600.
    for (float dx : {100.f, 200.f, 300.f}) h.pointerMove({p.x + dx, p.y});
    auto& ih = *a->getComponent<ItemHandler>();
    GameObject* line = ih.line.get();
    ASSERT_NE(line, nullptr);
    // The scale factor is 2 on this screen, so 300 pixels are 150 canvas units. A length left in
    // pixels would be 300 here.
    EXPECT_NEAR(line->localScale.x, 150, 0.01);
    EXPECT_NEAR(line->rotation(), 0, 0.01);
    EXPECT_TRUE(ih.highlight()->enabled()) << "pressing lights the item";
    h.pointerUp({p.x + 300, p.y});
    GameConstants::resetForNewRun();
}

struct CancelCase {
    const char* name;
    bool onItself; // else on its neighbour in the same column
};

class TwoColumnRelease : public ConnectPlayTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(TwoColumnRelease, OverItsOwnColumnRemovesTheConnectionAndCancels) {
    play(kFourRows);
    GameObject* a = items("Left")[0];
    GameObject* b = partner("Right", a);
    drag(a, b);
    // The finished link is the starting point: the release must remove this line as well as the
    // one drawn by the second drag.
    ASSERT_EQ(lineCount(), 1);
    // Both targets are in the left column, where no link is possible, so the release counts as a
    // cancel. The right item has to be freed and unlit too, although the pointer did not touch it
    // in this drag.
    dragBackOnto(a, GetParam().onItself ? a : items("Left")[1]);
    EXPECT_FALSE(of(a).matchedItem);
    EXPECT_FALSE(of(b).matchedItem);
    EXPECT_FALSE(lit(a));
    EXPECT_FALSE(lit(b));
    EXPECT_EQ(lineCount(), 0) << "both the connection's and the dragged line are gone";
}

INSTANTIATE_TEST_SUITE_P(Targets, TwoColumnRelease,
                         ::testing::Values(CancelCase{"itself", true}, CancelCase{"neighbour", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectPlayTest, ReleaseOverEmptySpaceConnectsToTheLastItemPassedOver) {
    play(kFourRows);
    GameObject* a = items("Left")[0];
    GameObject* c = items("Right")[2];
    Vec2 p = Harness::screenPoint(face(a));
    h.pointerMove(p);
    h.pointerDown(p);
    h.pointerMove(Harness::screenPoint(face(c)));
    // Leaves the item before the release, so the pointer is over nothing when it goes up. The link
    // then has to come from the remembered item c.
    h.pointerMove(emptyPoint());
    h.pointerUp(emptyPoint());
    EXPECT_TRUE(linked(a, c));
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(ConnectPlayTest, PressesWithinAFifthOfASecondPlayTheClickOnce) {
    play(kFourRows);
    const std::string click = SoundManager::instance->itemClickSound;
    // The click may have been played before this point, so the checks work with differences. Two
    // taps in a row add one click, and a tap 0.3 seconds later, past the 0.2 limit, adds the
    // second.
    const int before = h.countPlayed(click);
    GameObject* a = items("Left")[0];
    h.tap(face(a));
    h.tap(face(a));
    EXPECT_EQ(h.countPlayed(click), before + 1);
    h.advance(0.3);
    h.tap(face(a));
    EXPECT_EQ(h.countPlayed(click), before + 2);
}

// ---------------------------------------------------------------- three columns

TEST_F(ConnectPlayTest, ThreeColumnRightToLeftRemovesOnlyTheRightItemsConnection) {
    play(kThreeColumns);
    GameObject* la = items("Left")[0];
    GameObject* rb = other("Right", la);
    drag(la, partner("Middle", la));
    drag(rb, partner("Middle", rb));

    // Left and Right are not neighbours, so no link can be made between them. The drag clears what
    // the pressed item had, and the connection of the left item stays: two lines become one.
    drag(rb, la);
    EXPECT_FALSE(of(rb).matchedItem);
    // A middle item keeps two links: matchedItem for the left side and matchedItemRight for the
    // right side.
    EXPECT_FALSE(of(partner("Middle", rb)).matchedItemRight);
    EXPECT_TRUE(linked(la, partner("Middle", la)));
    EXPECT_EQ(lineCount(), 1);
}

TEST_F(ConnectPlayTest, ThreeColumnMiddleToLeftReplacesOnlyTheLeftLink) {
    play(kThreeColumns);
    GameObject* la = items("Left")[0];
    GameObject* lb = other("Left", la);
    GameObject* m = partner("Middle", la);
    GameObject* ra = partner("Right", la);
    drag(la, m);
    drag(ra, m);
    // Held as Ref and not as raw pointers, because one of the lines is about to be destroyed. A
    // Ref to a destroyed object tests false, which the checks below rely on.
    engine::Ref<GameObject> rightLine = of(m).matchedLineRight;
    engine::Ref<GameObject> oldLeftLine = of(m).matchedLine;
    // Two drags have been made, yet the linked triple counts as a single record.
    ASSERT_EQ(records().size(), 1u);

    drag(m, lb);
    EXPECT_TRUE(linked(m, lb));
    EXPECT_FALSE(of(la).matchedItem);
    EXPECT_FALSE(oldLeftLine);
    EXPECT_TRUE(linked(m, ra));
    EXPECT_TRUE(rightLine) << "the right line stays";
    ASSERT_EQ(records().size(), 1u) << "the triple's record is overwritten";
    // In this record the left item is found in item2, unlike on two-column boards, where it is in
    // item1.
    EXPECT_EQ(records()[0].item2, lb);
    EXPECT_FALSE(records()[0].isMatched);
}

// ---------------------------------------------------------------- auto-fill

TEST_F(ConnectPlayTest, AutoFillSkipsALinkedRowAndFreesTheRightItemFromAWrongPartner) {
    play(kThreeRows);
    // The columns are shuffled on screen, so rows are addressed in authored order to know which
    // one the auto-fill reaches first.
    const std::vector<GameObject*> left = authoredLeft();
    ASSERT_EQ(left.size(), 3u);
    drag(left[0], partner("Right", left[1]));
    ASSERT_EQ(records().size(), 1u);

    // Row 0 already has a link, though a wrong one, so the fill moves on to row 1. The right item
    // of that row is held by left[0], which therefore loses its link, its light and its line. One
    // record and one line remain, now for the correct pair.
    hint().onAutoConnect();
    EXPECT_TRUE(linked(left[1], partner("Right", left[1])));
    EXPECT_FALSE(of(left[0]).matchedItem);
    EXPECT_FALSE(lit(left[0]));
    ASSERT_EQ(records().size(), 1u) << "the wrong pair's record is overwritten";
    EXPECT_EQ(records()[0].item1, left[1]);
    EXPECT_TRUE(records()[0].isMatched);
    EXPECT_EQ(lineCount(), 1);

    // The first and the third rows are still free; an item switched off is not in use.
    hint().onAutoConnect();
    hint().onAutoConnect();
    EXPECT_TRUE(linked(left[0], partner("Right", left[0])));
    EXPECT_TRUE(linked(left[2], partner("Right", left[2])));
    // This level uses three rows, so any other item of the column is switched off and must not
    // have been linked by the fill.
    for (auto& it : column("Left")->children())
        if (!it->activeSelf()) {
            EXPECT_FALSE(of(it.get()).matchedItem);
        }
    // A call with no free row must change nothing: the three lines stay as they are.
    hint().onAutoConnect(); // nothing left to fill
    EXPECT_EQ(lineCount(), 3);
}

// ---------------------------------------------------------------- hints

TEST_F(ConnectPlayTest, HintStopsWithTheNextReportAndSkipsALinkedBoard) {
    play(kTwoRows);
    const std::vector<GameObject*> left = authoredLeft();
    ASSERT_EQ(left.size(), 2u);
    hint().onHintClicked();
    h.advance(0.1);
    // A wrong pair is used to show that any reported link ends the hint, not just the one the hand
    // was pointing out.
    drag(left[0], partner("Right", left[1]));
    EXPECT_FALSE(manager().hintShowing);
    EXPECT_FALSE(hand()->activeSelf());

    // Completes the crosswise pairs, so no left item is free. The next hint request has nothing to
    // point at and must leave the hand hidden.
    drag(left[1], partner("Right", left[0]));
    hint().onHintClicked(); // every left item is linked, both wrongly
    EXPECT_FALSE(manager().hintShowing);
    EXPECT_FALSE(hand()->activeSelf());
}

TEST_F(ConnectPlayTest, HintHandStartingAtItsTargetStillWaitsAFramePerPass) {
    play(kFourRows);
    // The first row's partner entry put right where the hand starts.
    GameObject* first = authoredLeft().front();
    GameObject* near = activeSet()->scene()->createObject("Near", activeSet());
    // The offset has to match the start position of the hand. With any other value the hand would
    // have a distance to cover, and the case of a move that is finished at once would not be
    // tested.
    near->setPosition(first->position() + Vec3{50, 50, 0});
    // Replaces the right-hand entry of the first row, the one the hint picks on a board without
    // links.
    hint().objects2[0] = near;
    hint().onHintClicked();
    h.advance(0.1); // returns: the hand loop does not spin inside one frame
    EXPECT_TRUE(hand()->activeSelf());
    // Start and target are the same point, so the hand must not have moved.
    EXPECT_EQ(hand()->position(), hint().startHandPosition);
}

// ---------------------------------------------------------------- power-up counters

TEST_F(ConnectPlayTest, CountLabelsShowHalfASecondAfterStartAndFollowChanges) {
    // The counts are stored before the load, so the labels have to pick them up from there.
    h.store().setInt("Hints", 3);
    h.store().setInt("autoFill", 5);
    h.store().setInt("firstTimeHint", 1);
    h.store().setInt("levelNo", kFourRows);
    h.load("Pictolink");
    auto* hints = HintsAndAutoFillManager::instance->hintsAvailable.get();
    auto* fills = HintsAndAutoFillManager::instance->autoFillAvailable.get();
    // Looks at 0.4 and again at 0.55 seconds, on either side of the half second after which the
    // labels are filled.
    h.advance(0.4);
    EXPECT_NE(hints->text, "3") << "not yet";
    EXPECT_NE(fills->text, "5");
    h.advance(0.15);
    EXPECT_EQ(hints->text, "3");
    EXPECT_EQ(fills->text, "5");
    // Both calls take a change: 3 - 1 = 2 and 5 + 2 = 7. No time passes before the checks, so the
    // labels must be updated within the call itself.
    GameConstants::UpdateHint(-1);
    GameConstants::UpdateAutoFill(2);
    EXPECT_EQ(hints->text, "2");
    EXPECT_EQ(fills->text, "7");
}

} // namespace
