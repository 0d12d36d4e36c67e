// The side games played through the real puzzle scene, the way a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "connect/RandomGenerator.h"
#include "connect/hintAndAutoConnect.h"
#include "level/Manager.h"
#include "loaders/SideGameContent.h"
#include "modes/BoardPicker.h"
#include "modes/ColorFiller.h"
#include "modes/ItemDragger.h"
#include "modes/MatchItemHandler.h"
#include "modes/cardScript.h"
#include "modes/colorChangerHandler.h"
#include "modes/memoryGameManager.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "scenes/ConnectBoard.h"
#include "scenes/GameContent.h"
#include "scenes/SideGames.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/ShippedData.h"

namespace {

using engine::GameObject;
using engine::Vec2;
using testing_support::Harness;

// Runs the real puzzle scene on the shipped content with the level's choice of side game fixed.
// SetUp registers the scenes and a hook; play() then names the root and board and loads the scene,
// and the hook reads those names while the scene is being built. The helpers look objects up in
// the scene that is loaded at the time.
class SideGameTest : public ::testing::Test {
protected:
    Harness h;
    scenes::GameContent content;
    content::SideGameContent side;
    std::string only;    // the root every side-game draw of the level lands on
    int boardIndex = -1; // the board (or colour picture) the root shows; -1: its own draw
    // Handed to the side games while the scene is built. It is empty by default, so a test that
    // wants the connection game must set it before loading.
    scenes::ConnectionBoardBuilder connection;

    void SetUp() override {
        GameConstants::resetForNewRun();
        // Static flags that outlive a scene; without the reset a test would inherit them from the
        // one before.
        memoryGameManager::playOnce = false;
        cardScript::DO_NOT = false;
        content = scenes::gameContent(*testing_support::shippedData());
        side = testing_support::shippedData()->sideGames;
        // Captures the fixture, not values: only, boardIndex and connection are read at each scene
        // load, so they must be set before it.
        content.puzzle.sideGames = [this](engine::Scene& s, GameObject* area, Manager& m) {
            scenes::SideGameRoots r = scenes::buildSideGames(s, area, side, connection);
            scenes::assignSideGames(m, r);
            std::map<std::string, GameObject*> byName{
                {"ColorGame", r.colorGame},   {"DropTheEmoji", r.dropTheEmoji},       {"DropByTheme", r.dropByTheme},
                {"PlaceEmoji", r.placeEmoji}, {"EmojiConnection", r.EmojiConnection}, {"MemoryGame", r.memoryGame}};
            // An unknown or empty name, or a root that was not built, gives null here. The hook
            // then leaves the manager's fields as assignSideGames set them, which the test of the
            // connection root relies on.
            GameObject* root = byName[only];
            if (!root) return;
            // Points each of these fields at the chosen root, so whichever of them the level
            // draws, the same game comes up.
            for (auto* f : {&m.colorGame, &m.dropTheEmoji, &m.dropByTheme, &m.EmojiConnection, &m.placeEmoji,
                            &m.memoryGame, &m.game3x3x3})
                *f = root;
            if (boardIndex < 0) return;
            // A list of one board leaves the random pick a single outcome. An index past the end
            // makes at() throw instead of quietly playing another board.
            if (auto* picker = root->getComponent<BoardPicker>()) picker->boards = {picker->boards.at(boardIndex)};
            if (auto* gen = root->getComponent<RandomGenerator>()) gen->objects1 = {gen->objects1.at(boardIndex)};
        };
        // The scene is built anew from content.puzzle on each load, so a change to it, such as
        // testingLevel, counts from the next load on.
        h.engine().addScene("Pictolink", [this](engine::Scene& s) { scenes::buildPuzzleScene(s, content.puzzle); });
        // Gives a switch to the main menu a scene to land on without building the real one.
        h.engine().addScene("MainMenu", [](engine::Scene& s) { s.createObject("MenuStandIn"); });
    }
    void TearDown() override { GameConstants::resetForNewRun(); }

