// Connect levels played through the real puzzle scene, as a player would.
#include <gtest/gtest.h>

#include "connect/ItemHandler.h"
#include "tests/game/PuzzleFixture.h"

using engine::GameObject;
using testing_support::PuzzleFixture;

namespace {

class PuzzleSceneTest : public PuzzleFixture {
protected:
    // Links every left item to its partner, in screen order.
    void solveTwoColumns() {
        for (GameObject* left : items("Left")) connect(left, item("Right", left->name));
    }
    std::string labelOf(GameObject* marker) {
        GameObject* l = marker ? marker->child(1) : nullptr;
        auto* t = l ? l->getComponent<engine::Text>() : nullptr;
        return t ? t->text : "";
    }
    ItemHandler* handler(GameObject* item) { return item ? item->getComponent<ItemHandler>() : nullptr; }
    bool linked(GameObject* a, GameObject* b) {
        ItemHandler& ha = *handler(a);
        ItemHandler& hb = *handler(b);
        return (ha.matchedItem == b || ha.matchedItemRight == b) && (hb.matchedItem == a || hb.matchedItemRight == a);
    }
};

struct RowsCase {
    int level;
    int rows;
};

class FirstLevels : public PuzzleSceneTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(FirstLevels, AreWonByDraggingAndPayTheLevelsCoins) {
    const RowsCase c = GetParam();
    h.store().setInt("levelNo", c.level);
    startLevel();
    ASSERT_NE(activeSet(), nullptr);
    EXPECT_EQ(items("Left").size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(items("Right").size(), static_cast<size_t>(c.rows));
    solveTwoColumns();
    EXPECT_EQ(manager().lines.size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(stored("levelNo"), c.level + 1) << "the level counts as won the moment its board is";
    EXPECT_EQ(stored("Score"), 100) << "with its coins, in the same step";
    h.advance(15); // count-up, then the buttons appear about 7 s after it
    EXPECT_TRUE(h.find("Canvas/WinPanel")->activeSelf());
    EXPECT_EQ(stored("Score"), 100);
    EXPECT_EQ(stored("levelNo"), c.level + 1);
    EXPECT_EQ(stored("Game3x3No"), 1);
    EXPECT_TRUE(hasEvent(" Level " + std::to_string(c.level) + " Start"));
    EXPECT_TRUE(hasEvent(" Level " + std::to_string(c.level) + " Complete"));
    EXPECT_TRUE(h.find("Canvas/WinPanel/Card/Next")->activeSelf()) << "the next button is revealed";
}

INSTANTIATE_TEST_SUITE_P(TwoThreeFourRows, FirstLevels,
                         ::testing::Values(RowsCase{1, 2}, RowsCase{2, 3}, RowsCase{3, 4}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

TEST_F(PuzzleSceneTest, AWrongLinkFailsTheLevelWithItsLineRed) {
    h.store().setInt("levelNo", 2);
    startLevel();
    auto left = items("Left");
    auto right = items("Right");
    ASSERT_EQ(left.size(), 3u);
    // Link the first left item to a wrong partner, then the rest correctly where possible.
    GameObject* wrong = nullptr;
    for (GameObject* r : right)
        if (r->name != left[0]->name) wrong = r;
    ASSERT_NE(wrong, nullptr);
    connect(left[0], wrong);
    GameObject* wrongLine = handler(left[0])->matchedLine.get();
    ASSERT_NE(wrongLine, nullptr);
    for (size_t i = 1; i < left.size(); ++i) {
        GameObject* partner = item("Right", left[i]->name);
        if (handler(partner)->matchedItem) continue; // already taken by the wrong link
        connect(left[i], partner);
    }
    // Link the remaining free left item to the remaining free right item.
    for (GameObject* l : left)
        if (!handler(l)->matchedItem)
            for (GameObject* r : right)
                if (!handler(r)->matchedItem) connect(l, r);
    ASSERT_EQ(manager().lines.size(), 3u);
    EXPECT_TRUE(h.find("Canvas/FailedPanel")->activeSelf());
    EXPECT_EQ(wrongLine->getComponent<engine::Image>()->picture, "ui/line_red");
    EXPECT_EQ(h.countPlayed("voice/lose"), 1);
    EXPECT_TRUE(hasEvent(" Level 2 Failed"));
    h.advance(10);
    EXPECT_EQ(stored("levelNo"), 2) << "a failed level is played again";
    EXPECT_EQ(stored("Score"), 0);
}

TEST_F(PuzzleSceneTest, ThreeColumnTripleIsReportedOnceWhenItsSecondLinkIsDrawn) {
    h.store().setInt("levelNo", 4);
    startLevel();
    ASSERT_TRUE(manager().is3by3by3);
    GameObject* left = items("Left").front();
    GameObject* middle = item("Middle", left->name);
    GameObject* right = item("Right", left->name);
    int praiseBefore = h.countPlayed("voice/positive");
    const int blameBefore = h.countPlayed("voice/negative");
    connect(left, middle);
    EXPECT_TRUE(linked(left, middle));
    EXPECT_TRUE(manager().lines.empty());
    EXPECT_EQ(h.countPlayed("voice/positive"), praiseBefore) << "no voice-over until the triple is whole";
    EXPECT_EQ(h.countPlayed("voice/negative"), blameBefore);
    connect(right, middle);
    ASSERT_EQ(manager().lines.size(), 1u);
    const lineDetails& d = manager().lines[0];
    EXPECT_TRUE(d.isMatched);
    EXPECT_EQ(d.item1.get(), middle);
    EXPECT_EQ(d.item2.get(), left);
    EXPECT_EQ(d.item3.get(), right);
    EXPECT_EQ(d.line, handler(middle)->matchedLine);
    EXPECT_EQ(d.line2, handler(middle)->matchedLineRight);
    EXPECT_TRUE(d.line && d.line2);
    EXPECT_EQ(h.countPlayed("voice/positive"), praiseBefore + 1);
}

TEST_F(PuzzleSceneTest, ThreeColumnLeftToRightIsRefusedButStillRemovesTheLeftLink) {
    h.store().setInt("levelNo", 4);
    startLevel();
    GameObject* left = items("Left").front();
    GameObject* middle = item("Middle", left->name);
    GameObject* right = nullptr; // a right item of another row
    for (GameObject* r : items("Right"))
        if (r->name != left->name) right = r;
    ASSERT_NE(right, nullptr);
    connect(left, middle);
    connect(right, item("Middle", right->name));
    ASSERT_TRUE(handler(left)->matchedItem);
    engine::Ref<GameObject> line = handler(left)->matchedLine;
    engine::Ref<GameObject> rightLine = handler(right)->matchedLine;
    ASSERT_TRUE(line);
    ASSERT_TRUE(rightLine);
    ASSERT_EQ(lineCount(), 2);
    connect(left, right);
    EXPECT_FALSE(handler(left)->matchedItem);
    EXPECT_FALSE(handler(middle)->matchedItem);
    EXPECT_FALSE(line) << "the removed connection's line is gone";
    EXPECT_FALSE(handler(right)->matchedItem) << "left to right never connects, and the right item loses its link";
    EXPECT_FALSE(rightLine) << "and its line";
    EXPECT_FALSE(lit(left));
    EXPECT_EQ(lineCount(), 0) << "the dragged line is gone too";
}

TEST_F(PuzzleSceneTest, ReconnectingAnItemReplacesItsOldConnection) {
    h.store().setInt("levelNo", 3);
    startLevel();
    auto left = items("Left");
    GameObject* a = left[0];
    GameObject* b = left[1];
    GameObject* partnerA = item("Right", a->name);
    connect(a, partnerA);
    connect(b, partnerA); // takes a's partner away
    EXPECT_FALSE(handler(a)->matchedItem);
    EXPECT_EQ(handler(b)->matchedItem.get(), partnerA);
    EXPECT_EQ(handler(partnerA)->matchedItem.get(), b);
    EXPECT_EQ(manager().lines.size(), 1u) << "the old record's line is gone, so it is dropped";
}

TEST_F(PuzzleSceneTest, LevelFiveWonStartsTheNextBlockOfTheLevelBar) {
    h.store().setInt("levelNo", 5);
    startLevel();
    manager().WINORFAIL(); // what a side game does when its board is complete
    h.advance(12);
    EXPECT_EQ(stored("levelNo"), 6);
    EXPECT_EQ(stored("levelIntervels"), 11);
    startLevel();
    GameObject* levels = h.find("Canvas/LevelBar/Levels");
    GameObject* gifts = h.find("Canvas/WinPanel/Card/GiftBlock/GiftLevelBar");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(labelOf(levels->child(i)), std::to_string(6 + i));
        EXPECT_EQ(labelOf(gifts->child(i + 1)), std::to_string(6 + i));
    }
    EXPECT_TRUE(levels->child(0)->child(0)->activeSelf()) << "level 6 is the first of its block";
}

TEST_F(PuzzleSceneTest, SkippingLevelFiveAlsoStartsTheNextBlock) {
    h.store().setInt("levelNo", 5);
    startLevel();
    manager().skipLevel();
    h.step();
    EXPECT_EQ(stored("levelNo"), 6);
    EXPECT_EQ(stored("levelIntervels"), 11);
    h.advance(1.5);
    EXPECT_EQ(manager().currentLevel, 6);
    EXPECT_EQ(labelOf(h.find("Canvas/LevelBar/Levels")->child(4)), "10");
}

TEST_F(PuzzleSceneTest, BoardsAreShownInAuthoredOrderOfWonBoards) {
    h.store().setInt("levelNo", 7);
    h.store().setInt("Game3x3No", 5);
    startLevel();
    ASSERT_TRUE(manager().is3by3);
    EXPECT_EQ(activeSet()->name, "Set5");
    const auto& board = content.puzzle.boards.twoColumn[5];
    for (GameObject* l : items("Left")) {
        bool inBoard = false;
        for (auto& row : board.rows) inBoard |= row.name == l->name;
        EXPECT_TRUE(inBoard) << l->name;
    }
}

TEST_F(PuzzleSceneTest, SoundAndMusicSettingsGovernEveryPlay) {
    struct Case {
        int sound, music;
        bool effects, musicPlays;
    };
    for (Case c :
         {Case{1, 1, true, true}, Case{1, 0, true, false}, Case{0, 1, false, false}, Case{0, 0, false, false}}) {
        SCOPED_TRACE("sound " + std::to_string(c.sound) + " music " + std::to_string(c.music));
        GameConstants::resetForNewRun();
        h.store().setInt("sound", c.sound);
        h.store().setInt("music", c.music);
        h.store().setInt("levelNo", 1);
        h.audio().clear();
        startLevel();
        auto left = items("Left");
        connect(left[0], item("Right", left[0]->name));
        EXPECT_EQ(h.countPlayed("music/") > 0, c.musicPlays);
        EXPECT_EQ(h.countPlayed("voice/") + h.countPlayed("sfx/") > 0, c.effects);
    }
}

TEST_F(PuzzleSceneTest, ANewRunKeepsCoinsAndLevel) {
    h.store().setInt("levelNo", 1);
    startLevel();
    solveTwoColumns();
    h.advance(12);
    GameConstants::resetForNewRun(); // the program starts again on the same save
    startLevel();
    EXPECT_EQ(manager().currentLevel, 2);
    EXPECT_EQ(manager().levelNo->text, "LEVEL 2");
    EXPECT_EQ(manager().score->text, "100");
    EXPECT_EQ(GameConstants::score, 100);
}

} // namespace
