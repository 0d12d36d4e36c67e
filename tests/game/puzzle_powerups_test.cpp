// Taps, auto-fill, hints, power-up purchases and the gift bars, played through
// the real puzzle scene.
#include <gtest/gtest.h>

#include <set>

#include "connect/ItemHandler.h"
#include "connect/hintAndAutoConnect.h"
#include "tests/game/PuzzleFixture.h"

using engine::GameObject;
using testing_support::PuzzleFixture;

namespace {

class PuzzlePowerUpsTest : public PuzzleFixture {
protected:
    ItemHandler* handler(GameObject* item) { return item ? item->getComponent<ItemHandler>() : nullptr; }
    void tapItem(GameObject* item) { h.tap(face(item)); }
    GameObject* hand() { return h.find("Canvas/Hand"); }
    bool panelOpen(const std::string& name) { return h.find("Canvas/" + name)->activeSelf(); }
    void clickIn(const std::string& path) { h.tap(h.find(path)); }
    // Links every row of a two-column board correctly.
    void solveTwoColumns() {
        for (GameObject* left : items("Left")) h.drag(face(left), face(item("Right", left->name)));
    }
};

TEST_F(PuzzlePowerUpsTest, TappingLeftThenRightConnectsAndTwoLeftTapsMoveTheSelection) {
    h.store().setInt("levelNo", 3);
    startLevel();
    auto left = items("Left");
    tapItem(left[0]);
    tapItem(left[1]);
    EXPECT_FALSE(left[0]->getComponent<engine::Image>()->enabled()) << "the first selection's frame goes off";
    EXPECT_TRUE(left[1]->getComponent<engine::Image>()->enabled());
    EXPECT_TRUE(manager().lines.empty());
    tapItem(item("Right", left[1]->name));
    ASSERT_EQ(manager().lines.size(), 1u);
    EXPECT_TRUE(manager().lines[0].isMatched);
    EXPECT_EQ(handler(left[1])->matchedItem.get(), item("Right", left[1]->name));
}

TEST_F(PuzzlePowerUpsTest, ThreeColumnTapsReportTheTripleOnceAfterTheThirdTap) {
    h.store().setInt("levelNo", 4);
    startLevel();
    GameObject* l = items("Left").front();
    tapItem(l);
    tapItem(item("Middle", l->name));
    EXPECT_TRUE(manager().lines.empty());
    tapItem(item("Right", l->name));
    ASSERT_EQ(manager().lines.size(), 1u);
    EXPECT_TRUE(manager().lines[0].isMatched);
}

TEST_F(PuzzlePowerUpsTest, AutoFillOnAThreeColumnBoardDrawsTwoLinesAndReportsOnce) {
    h.store().setInt("levelNo", 4);
    startLevel();
    int praise = h.countPlayed("voice/positive");
    clickIn("Canvas/BottomBar/AutoFill");
    ASSERT_EQ(manager().lines.size(), 1u);
    EXPECT_TRUE(manager().lines[0].isMatched);
    EXPECT_TRUE(manager().lines[0].line);
    EXPECT_TRUE(manager().lines[0].line2);
    EXPECT_EQ(h.countPlayed("voice/positive"), praise + 1);
    EXPECT_EQ(stored("autoFill", -1), 0) << "the free auto-fill is spent and stored";
}

TEST_F(PuzzlePowerUpsTest, FreeFirstHintComesThreeSecondsAfterTheFirstBoardAndNeverAgain) {
    h.store().setInt("levelNo", 1);
    h.load("Pictolink");
    h.advance(1.0);
    EXPECT_FALSE(hand()->activeSelf());
    h.advance(4.0);
    EXPECT_TRUE(hand()->activeSelf()) << "the hand shows about 3 s after the board appears";
    EXPECT_EQ(stored("Hints", 1), 1) << "no hint is spent";
    EXPECT_EQ(stored("firstTimeHint"), 1);
    GameConstants::resetForNewRun();
    h.load("Pictolink");
    h.advance(6.0);
    EXPECT_FALSE(hand()->activeSelf()) << "later boards show no free hint";
}

TEST_F(PuzzlePowerUpsTest, HintHandTravelsToThePartnerOfTheFirstUnlinkedRow) {
    h.store().setInt("levelNo", 3);
    h.store().setInt("firstTimeHint", 1);
    startLevel();
    clickIn("Canvas/BottomBar/Hint");
    ASSERT_TRUE(hand()->activeSelf());
    auto* set = activeSet();
    auto* hint = set->getComponent<hintAndAutoConnect>();
    ASSERT_NE(hint, nullptr);
    GameObject* target = hint->targetObject.get();
    ASSERT_NE(target, nullptr);
    // The first authored row that is on the board, whatever its place on screen.
    GameObject* firstRow = nullptr;
    for (auto& o : hint->objects1)
        if (o && o->activeSelf()) {
            firstRow = o.get();
            break;
        }
    EXPECT_EQ(target->name, firstRow->name);
    float closest = 1e9f;
    for (int i = 0; i < 90; ++i) {
        h.step();
        closest = std::min(closest, engine::Vec3::distance(hand()->position(), target->position()));
    }
    EXPECT_LE(closest, 50.0f + 1.0f);
    EXPECT_EQ(stored("Hints", -1), 0);
}

TEST_F(PuzzlePowerUpsTest, BuyingAPowerUpNeedsTwoHundredCoins) {
    for (int coins : {200, 199}) {
        SCOPED_TRACE(coins);
        GameConstants::resetForNewRun();
        h.store().setInt("levelNo", 2);
        h.store().setInt("firstTimeHint", 1);
        h.store().setInt("Hints", 0);
        h.store().setInt("Score", coins);
        startLevel();
        clickIn("Canvas/BottomBar/Hint");
        ASSERT_TRUE(panelOpen("PowerUpPanel"));
        h.store().recordSteps(true);
        clickIn("Canvas/PowerUpPanel/Card/Buy");
        h.step();
        EXPECT_FALSE(panelOpen("PowerUpPanel"));
        if (coins == 200) {
            EXPECT_EQ(stored("Score"), 0);
            EXPECT_EQ(stored("Hints"), 1);
            EXPECT_EQ(h.store().stepOf("Hints"), (std::set<std::string>{"Hints", "Score"})) << "bought in one step";
            EXPECT_FALSE(panelOpen("NotEnoughCoinsPanel"));
        } else {
            EXPECT_EQ(stored("Score"), 199);
            EXPECT_EQ(stored("Hints"), 0);
            EXPECT_TRUE(panelOpen("NotEnoughCoinsPanel"));
        }
    }
}

TEST_F(PuzzlePowerUpsTest, WinningLevelFivePaysTheFortyCoinGift) {
    h.store().setInt("levelNo", 5);
    h.store().setInt("firstTimeHint", 1);
    startLevel();
    manager().WINORFAIL();
    h.advance(16);
    EXPECT_TRUE(panelOpen("GiftPanelCoins"));
    EXPECT_EQ(stored("Score"), 140);
    EXPECT_FLOAT_EQ(manager().giftFillerBar->fillAmount(), 1.0f);
}

TEST_F(PuzzlePowerUpsTest, MilestoneGiftsUnlockAtTheirLevel) {
    // The shipped tables: the first wallpaper at level 7, the first track at level 9.
    struct Case {
        int level;
        std::string key, selection, panel;
    };
    for (const Case& c : {Case{7, "wallpaper_1", "currentwallpaper", "GiftPanelWallpaper"},
                          Case{9, "music_1", "currentMusic", "GiftPanelMusic"}}) {
        SCOPED_TRACE(c.level);
        GameConstants::resetForNewRun();
        h.store().setInt("levelNo", c.level);
        h.store().setInt("firstTimeHint", 1);
        startLevel();
        solveTwoColumns();
        h.advance(14);
        EXPECT_EQ(stored(c.key), 1);
        EXPECT_EQ(stored(c.selection), 1);
        EXPECT_TRUE(panelOpen(c.panel));
    }
}

TEST_F(PuzzlePowerUpsTest, ALevelPastTheLastMilestoneLeavesTheMilestoneBarsAlone) {
    h.store().setInt("levelNo", 500);
    h.store().setInt("firstTimeHint", 1);
    startLevel();
    float before = manager().musicGiftFillerBar->fillAmount();
    std::string label = manager().levelToUnlockTextMusicGift->text;
    solveTwoColumns();
    h.advance(14);
    EXPECT_FLOAT_EQ(manager().musicGiftFillerBar->fillAmount(), before);
    EXPECT_EQ(manager().levelToUnlockTextMusicGift->text, label);
    EXPECT_FALSE(panelOpen("GiftPanelMusic"));
}

TEST_F(PuzzlePowerUpsTest, SideGamesShowOnlyThePowerUpsTheyCanUse) {
    h.store().setInt("firstTimeHint", 1);
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        engine::Random::seed(seed);
        startLevel(5);
        Manager& m = manager();
        bool hint = h.find("Canvas/BottomBar/Hint")->activeSelf();
        bool autoFill = h.find("Canvas/BottomBar/AutoFill")->activeSelf();
        std::string kind;
        if (m.is3by3by3 || m.EmojiConnection->activeSelf())
            kind = "connect";
        else if (m.colorGame->activeSelf() || m.memoryGame->activeSelf())
            kind = "picture";
        else
            kind = "drop";
        seen.insert(kind);
        SCOPED_TRACE(kind);
        EXPECT_EQ(hint, kind != "picture");
        EXPECT_EQ(autoFill, kind == "connect");
    }
    EXPECT_EQ(seen.size(), 3u) << "the seeds should reach every kind of side game";
    engine::Random::seed(1);
    startLevel(7);
    EXPECT_TRUE(h.find("Canvas/BottomBar/Hint")->activeSelf());
    EXPECT_TRUE(h.find("Canvas/BottomBar/AutoFill")->activeSelf());
}

} // namespace