    // Level 5 always plays a side game; the hook above makes it this one.
    void play(const std::string& root, int board = -1) {
        // Both fields must be set before the load below, because the hook reads them while the
        // scene is built.
        only = root;
        boardIndex = board;
        content.puzzle.testingLevel = 5;
        h.load("Pictolink");
        h.advance(0.5);
        // A failed ASSERT returns from this helper only; the calling test goes on after play().
        ASSERT_NE(rootObject(), nullptr);
        ASSERT_TRUE(rootObject()->activeInHierarchy()) << root << " is not the side game played";
    }
    // Looked up again on each call, because a load replaces the objects; a pointer kept across a
    // load must not be used.
    GameObject* rootObject() const { return h.find("Canvas/Board/" + only); }
    // The first active child of the root that carries a MatchItemHandler, or null if there is
    // none, so callers check it or know that their root has one.
    GameObject* activeBoard() const {
        for (auto& b : rootObject()->children())
            if (b->activeSelf() && b->getComponent<MatchItemHandler>()) return b.get();
        return nullptr;
    }
    // WINORFAIL moves this counter by one per call; nothing else in a side game touches it.
    int winCalls() const { return GameConstants::rewardedInterAdCounter; }
    static Vec2 centre(const engine::Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
    // Aims at the middle of the collider's box, not of the picture, because a drop is judged by
    // what the item overlaps.
    static Vec2 targetPoint(const GameObject* target) {
        return centre(target->getComponent<engine::BoxCollider2D>()->worldBox());
    }

    // Delivers every entry of the active drop board, item by item, as the hint would show.
    void playDropBoard() {
        GameObject* board = activeBoard();
        ASSERT_NE(board, nullptr);
        auto* hint = board->getComponent<hintAndAutoConnect>();
        auto* handler = board->getComponent<MatchItemHandler>();
        // The hint's two lists run parallel to the handler's entries. Equal sizes let index i
        // stand for the item, its target and the entry at once.
        ASSERT_EQ(hint->objects1.size(), handler->items.size());
        for (size_t i = 0; i < hint->objects1.size(); ++i) {
            GameObject* item = hint->objects1[i].get();
            GameObject* target = hint->objects2[i].get();
            // Entry i is shown only after entry i-1 was delivered and the handler's pause has run,
            // so this also checks that the previous step moved the board on.
            ASSERT_TRUE(item && item->activeInHierarchy()) << "entry " << i << " is not shown";
            h.drag(Harness::screenPoint(item), targetPoint(target));
            EXPECT_FALSE(item->getComponent<engine::Image>()->enabled()) << "entry " << i << " was not delivered";
            EXPECT_TRUE(target->getComponent<engine::Image>()->enabled());
            // Holds after the last delivery too: the win is called after the pause, not by the
            // drop itself.
            EXPECT_EQ(winCalls(), 0);
            // A little more than the handler's pause, so that the next entry is shown, or the
            // level is won, before the loop goes on.
            h.advance(handler->time + 0.1);
        }
    }
};

// Plays each board of the three drop games to its end. The win must be counted once, both when the
// last pause is over and three seconds later.
TEST_F(SideGameTest, EveryDropBoardIsWonByPlayingItAndEndsTheLevelOnce) {
    struct Case {
        const char* root;
        size_t boards;
    };
    // The PlaceEmoji root lists its split boards first and its place boards after them, so its
    // board count is the sum of both.
    for (Case c : {Case{"DropTheEmoji", side.drop.size()}, Case{"DropByTheme", side.theme.size()},
                   Case{"PlaceEmoji", side.split.size() + side.place.size()}})
        for (size_t b = 0; b < c.boards; ++b) {
            SCOPED_TRACE(std::string(c.root) + " board " + std::to_string(b));
            // Brings the counter behind winCalls() back to 0, so each board is checked for exactly
            // one win of its own.
            GameConstants::resetForNewRun();
            play(c.root, static_cast<int>(b));
            playDropBoard();
            EXPECT_EQ(winCalls(), 1);
            EXPECT_TRUE(Manager::instance->winStarted());
            EXPECT_FALSE(Manager::instance->failed());
            h.advance(3);
            EXPECT_EQ(winCalls(), 1);
        }
}

// Makes one wrong drop in each drop game. The return, the cross and the voice are checked straight
// after the drag, with no further time passing.
TEST_F(SideGameTest, AWrongDropShowsTheCrossSpeaksAndSendsTheItemBack) {
    for (const char* root : {"DropTheEmoji", "DropByTheme", "PlaceEmoji"}) {
        SCOPED_TRACE(root);
        GameConstants::resetForNewRun();
        play(root, 0);
        GameObject* board = activeBoard();
        auto* hint = board->getComponent<hintAndAutoConnect>();
        GameObject* cross = board->findChild("Area/Cross");
        ASSERT_NE(cross, nullptr);
        // A wrong pair: a decoy on the target, or on a theme board the first item on another basket.
        GameObject* item = nullptr;
        GameObject* target = nullptr;
        if (std::string(root) == "DropByTheme") {
            item = hint->objects1[0].get();
            target = hint->objects2[1].get(); // the second entry belongs to the other theme
        } else {
            // Decoys are siblings of the item under the same entry, named by number.
            item = hint->objects1[0]->parent()->findChild("Decoy1");
            target = hint->objects2[0].get();
        }
        ASSERT_TRUE(item && target);
        const engine::Vec3 start = item->position();
        // The harness lives through the three games and its count keeps growing, so only the
        // difference made by this drop is compared.
        const int negatives = h.countPlayed("voice/negative");
        h.drag(Harness::screenPoint(item), targetPoint(target));
        EXPECT_TRUE(cross->activeSelf());
        EXPECT_EQ(h.countPlayed("voice/negative"), negatives + 1);
        EXPECT_NEAR(item->position().x, start.x, 0.01);
        EXPECT_NEAR(item->position().y, start.y, 0.01);
        EXPECT_TRUE(item->getComponent<engine::Image>()->enabled());
        EXPECT_FALSE(target->getComponent<engine::Image>()->enabled());
        // The cross hides itself and the board plays on.
        h.advance(1.0);
        EXPECT_FALSE(cross->activeSelf());
        // A wrong drop does not advance the board: the same entry is still waiting.
        EXPECT_EQ(board->getComponent<MatchItemHandler>()->count, 0);
    }
}

// A drop on empty space is not judged at all. The item stays where it was let go with isDropped
// set, and the next drag from there must still be able to deliver it.
TEST_F(SideGameTest, AnItemReleasedOverNothingStaysWithItsDropPendingUntilTheNextDrag) {
    play("DropTheEmoji", 0);
    GameObject* board = activeBoard();
    auto* hint = board->getComponent<hintAndAutoConnect>();
    GameObject* item = hint->objects1[0].get();
    auto* dragger = item->getComponent<ItemDragger>();
    GameObject* area = board->findChild("Area");
    // Left of the drop zone, clear of every collider of the round.
    const Vec2 empty = centre(area->worldBounds()) + Vec2{-330, 60} * h.engine().canvasScale();
    h.drag(Harness::screenPoint(item), empty);
    EXPECT_TRUE(dragger->isDropped);
    // The item lies at the release point, unlike after a wrong drop, which sends it home.
    EXPECT_NEAR(Harness::screenPoint(item).x, empty.x, 0.5);
    EXPECT_NEAR(Harness::screenPoint(item).y, empty.y, 0.5);
    EXPECT_FALSE(board->findChild("Area/Cross")->activeSelf());
    h.advance(0.5);
    EXPECT_TRUE(dragger->isDropped); // nothing overlaps, so nothing judges it

    // The next drag starts where the item lies and clears the pending drop.
    h.pointerMove(empty);
    // The pointer is driven step by step instead of with drag(), so that the flag can be read in
    // the middle of the movement.
    h.pointerDown(empty);
    h.pointerMove(empty + Vec2{40, 0});
    EXPECT_FALSE(dragger->isDropped);
    h.pointerMove(targetPoint(hint->objects2[0].get()));
    h.pointerUp(targetPoint(hint->objects2[0].get()));
    // The item was delivered from the place where it had been left, not from its first position.
    EXPECT_TRUE(dragger->once);
}

// Pulls the item far past each side of the drag area in turn and compares it with the dragger's
// limit and with the area's edge while the pointer is still down.
TEST_F(SideGameTest, TheDragClampKeepsTheItemInsideTheDragArea) {
    play("DropTheEmoji", 0);
    GameObject* board = activeBoard();
    GameObject* item = board->getComponent<hintAndAutoConnect>()->objects1[0].get();
    auto* d = item->getComponent<ItemDragger>();
    GameObject* area = board->findChild("Area");
    const engine::Rect box = area->worldBounds();
    // Only the clamp is under test: the decoys would catch the presses once the item lies over them.
    for (auto& other : item->parent()->children())
        if (other.get() != item && other->getComponent<ItemDragger>()) other->setActive(false);
    struct Case {
        Vec2 to;     // a coordinate of 0 keeps the item's own, so it passes over no other item
        bool x, low; // which limit the item ends at
    };
    for (Case c : {Case{{-5000, 0}, true, true}, Case{{5000, 0}, true, false}, Case{{0, -5000}, false, true},
                   Case{{0, 5000}, false, false}}) {
        // Read in each round, because the item starts from where the round before left it.
        const Vec2 from = Harness::screenPoint(item);
        if (c.to.x == 0) c.to.x = from.x;
        if (c.to.y == 0) c.to.y = from.y;
        h.pointerMove(Harness::screenPoint(item));
        h.pointerDown(Harness::screenPoint(item));
        // A short move begins the drag before the pointer jumps far outside the area.
        h.pointerMove(Harness::screenPoint(item) + Vec2{30, 30});
        h.pointerMove(c.to);
        // Measured before the release, so it shows the clamp at work and not what a drop does
        // afterwards.
        const engine::Rect r = item->worldBounds();
        if (c.x)
            EXPECT_FLOAT_EQ(item->localPosition.x, c.low ? d->minX : d->maxX);
        else
            EXPECT_FLOAT_EQ(item->localPosition.y, c.low ? d->minY : d->maxY);
        // Touching the edge, never past it.
        EXPECT_GE(r.x, box.x - 0.5f);
        EXPECT_LE(r.x + r.w, box.x + box.w + 0.5f);
        EXPECT_GE(r.y, box.y - 0.5f);
        EXPECT_LE(r.y + r.h, box.y + box.h + 0.5f);
        // Compares the one edge this case pulls against: left or right for x, low or high for y.
        // Together with the bounds above it shows that the item reaches the edge and does not stop
        // short of it.
        EXPECT_NEAR(c.x ? (c.low ? r.x : r.x + r.w) : (c.low ? r.y : r.y + r.h),
                    c.x ? (c.low ? box.x : box.x + box.w) : (c.low ? box.y : box.y + box.h), 0.5);
        h.pointerUp(c.to);
        h.step();
    }
    // The limit applies to the item's centre, so it lies half the item's size inside the area. An
    // area from -400 to 400 and an item 200 wide would give -300.
    EXPECT_FLOAT_EQ(d->minX, area->localRect().xMin() + item->size.x / 2);
    EXPECT_FLOAT_EQ(d->maxY, area->localRect().yMax() - item->size.y / 2);
}

TEST_F(SideGameTest, ThemeSlotsOpenInOrderAndTheLastOpensNothing) {
    play("DropByTheme", 0);
    GameObject* board = activeBoard();
    auto* hint = board->getComponent<hintAndAutoConnect>();
    // The first theme's slots, in the order its items come.
    std::vector<GameObject*> slots;
    // Slots of one theme share a parent, so comparing parents keeps the other baskets' slots out
    // and the list order intact.
    for (size_t i = 0; i < hint->objects2.size(); ++i)
        if (hint->objects2[i]->parent() == hint->objects2[0]->parent()) slots.push_back(hint->objects2[i].get());
    // With a single slot there would be no order to check.
    ASSERT_GE(slots.size(), 2u);
    auto open = [](GameObject* g) { return g->getComponent<engine::BoxCollider2D>()->enabled(); };
    EXPECT_TRUE(open(slots[0]));
    // Only the first slot takes items at the start; a later one is opened as the slots before it
    // are filled.
    for (size_t j = 1; j < slots.size(); ++j) EXPECT_FALSE(open(slots[j]));
    playDropBoard();
    for (GameObject* s : slots) EXPECT_FALSE(open(s)); // each closed once filled; none beyond the last opened
    EXPECT_EQ(winCalls(), 1);
}

// A place piece ends like a split piece: the target takes on the round's whole picture, and the
// item loses its dragger and its tag.
TEST_F(SideGameTest, APlacedPieceFinishesThePictureAndTheItemReactsToNothingMore) {
    // Place boards follow the split boards in this root, so the number of split boards is the
    // index of the first place board.
    play("PlaceEmoji", static_cast<int>(side.split.size())); // the first place board
    GameObject* board = activeBoard();
    auto* hint = board->getComponent<hintAndAutoConnect>();
    GameObject* item = hint->objects1[0].get();
    GameObject* target = hint->objects2[0].get();
    h.drag(Harness::screenPoint(item), targetPoint(target));
    EXPECT_EQ(target->getComponent<engine::Image>()->picture, side.place[0].rounds[0].picture);
    EXPECT_EQ(item->getComponent<ItemDragger>(), nullptr);
    EXPECT_EQ(item->tag, "dummy");
}

// Asks for a hint in each drop game, follows the hand to the target, then delivers the item and
// expects the hand to be gone at once.
TEST_F(SideGameTest, TheHintHandPointsFromAnItemToItsTargetUntilTheItemIsDelivered) {
    for (const char* root : {"DropTheEmoji", "DropByTheme", "PlaceEmoji"}) {
        SCOPED_TRACE(root);
        h.store().setInt("Hints", 1); // the previous round spent the one a new player has
        GameConstants::resetForNewRun();
        // Board 1, so the hint must follow the board that is shown and not simply the first in the
        // list.
        play(root, 1);
        GameObject* board = activeBoard();
        auto* hint = board->getComponent<hintAndAutoConnect>();
        ASSERT_EQ(Manager::instance->hintAndAutoConnect.get(), hint) << "the shown board's hint driver serves the hint";
        h.click("Canvas/BottomBar/Hint");
        GameObject* hand = Manager::instance->Hand.get();
        const engine::Vec3 target = hint->objects2[0]->position();
        // Stays this large if the hand never appears, and the distance check below then fails.
        float nearest = 1e9f;
        // The hand keeps moving, so its closest approach over 120 frames is taken instead of its
        // place in one chosen frame. Frames in which it is hidden are left out.
        for (int i = 0; i < 120; ++i) {
            h.step();
            if (hand->activeSelf()) nearest = std::min(nearest, engine::Vec3::distance(hand->position(), target));
        }
        // Sixty canvas units, turned into the pixels that positions are measured in.
        EXPECT_LT(nearest, 60.0f * h.engine().canvasScale());
        h.drag(Harness::screenPoint(hint->objects1[0].get()), targetPoint(hint->objects2[0].get()));
        EXPECT_FALSE(hand->activeSelf());
        EXPECT_FALSE(Manager::instance->hintShowing);
    }
}

// A delivered item is no place for the hand to start; while the next one is
// not shown yet, the hint has nothing to show and costs nothing.
TEST_F(SideGameTest, TheHintStartsFromTheNextItemStillToBeDelivered) {
    for (const char* root : {"DropTheEmoji", "DropByTheme"}) {
        SCOPED_TRACE(root);
        // Stored before the reset and the load, so that the level starts with five hints in
        // GameConstants.
        h.store().setInt("Hints", 5);
        GameConstants::resetForNewRun();
        play(root, 0);
        GameObject* board = activeBoard();
        auto* hint = board->getComponent<hintAndAutoConnect>();
        auto* handler = board->getComponent<MatchItemHandler>();
        // The test needs a second entry for the hint to move on to.
        ASSERT_GE(hint->objects1.size(), 2u);
        h.drag(Harness::screenPoint(hint->objects1[0].get()), targetPoint(hint->objects2[0].get()));
        ASSERT_TRUE(hint->objects1[0]->getComponent<ItemDragger>()->once);

        // Pressed inside the handler's pause: item 0 is delivered and item 1 not shown yet, so the
        // press must leave the five hints alone.
        h.click("Canvas/BottomBar/Hint");
        EXPECT_EQ(GameConstants::hints, 5) << "nothing to point at during the pause";
        EXPECT_FALSE(Manager::instance->hintShowing);

        // Runs past the pause, so the second entry is on the board for the next press.
        h.advance(handler->time + 0.1);
        h.click("Canvas/BottomBar/Hint");
        // The second press is the only one that costs something: five hints become four.
        EXPECT_EQ(GameConstants::hints, 4);
        EXPECT_TRUE(Manager::instance->hintShowing);
        // The hand starts 50 units right of and beyond the item's own point on both axes, so the
        // expected start is item 1's position plus that offset.
        const engine::Vec3 from = hint->objects1[1]->position() + engine::Vec3{50, 50, 0};
        EXPECT_LT(engine::Vec3::distance(hint->startHandPosition, from), 1.0f);
        EXPECT_EQ(hint->targetObject.get(), hint->objects2[1].get());
    }
}

// Changes the window size between the start of the board and a wrong drop. A return point
// remembered in old screen pixels would put the item in the wrong place.
TEST_F(SideGameTest, AWrongDropAfterAResizeReturnsTheItemToItsPlaceOnTheBoard) {
    for (const char* root : {"DropTheEmoji", "PlaceEmoji"}) {
        SCOPED_TRACE(root);
        GameConstants::resetForNewRun();
        play(root, 0);
        h.step(); // the first frame at the old size
        GameObject* board = activeBoard();
        auto* hint = board->getComponent<hintAndAutoConnect>();
        GameObject* item = hint->objects1[0]->parent()->findChild("Decoy1");
        ASSERT_NE(item, nullptr);
        // The local position does not depend on the window size, so it is the same before and
        // after the resize.
        const engine::Vec3 place = item->localPosition;

        engine::InputEvent resize;
        resize.type = engine::InputEvent::Type::Resize;
        // Half of 1080 by 1920, so the proportions stay and only the scale changes.
        resize.width = 540;
        resize.height = 960;
        h.step({resize});
        // If the scale had not changed, the rest of the test would prove nothing about resizing.
        ASSERT_NE(h.engine().canvasScale(), 1.0f);
        // Taken after the resize: this is where the item now appears and where it must return to.
        const Vec2 home = Harness::screenPoint(item);
        h.drag(home, targetPoint(hint->objects2[0].get()));
        ASSERT_TRUE(board->findChild("Area/Cross")->activeSelf()) << "a wrong drop";
        EXPECT_NEAR(item->localPosition.x, place.x, 0.01);
        EXPECT_NEAR(item->localPosition.y, place.y, 0.01);
        EXPECT_NEAR(Harness::screenPoint(item).x, home.x, 0.5);
        EXPECT_NEAR(Harness::screenPoint(item).y, home.y, 0.5);
        // Restores the full size for the next game, since both rounds share the harness.
        h.step({[] {
            engine::InputEvent e;
            e.type = engine::InputEvent::Type::Resize;
            e.width = 1080;
            e.height = 1920;
            return e;
        }()});
    }
}

// The finished picture fills the hole: at full size over the whole picture, and
// the hole's mark no longer shows.
TEST_F(SideGameTest, ThePlacedPieceShowsTheFinishedPictureOverTheHole) {
    for (size_t b = 0; b < side.place.size(); ++b) {
        SCOPED_TRACE("place board " + std::to_string(b));
        GameConstants::resetForNewRun();
        play("PlaceEmoji", static_cast<int>(side.split.size() + b));
        GameObject* board = activeBoard();
        auto* hint = board->getComponent<hintAndAutoConnect>();
        GameObject* target = hint->objects2[0].get();
        GameObject* gap = target->parent()->findChild("Gap");
        ASSERT_NE(gap, nullptr);
        // Measured before the drop, which hides the gap.
        const engine::Rect hole = gap->worldBounds();
        h.drag(Harness::screenPoint(hint->objects1[0].get()), targetPoint(target));
        h.advance(0.5); // the pop has played
        auto* img = target->getComponent<engine::Image>();
        EXPECT_TRUE(img->enabled());
        EXPECT_EQ(img->picture, side.place[b].rounds[0].picture);
        // The pop animation must end at exactly full size, or the picture would not cover the hole
        // as checked below.
        EXPECT_NEAR(target->localScale.x, 1.0f, 0.001);
        const engine::Rect shown = target->worldBounds();
        // These four checks say that the shown picture contains the hole's rectangle on each side;
        // it may be larger.
        EXPECT_LE(shown.x, hole.x);
        EXPECT_LE(shown.y, hole.y);
        EXPECT_GE(shown.x + shown.w, hole.x + hole.w);
        EXPECT_GE(shown.y + shown.h, hole.y + hole.h);
        EXPECT_FALSE(gap->activeSelf()) << "the hole's mark still shows";
    }
}

// ---- colour ----

// A point of region r that no region drawn above it covers, in screen pixels.
bool uncoveredPoint(const content::ColourPicture& pic, size_t r, const GameObject* region, Vec2& out) {
    // Regions are drawn in index order, so only those with a higher index can cover region r. The
    // same uv is tried on each of them, which requires that the regions of a picture share one
    // rectangle.
    const int n = pic.regions[r].size;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The half step takes the middle of the cell and stays clear of its borders: in a grid
            // of 4, cell 0 gives 0.125.
            Vec2 uv{(static_cast<float>(x) + 0.5f) / static_cast<float>(n),
                    (static_cast<float>(y) + 0.5f) / static_cast<float>(n)};
            if (!pic.regions[r].hit(uv)) continue;
            bool covered = false;
            for (size_t k = r + 1; k < pic.regions.size() && !covered; ++k) covered = pic.regions[k].hit(uv);
            if (covered) continue;
            engine::Rect b = region->worldBounds();
            // Stretches the uv point over the region's rectangle on screen; callers tap there
            // without further conversion.
            out = {b.x + uv.x * b.w, b.y + uv.y * b.h};
            return true;
        }
    // The region has no cell, or each of its cells lies under a higher one; out keeps its old
    // value.
    return false;
}

// Plays each colour picture to the end with one tap per region and checks colour, voice and win
// after each tap.
TEST_F(SideGameTest, EveryColourPictureIsFinishedByTappingItsRegions) {
    for (size_t p = 0; p < side.colour.size(); ++p) {
        const auto& pic = side.colour[p];
        SCOPED_TRACE(pic.picture);
        GameConstants::resetForNewRun();
        play("ColorGame", static_cast<int>(p));
        GameObject* holder = rootObject()->findChild("Picture" + std::to_string(p));
        ASSERT_TRUE(holder && holder->activeSelf());
        auto* handler = holder->getComponent<colorChangerHandler>();
        // The colour handler is reached through a static instance, which must belong to the
        // picture now shown and not to one from the load before.
        ASSERT_EQ(colorChangerHandler::instance.get(), handler);
        ASSERT_EQ(handler->colorObjects.size(), pic.regions.size());
        // Topmost first, each at a point that no region above it covers.
        for (size_t r = pic.regions.size(); r-- > 0;) {
            GameObject* region = holder->findChild("Region" + std::to_string(r));
            Vec2 at;
            ASSERT_TRUE(uncoveredPoint(pic, r, region, at)) << "region " << r << " cannot be tapped";
            const int positives = h.countPlayed("voice/positive");
            h.tap(at);
            engine::Color c = region->getComponent<engine::Image>()->color;
            EXPECT_EQ(c, (engine::Color{pic.regions[r].color.r, pic.regions[r].color.g, pic.regions[r].color.b, 1}))
                << "region " << r;
            EXPECT_EQ(h.countPlayed("voice/positive"), positives + 1); // the winning paint speaks too
            // Region 0 is painted last, so only its tap may win, and it does so at once.
            EXPECT_EQ(winCalls(), r == 0 ? 1 : 0);
        }
        EXPECT_EQ(handler->points, static_cast<int>(pic.regions.size()));
        h.advance(1);
        EXPECT_EQ(winCalls(), 1);
    }
}

TEST_F(SideGameTest, ARegionIsPaintedOnceOpaqueAndOnlyByItsOwnShape) {
    play("ColorGame", 0);
    const auto& pic = side.colour[0];
    GameObject* holder = rootObject()->findChild("Picture0");
    auto* handler = holder->getComponent<colorChangerHandler>();
    // The last region is drawn on top, so no other region can take its taps.
    const size_t top = pic.regions.size() - 1;
    GameObject* region = holder->findChild("Region" + std::to_string(top));

    // Inside the region's rect but outside every shape: nothing is painted.
    const int n = pic.regions[top].size;
    // A negative x means no point found yet; both loops stop as soon as it is replaced.
    Vec2 blank{-1, -1};
    for (int y = 0; y < n && blank.x < 0; ++y)
        for (int x = 0; x < n && blank.x < 0; ++x) {
            Vec2 uv{(x + 0.5f) / static_cast<float>(n), (y + 0.5f) / static_cast<float>(n)};
            if (std::none_of(pic.regions.begin(), pic.regions.end(), [&](auto& r) { return r.hit(uv); })) blank = uv;
        }
    // A picture whose regions fill the whole grid would have no blank point, and the tap below
    // would have nothing to test.
    ASSERT_GE(blank.x, 0);
    engine::Rect b = region->worldBounds();
    h.tap(Vec2{b.x + blank.x * b.w, b.y + blank.y * b.h});
    EXPECT_EQ(handler->points, 0);

    // A colour authored with alpha 0 still paints fully opaque.
    region->getComponent<ColorFiller>()->color.a = 0;
    Vec2 at;
    ASSERT_TRUE(uncoveredPoint(pic, top, region, at));
    h.tap(at);
    EXPECT_EQ(region->getComponent<engine::Image>()->color.a, 1.0f);
    EXPECT_EQ(handler->points, 1);
    // Painting removes the filler, and with it the means to paint this region a second time.
    EXPECT_EQ(region->getComponent<ColorFiller>(), nullptr);

    // The same spot again is swallowed by the painted region: no sound, no count.
    const int clicks = h.countPlayed("sfx/item_click");
    const int points = handler->points;
    h.tap(at);
    EXPECT_EQ(h.countPlayed("sfx/item_click"), clicks);
    EXPECT_EQ(handler->points, points);
}

// What the player sees decides the tap: every cell of a picture belongs to at
// most one region, each region owns cells, and in the order where a painted
// region could swallow the most (bottom first), a tap on any cell of a region
// paints that region and nothing else, so each picture can be finished by
// tapping what is still white.
TEST_F(SideGameTest, EveryCellOfEveryPicturePaintsTheRegionShownThere) {
    for (size_t p = 0; p < side.colour.size(); ++p) {
        const auto& pic = side.colour[p];
        SCOPED_TRACE(pic.picture);
        // One grid size is used for the whole picture, so its regions must share the size of the
        // first.
        const int n = pic.regions[0].size;
        auto uvOf = [n](int x, int y) {
            return Vec2{(static_cast<float>(x) + 0.5f) / static_cast<float>(n),
                        (static_cast<float>(y) + 0.5f) / static_cast<float>(n)};
        };
        // For each region, the uv points of the cells it owns, collected once and tapped further
        // down.
        std::vector<std::vector<Vec2>> cells(pic.regions.size());
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                std::vector<size_t> owners;
                for (size_t r = 0; r < pic.regions.size(); ++r)
                    if (pic.regions[r].hit(uvOf(x, y))) owners.push_back(r);
                // The message is put together only when the check fails, and then there are at
                // least two owners to name.
                ASSERT_LE(owners.size(), 1u)
                    << "cell " << x << "," << y << " belongs to regions " << owners[0] << " and " << owners[1];
                if (!owners.empty()) cells[owners[0]].push_back(uvOf(x, y));
            }

        GameConstants::resetForNewRun();
        play("ColorGame", static_cast<int>(p));
        GameObject* holder = rootObject()->findChild("Picture" + std::to_string(p));
        auto* handler = holder->getComponent<colorChangerHandler>();
        // A region counts as painted once its filler component is gone, the same sign the
        // single-region test checks.
        auto painted = [&](size_t r) {
            return holder->findChild("Region" + std::to_string(r))->getComponent<ColorFiller>() == nullptr;
        };
        for (size_t r = 0; r < pic.regions.size(); ++r) {
            ASSERT_FALSE(cells[r].empty()) << "region " << r << " shows nowhere";
            const engine::Rect b = holder->findChild("Region" + std::to_string(r))->worldBounds();
            // The first cell paints the region and the later ones fall on paint. The point count
            // must therefore stay at r + 1 through this whole loop.
            for (size_t i = 0; i < cells[r].size(); ++i) {
                const Vec2 uv = cells[r][i];
                h.tap(Vec2{b.x + uv.x * b.w, b.y + uv.y * b.h});
                ASSERT_TRUE(painted(r)) << "region " << r << " at " << uv.x << "," << uv.y;
                // Regions below r were painted in earlier rounds, so only those above need to be
                // checked for stray paint.
                for (size_t k = r + 1; k < pic.regions.size(); ++k)
                    ASSERT_FALSE(painted(k)) << "a tap on region " << r << " painted region " << k;
                // A tap on the painted region again ends there: no second point.
                ASSERT_EQ(handler->points, static_cast<int>(r + 1));
            }
        }
        h.advance(1);
        EXPECT_EQ(winCalls(), 1);
    }
}

// ---- memory ----

class MemoryTest : public SideGameTest {
protected:
    // Plain pointers into the loaded scene; they end with it, so deal() must be called again after
    // a new load.
    std::vector<cardScript*> cards;
    void deal() {
        play("MemoryGame");
        // Waits until the cards have been dealt. Before that they have no value to look up and
        // ignore taps.
        h.advance(0.6);
        // A test may deal more than once, and cards of an earlier scene must not stay in the list.
        cards.clear();
        for (auto& c : rootObject()->getComponent<memoryGameManager>()->cards)
            cards.push_back(c->getComponent<cardScript>());
        ASSERT_EQ(cards.size(), 8u);
    }
    // Positions of the cards with value v, in board order. After a deal there are two, so callers
    // may use [0] and [1].
    std::vector<size_t> withValue(int v) const {
        std::vector<size_t> out;
        for (size_t i = 0; i < cards.size(); ++i)
            if (cards[i]->cardValue() == v) out.push_back(i);
        return out;
    }
    void tapCard(size_t i) { h.tap(&cards[i]->gameObject()); }
    // The picture on the card right now, face or back, which can differ for a moment from what its
    // state says.
    std::string shown(size_t i) const { return cards[i]->gameObject().getComponent<engine::Image>()->picture; }
};

TEST_F(MemoryTest, TheDealPutsEachValueOnTwoCardsFaceDown) {
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        // Seeded before the scene loads, so each round deals from its own fixed sequence and a
        // failure can be repeated.
        engine::Random::seed(seed);
        GameConstants::resetForNewRun();
        deal();
        auto* mgr = rootObject()->getComponent<memoryGameManager>();
        ASSERT_EQ(mgr->cardFace.size(), 4u);
        // Four values on two cards each account for the eight cards, so no value is missing or
        // dealt a third time.
        for (int v = 1; v <= 4; ++v) EXPECT_EQ(withValue(v).size(), 2u) << "value " << v;
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(cards[i]->state(), 0);
            EXPECT_EQ(shown(i), content::kCardBackPicture);
        }
    }
}

// Finds the pairs value by value. Both cards reach state 2 on the second tap, and the win comes
// only with the fourth pair.
TEST_F(MemoryTest, FindingTheFourPairsWinsOnceAndPairsStayUp) {
    deal();
    for (int v = 1; v <= 4; ++v) {
        auto pair = withValue(v);
        tapCard(pair[0]);
        tapCard(pair[1]);
        EXPECT_EQ(cards[pair[0]]->state(), 2);
        EXPECT_EQ(cards[pair[1]]->state(), 2);
        h.advance(0.6);
        // Values start at 1, and a found pair still shows its face after the time in which a
        // mismatch would have turned back.
        EXPECT_EQ(shown(pair[0]), rootObject()->getComponent<memoryGameManager>()->getCardFace(v));
        EXPECT_EQ(winCalls(), v == 4 ? 1 : 0);
    }
    // Found pairs are never counted again.
    tapCard(withValue(1)[0]);
    h.advance(1);
    EXPECT_EQ(winCalls(), 1);
    EXPECT_EQ(cards[withValue(1)[0]]->state(), 2);
}

// Follows a mismatch through its short delay: the state falls back at once, the pictures later,
// and the voice is heard once for the two cards.
TEST_F(MemoryTest, AMismatchTurnsBothBackAfterAMomentWithOneNegativeVoice) {
    deal();
    size_t a = withValue(1)[0], b = withValue(2)[0];
    const int negatives = h.countPlayed("voice/negative");
    tapCard(a);
    EXPECT_EQ(shown(a), cards[a]->gameObject().getComponent<engine::Image>()->picture);
    EXPECT_NE(shown(a), content::kCardBackPicture);
    tapCard(b);
    // The state is already face down while the face can still be seen; only the picture waits for
    // the delay.
    EXPECT_EQ(cards[a]->state(), 0);
    EXPECT_NE(shown(b), content::kCardBackPicture); // still showing for a moment
    h.advance(0.1);
    EXPECT_NE(shown(a), content::kCardBackPicture);
    // A quarter of a second in total. The cards turn back somewhere after 0.1 s and no later than
    // this.
    h.advance(0.15);
    EXPECT_EQ(shown(a), content::kCardBackPicture);
    EXPECT_EQ(shown(b), content::kCardBackPicture);
    h.advance(1);
    EXPECT_EQ(h.countPlayed("voice/negative"), negatives + 1);
    EXPECT_EQ(winCalls(), 0);
}

TEST_F(MemoryTest, TheSecondsCounterWrapsEveryMinute) {
    play("MemoryGame");
    engine::Text* label = h.find("Canvas/Board/MemoryGame/Timer/Counter")->getComponent<engine::Text>();
    struct Case {
        double at;
        const char* text;
    };
    // At 65.5 s one whole minute is taken off and 5 remains, padded to two digits. The times must
    // rise, because the clock can only be moved forward.
    for (Case c : {Case{7.5, "Seconds:07"}, Case{65.5, "Seconds:05"}}) {
        // Loading has already used up part of the time, so only the rest is added: from 7.5 to
        // 65.5 that is 58 seconds.
        h.advance(c.at - engine::Time::timeSinceLevelLoad);
        EXPECT_EQ(label->text, c.text) << "at " << engine::Time::timeSinceLevelLoad;
    }
}

// Leaving a game in the middle of a comparison (its voice-over and its turn-back
// still pending) leaves the next game's voice and first comparison untouched.
TEST_F(MemoryTest, ANewGameStartsCleanAfterOneLeftMidPair) {
    deal();
    tapCard(withValue(1)[0]);
    tapCard(withValue(1)[1]); // a pair: its voice-over is under way
    h.load("Pictolink");      // left at once

    // Also replaces the card list, whose pointers belonged to the scene just left.
    deal();
    size_t a = withValue(2)[0], b = withValue(3)[0];
    tapCard(a);
    EXPECT_NE(shown(a), content::kCardBackPicture) << "the first card turned shows its face";
    tapCard(b);
    EXPECT_NE(shown(b), content::kCardBackPicture);
    // Lets the mismatch turn back and its voice pass before the matching pair is tried.
    h.advance(1);
    EXPECT_EQ(shown(a), content::kCardBackPicture);
    const int positives = h.countPlayed("voice/positive");
    tapCard(withValue(4)[0]);
    tapCard(withValue(4)[1]);
    EXPECT_EQ(h.countPlayed("voice/positive"), positives + 1) << "the pair is praised";
}

TEST_F(MemoryTest, ACardTappedBeforeTheDealIsIgnored) {
    // Does what play() does, but by hand, because play() lets half a second go by and this test
    // needs the moments before the deal.
    only = "MemoryGame";
    content.puzzle.testingLevel = 5;
    h.load("Pictolink");
    h.advance(0.1);
    auto* mgr = rootObject()->getComponent<memoryGameManager>();
    cardScript* first = mgr->cards[0]->getComponent<cardScript>();
    const std::string before = first->gameObject().getComponent<engine::Image>()->picture;
    const int clicks = h.countPlayed("sfx/item_click");
    // The card has no face yet; a tap that got through would turn it to an empty picture.
    h.tap(&first->gameObject());
    EXPECT_EQ(first->gameObject().getComponent<engine::Image>()->picture, before) << "no blank card";
    EXPECT_EQ(h.countPlayed("sfx/item_click"), clicks);
    // Now the deal has taken place, and the early tap must not have left a card turned or its face
    // in view.
    h.advance(1);
    for (auto& c : mgr->cards) {
        EXPECT_EQ(c->getComponent<cardScript>()->state(), 0) << "no free look after the deal";
        EXPECT_EQ(c->getComponent<engine::Image>()->picture, content::kCardBackPicture);
    }
}

// Builds the scene with no builder, with one that returns null and with one that returns a board.
// Only the last may leave a connection root behind.
TEST_F(SideGameTest, TheConnectionRootExistsOnlyWhenItsBoardIsBuilt) {
    struct Case {
        const char* name;
        scenes::ConnectionBoardBuilder builder;
        bool built;
    };
    const Case cases[] = {
        {"no builder", nullptr, false},
        {"builds nothing", [](engine::Scene&, GameObject*) -> GameObject* { return nullptr; }, false},
        {"builds a board", [](engine::Scene& s, GameObject* parent) { return s.createObject("Board", parent); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection = c.builder;
        // An empty name makes the hook leave the manager's fields alone, so the fallback can be
        // seen as the game sets it.
        only = "";
        h.load("Pictolink");
        h.step();
        ASSERT_TRUE(Manager::instance);
        GameObject* root = h.find("Canvas/Board/EmojiConnection");
        EXPECT_EQ(root != nullptr, c.built);
        // Without a board the level controller falls back to a connect board rather than an empty screen.
        EXPECT_EQ(Manager::instance->EmojiConnection.get(), c.built ? root : Manager::instance->game3x3x3.get());
        if (root) {
            // The root is built hidden and waits until the level chooses it.
            EXPECT_FALSE(root->activeSelf());
            EXPECT_NE(root->findChild("Title"), nullptr);
        }
    }
}

// Builds the connection game with the real connect board and joins each card of the upper row to
// the card of the same name below.
TEST_F(SideGameTest, TheConnectionGameIsWonByLinkingEveryPair) {
    // Wired as the puzzle screen wires it: the connect board on two rows.
    connection = [this](engine::Scene& s, GameObject* parent) {
        GameObject* canvas = parent->root();
        // The context carries the canvas and a line template, and both must exist before the board
        // is built.
        scenes::ConnectContext ctx{canvas->getComponent<engine::Canvas>(), scenes::buildLineTemplate(s, canvas)};
        return scenes::buildConnectionBoard(s, parent, content.puzzle.boards.twoColumn, ctx);
    };
    play("EmojiConnection");
    h.advance(1.5);
    GameObject* set = nullptr;
    // The board holds several sets of which one is shown; the loop keeps the active one.
    for (auto& b : h.find("Canvas/Board/EmojiConnection/Board")->children())
        if (b->activeSelf()) set = b.get();
    ASSERT_NE(set, nullptr);
    // A row may hold more cards than this round uses, so only the active ones are collected.
    auto shown = [](GameObject* column) {
        std::vector<GameObject*> out;
        for (auto& it : column->children())
            if (it->activeSelf()) out.push_back(it.get());
        return out;
    };
    std::vector<GameObject*> top = shown(set->child(0)), bottom = shown(set->child(1));
    ASSERT_EQ(top.size(), 3u);
    for (GameObject* a : top) {
        // Partners share a name, whatever their order in the two rows.
        auto partner = std::find_if(bottom.begin(), bottom.end(), [a](GameObject* b) { return b->name == a->name; });
        ASSERT_NE(partner, bottom.end()) << a->name;
        // The pointer goes from card to card, because the Card child is the part that is dragged
        // and not the item around it.
        h.drag(a->findChild("Card"), (*partner)->findChild("Card"));
        h.advance(0.2);
    }
    h.advance(1);
    EXPECT_EQ(winCalls(), 1);
    EXPECT_TRUE(Manager::instance->winStarted());
    EXPECT_FALSE(Manager::instance->failed());
}

// ---- what the player sees ----

// Draws every side-game screen, board by board, and checks that every picture it
// names is there to be drawn. With PICTOLINK_SHOTS set to a folder, it also
// writes each screen there as a PNG, a little way into play.
TEST_F(SideGameTest, EveryBoardDrawsWithAllItsPictures) {
    platform::OffscreenRenderer renderer(1080, 1920);
    std::string error;
    ASSERT_TRUE(renderer.init(error)) << error;
    std::vector<std::string> problems;
    // Missing pictures are reported through the log, so lines that begin with "picture" are
    // collected and the others ignored.
    engine::Log::setSink([&problems](const std::string& line) {
        if (line.rfind("picture", 0) == 0) problems.push_back(line);
    });
    const char* shots = std::getenv("PICTOLINK_SHOTS");
    struct Case {
        const char* root;
        size_t boards;
    };
    for (Case c : {Case{"DropTheEmoji", side.drop.size()}, Case{"DropByTheme", side.theme.size()},
                   Case{"PlaceEmoji", side.split.size() + side.place.size()}, Case{"ColorGame", side.colour.size()},
                   Case{"MemoryGame", 1}})
        for (size_t b = 0; b < c.boards; ++b) {
            SCOPED_TRACE(std::string(c.root) + " " + std::to_string(b));
            GameConstants::resetForNewRun();
            // The memory game has no list of boards to choose from, so it keeps its own draw.
            play(c.root, std::string(c.root) == "MemoryGame" ? -1 : static_cast<int>(b));
            h.advance(0.6);
            if (std::string(c.root) == "ColorGame") { // a few regions painted, as mid-game
                GameObject* holder = rootObject()->findChild("Picture" + std::to_string(b));
                // Paints the upper half, topmost first. With 7 regions r takes 6, 5, 4 and 3, then
                // stops because 3 is not greater than 7 / 2 = 3.
                for (size_t r = side.colour[b].regions.size(); r-- > side.colour[b].regions.size() / 2;) {
                    Vec2 at;
                    if (uncoveredPoint(side.colour[b], r, holder->findChild("Region" + std::to_string(r)), at))
                        h.tap(at);
                }
            } else if (std::string(c.root) == "MemoryGame") {
                auto* mgr = rootObject()->getComponent<memoryGameManager>();
                // Two taps turn two cards, so the screen is drawn with the game under way.
                h.tap(mgr->cards[0].get());
                h.tap(mgr->cards[4].get());
            } else if (GameObject* board = activeBoard()) { // the first item held over the board
                auto* hint = board->getComponent<hintAndAutoConnect>();
                Vec2 from = Harness::screenPoint(hint->objects1[0].get());
                h.pointerMove(from);
                // Pressed and moved but not released, so the item is drawn while it is being held.
                h.pointerDown(from);
                h.pointerMove(from + Vec2{60, 260});
            }
            h.step();
            // Drawing is what makes a missing picture show up in the log, so it happens with or
            // without a folder for the images.
            renderer.present(h.engine().drawList());
            if (shots) renderer.savePng(std::string(shots) + "/" + c.root + "_" + std::to_string(b) + ".png");
        }
    // The sink refers to the local list above and must be taken out before that list goes away.
    engine::Log::setSink({});
    // front() is reached only when the check fails, so it is not called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

} // namespace
