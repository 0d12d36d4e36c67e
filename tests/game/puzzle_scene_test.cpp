// Connect levels played through the real puzzle scene, as a player would.
#include <gtest/gtest.h>

#include "connect/ItemHandler.h"
#include "menu/SoundManager.h"
#include "tests/game/PuzzleFixture.h"

using engine::GameObject;
using testing_support::PuzzleFixture;

namespace {

// Helpers shared by the scene tests below, on top of the fixture's own startLevel, solve and
// connect. The tests follow one pattern: write the save keys, start the level so the scene picks
// them up, act, then compare the store, the scene objects and the recorded audio and analytics
// calls.
class PuzzleSceneTest : public PuzzleFixture {
protected:
    // Reads a level-bar marker or gift point, whose child 1 carries the label; child 0 is the
    // highlight and child 2 the done mark. A null marker, a missing child or a missing Text skips
    // the read instead of dereferencing null.
    std::string labelOf(GameObject* marker) {
        GameObject* l = marker ? marker->child(1) : nullptr;
        auto* t = l ? l->getComponent<engine::Text>() : nullptr;
        return t ? t->text : "";
    }
    // A null item gives a null handler, but the tests below dereference the result straight away,
    // so the item passed in has to exist.
    ItemHandler* handler(GameObject* item) { return item ? item->getComponent<ItemHandler>() : nullptr; }
    // Counts over the whole recorded audio log, pauses from scene start included, so a test takes
    // a baseline first and compares the difference.
    int pauses() {
        int n = 0;
        for (auto& c : h.audio().calls()) n += c.op == "pause";
        return n;
    }
    // Matches the full event name, leading space included: level 2 looks for " Level 2 Failed".
    // Repeated events add up, which lets a test tell one failure report from two.
    int failedEvents(int level) {
        int n = 0;
        for (auto& e : h.analytics().events()) n += e.name == " Level " + std::to_string(level) + " Failed";
        return n;
    }
};

// A level number and the rows its two-column board must have; level 1 with 2 rows means two items
// on the left and two on the right.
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
    solve();
    EXPECT_EQ(manager().lines.size(), static_cast<size_t>(c.rows));
    // Read before the clock is advanced for the win panel, so a win that was stored only when the
    // panel opens or Next is clicked would fail here.
    EXPECT_EQ(stored("levelNo"), c.level + 1) << "the level counts as won the moment its board is";
    EXPECT_EQ(stored("Score"), 100) << "with its coins, in the same step";
    h.advance(15); // count-up, then the buttons appear about 7 s after it
    EXPECT_TRUE(h.find("Canvas/WinPanel")->activeSelf());
    // Same values as before the wait: the count-up animation must not pay the 100 coins a second
    // time or move the level on again.
    EXPECT_EQ(stored("Score"), 100);
    EXPECT_EQ(stored("levelNo"), c.level + 1);
    EXPECT_EQ(stored("Game3x3No"), 1);
    EXPECT_TRUE(hasEvent(" Level " + std::to_string(c.level) + " Start"));
    EXPECT_TRUE(hasEvent(" Level " + std::to_string(c.level) + " Complete"));
    EXPECT_TRUE(h.find("Canvas/WinPanel/Card/Next")->activeSelf()) << "the next button is revealed";
}

// A level builds the board it plays, not every authored one: twenty thousand
// boards cost a level no more than forty.
TEST_F(PuzzleSceneTest, OnlyTheDrawnBoardIsBuiltAndTheNextWinBuildsTheNext) {
    auto& boards = content.puzzle.boards.twoColumn;
    // A copy, because boards is a reference to the vector being grown. Inserting a vector's own
    // range into itself is undefined, as the insertion can invalidate the very iterators it reads
    // from.
    const auto authored = boards;
    while (boards.size() < 2000) boards.insert(boards.end(), authored.begin(), authored.end());
    h.store().setInt("levelNo", 2);
    // The count of won two-column boards doubles as the index of the board to play, so 7 draws
    // Set7, and winning it raises the count to 8 for the next level.
    h.store().setInt("Game3x3No", 7);
    startLevel();
    GameObject* kind = h.find("Canvas/Board/TwoColumns");
    ASSERT_NE(kind, nullptr);
    // One child although the list now holds at least 2000 boards; a scene that built the whole
    // list would show up here as a larger count.
    ASSERT_EQ(kind->children().size(), 1u);
    EXPECT_EQ(kind->children().front()->name, "Set7");
    EXPECT_EQ(activeSet(), kind->children().front().get());
    EXPECT_EQ(items("Left").size(), 3u) << "level 2 plays three rows";
    solve();
    h.advance(9);
    manager().NextClick();
    h.advance(1.5);
    // Looked up afresh, since the earlier pointer belongs to the level that was just won. The same
    // path still works because level 3, like level 2, is a two-column level.
    kind = h.find("Canvas/Board/TwoColumns");
    ASSERT_EQ(kind->children().size(), 1u);
    EXPECT_EQ(kind->children().front()->name, "Set8");
}

// The lambda supplies the last part of the test name, so a failure reads as Level2 instead of a
// bare parameter index.
INSTANTIATE_TEST_SUITE_P(TwoThreeFourRows, FirstLevels,
                         ::testing::Values(RowsCase{1, 2}, RowsCase{2, 3}, RowsCase{3, 4}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// Expected mode of an early level: which of the two column layouts is on, and how many rows it
// plays.
struct FixedMode {
    int level;
    bool threeColumns;
    int rows;
};

class FirstFourLevels : public PuzzleSceneTest, public ::testing::WithParamInterface<FixedMode> {};

// Checks the mode choice alone, without playing. The active objects, the row count and the two
// mode flags are compared separately, because a flag could disagree with the board that is
// actually shown.
TEST_P(FirstFourLevels, PlayTheirFixedBoard) {
    const FixedMode c = GetParam();
    h.store().setInt("levelNo", c.level);
    startLevel();
    Manager& m = manager();
    EXPECT_EQ(m.game3x3->activeSelf(), !c.threeColumns);
    EXPECT_EQ(m.game3x3x3->activeSelf(), c.threeColumns);
    // Addresses are listed so that the loop reads the manager's own fields without copying them;
    // the braced list compiles only while all six fields share one type.
    for (auto* side : {&m.colorGame, &m.dropTheEmoji, &m.dropByTheme, &m.EmojiConnection, &m.placeEmoji, &m.memoryGame})
        EXPECT_FALSE((*side)->activeSelf()) << "only the fixed board is switched on";
    EXPECT_EQ(m.noOfElements, c.rows);
    EXPECT_EQ(m.is3by3, !c.threeColumns);
    EXPECT_EQ(m.is3by3by3, c.threeColumns);
}

// Levels 1 to 3 use two columns with 2, 3 and 4 rows; level 4 is the first with three columns and
// goes back to 3 rows.
INSTANTIATE_TEST_SUITE_P(Table, FirstFourLevels,
                         ::testing::Values(FixedMode{1, false, 2}, FixedMode{2, false, 3}, FixedMode{3, false, 4},
                                           FixedMode{4, true, 3}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// Plays a three-row board with one deliberate mistake. With rows A, B and C, linking left A to
// right C forces left C onto right A at the end, so two records are wrong and only B is matched.
// Judgement must wait for the third record.
TEST_F(PuzzleSceneTest, AWrongLinkFailsTheLevelWithItsLineRed) {
    h.store().setInt("levelNo", 2);
    startLevel();
    auto left = items("Left");
    auto right = items("Right");
    ASSERT_EQ(left.size(), 3u);
    // Link the first left item to a wrong partner, then the rest correctly where possible.
    GameObject* wrong = nullptr;
    // There is no break, so the last right item with another name is taken. Which one it is does
    // not matter to the steps that follow.
    for (GameObject* r : right)
        if (r->name != left[0]->name) wrong = r;
    ASSERT_NE(wrong, nullptr);
    connect(left[0], wrong);
    GameObject* wrongLine = handler(left[0])->matchedLine.get();
    ASSERT_NE(wrongLine, nullptr);
    for (size_t i = 1; i < left.size(); ++i) {
        GameObject* partner = item("Right", left[i]->name);
        // Connecting here would take the item away from the wrong link and repair the board, so
        // that row is left open. One link is skipped whichever partner was chosen, hence two
        // records below.
        if (handler(partner)->matchedItem) continue; // already taken by the wrong link
        connect(left[i], partner);
    }
    ASSERT_EQ(manager().lines.size(), 2u);
    EXPECT_FALSE(manager().failed()) << "two of three rows are not yet judged";
    EXPECT_FALSE(h.find("Canvas/FailedPanel")->activeSelf());
    // Taken just before the deciding link, so that the later comparison sees the pause caused by
    // the failure and not earlier ones.
    const int pausesBefore = pauses();
    // Link the remaining free left item to the remaining free right item.
    for (GameObject* l : left)
        if (!handler(l)->matchedItem)
            for (GameObject* r : right)
                if (!handler(r)->matchedItem) connect(l, r);
    ASSERT_EQ(manager().lines.size(), 3u);
    EXPECT_TRUE(manager().failed());
    EXPECT_TRUE(h.find("Canvas/FailedPanel")->activeSelf());
    EXPECT_EQ(wrongLine->getComponent<engine::Image>()->picture, "ui/line_red");
    for (const lineDetails& d : manager().lines)
        if (d.isMatched) {
            EXPECT_NE(d.line->getComponent<engine::Image>()->picture, "ui/line_red") << "only wrong links turn red";
        }
    EXPECT_EQ(h.countPlayed("voice/lose"), 1);
    EXPECT_TRUE(hasEvent(" Level 2 Failed"));
    EXPECT_EQ(pauses(), pausesBefore + 1) << "the music channel is paused";
    // The board count moves on a win only; staying at 0 means the retry brings the same board
    // back.
    EXPECT_EQ(stored("Game3x3No"), 0);

    // Every further evaluation of a failed board repeats the failed path.
    const lineDetails last = manager().lines.back();
    // The arguments come from a copy of the last record, so they stay valid even if the call
    // changes the list that the record came from. The second call must add one more event and one
    // more voice.
    manager().updatePoints(last.item1.get(), last.item2.get(), last.isMatched, last.line.get());
    EXPECT_EQ(failedEvents(2), 2);
    EXPECT_EQ(h.countPlayed("voice/lose"), 2);
    // A win opens its panel about one second after the last link, so ten seconds are ample to show
    // that none is on its way.
    h.advance(10);
    EXPECT_FALSE(h.find("Canvas/WinPanel")->activeSelf());
    EXPECT_EQ(stored("levelNo"), 2) << "a failed level is played again";
    EXPECT_EQ(stored("Score"), 0);
}

// In three-column mode a record stands for a whole row, not for a link: the first link lives in
// the item handlers alone, and the second adds a single record holding both lines.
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
    // The second drag began at the right item, yet the record puts the middle item first, then
    // left, then right. The order follows the columns and not the direction of the drag.
    EXPECT_EQ(d.item1.get(), middle);
    EXPECT_EQ(d.item2.get(), left);
    EXPECT_EQ(d.item3.get(), right);
    // The middle item holds both lines of its row, the left one in matchedLine and the right one
    // in matchedLineRight, and the record must point to those same objects.
    EXPECT_EQ(d.line, handler(middle)->matchedLine);
    EXPECT_EQ(d.line2, handler(middle)->matchedLineRight);
    EXPECT_TRUE(d.line && d.line2);
    EXPECT_EQ(h.countPlayed("voice/positive"), praiseBefore + 1);
}

// Sets up two half-finished rows and then drags from the left item of one to the right item of the
// other. The drag may not connect, but both ends still give up their old links, so the line count
// falls from 2 to 0.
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
    // Held as Ref because the lines are destroyed during the refused drag. A Ref then tests false,
    // where a raw pointer would be left dangling and could not be asked.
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

// An item has at most one partner: when b takes partnerA, a must be freed and both remaining ends
// must name each other. Two drags therefore leave one record, not two.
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

// Level 5 closes the first block of five. Winning it stores level 6 and moves levelIntervels to
// 11, and the next start labels the markers 6 to 10. WINORFAIL is called directly, so the test
// does not depend on any board being solved.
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
        // Gift points sit one place later than the markers, since child 0 of the gift bar is not a
        // point: marker 0 and gift child 1 both read 6.
        EXPECT_EQ(labelOf(gifts->child(i + 1)), std::to_string(6 + i));
    }
    EXPECT_TRUE(levels->child(0)->child(0)->activeSelf()) << "level 6 is the first of its block";
}

// ---------------------------------------------------------------- start-up and level bar

TEST_F(PuzzleSceneTest, FreshInstallWritesItsKeysAndHighlightsTheFirstMarker) {
    // Loads the scene without letting time pass, so the label can be read as built before the
    // start-up code has had its chance to change it.
    h.load("Pictolink");
    GameObject* levels = h.find("Canvas/LevelBar/Levels");
    const std::string builtLabel = labelOf(levels->child(0));
    h.advance(1.5);
    // The fallback of -1 tells a key that was written from one that is absent; with a fallback of
    // 0, a missing Score would pass as a stored 0.
    EXPECT_EQ(stored("levelNo", -1), 1);
    EXPECT_EQ(stored("Score", -1), 0);
    EXPECT_EQ(stored("levelIntervels", -1), 5);
    EXPECT_EQ(stored("firstTimeAds"), 1);
    EXPECT_EQ(GameConstants::firstTimeAds, 1);
    EXPECT_EQ(GameConstants::currentLevel, 1);
    EXPECT_EQ(manager().levelNo->text, "LEVEL 1");
    EXPECT_EQ(manager().score->text, "0");
    EXPECT_EQ(manager().winPanelTotalCoins->text, "0");
    int starts = 0;
    // Filtered by status as well as by name, and counted, so that a start reported twice fails
    // too.
    for (auto& e : h.analytics().events()) starts += e.status == "start" && e.name == " Level 1 Start";
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(manager().points, 100);

    GameObject* first = levels->child(0);
    EXPECT_TRUE(first->child(0)->activeSelf());
    EXPECT_FLOAT_EQ(first->localScale.x, 1.2f);
    EXPECT_FLOAT_EQ(first->localScale.y, 1.2f);
    EXPECT_FLOAT_EQ(first->localScale.z, 1.2f);
    for (int i = 1; i < 5; ++i) {
        GameObject* m = levels->child(i);
        EXPECT_FALSE(m->child(0)->activeSelf()) << i;
        EXPECT_FALSE(m->child(2)->activeSelf()) << i;
        EXPECT_FLOAT_EQ(m->localScale.x, 1.0f) << i;
    }
    EXPECT_EQ(labelOf(first), builtLabel) << "levels 1 to 5 keep the scene's labels";
}

// The override reaches the manager, its label, the board choice and the start event, which all say
// 4, while GameConstants::currentLevel stays at the stored 7.
TEST_F(PuzzleSceneTest, TestingOverridePlaysItsLevelButTheGiftBarsKeepTheStoredOne) {
    h.store().setInt("levelNo", 7);
    h.store().setInt("levelIntervels", 11);
    startLevel(4);
    EXPECT_EQ(manager().currentLevel, 4);
    EXPECT_EQ(GameConstants::currentLevel, 7);
    EXPECT_EQ(manager().levelNo->text, "LEVEL 4");
    EXPECT_TRUE(manager().game3x3x3->activeSelf());
    EXPECT_FALSE(manager().game3x3->activeSelf());
    EXPECT_TRUE(hasEvent(" Level 4 Start"));
}

// The highlighted marker is (level - 1) % 5: level 8 gives 2, so markers 0 and 1 are done. From
// the second block on, intervals is the first label plus 5, as in 6 and 11 or 11 and 16.
struct BarCase {
    int level;
    int intervals;
    int highlighted; // marker with the highlight; the ones before it are done
    int first;       // label of marker 0 and gift point 1 (0: as the scene built them)
};

class LevelBar : public PuzzleSceneTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(LevelBar, MarksTheBlockAndLabelsItsLevels) {
    const BarCase c = GetParam();
    h.store().setInt("levelNo", c.level);
    h.store().setInt("levelIntervels", c.intervals);
    h.load("Pictolink");
    GameObject* levels = h.find("Canvas/LevelBar/Levels");
    GameObject* gifts = h.find("Canvas/WinPanel/Card/GiftBlock/GiftLevelBar");
    // Captured before the clock runs, for the case that expects labels to be left alone. The last
    // marker and the last point stand in for their bars.
    const std::string builtMarker = labelOf(levels->child(4));
    const std::string builtPoint = labelOf(gifts->child(5));
    h.advance(1.5);
    for (int i = 0; i < 5; ++i) {
        GameObject* m = levels->child(i);
        EXPECT_EQ(m->child(2)->activeSelf(), i < c.highlighted) << "done mark " << i;
        EXPECT_EQ(m->child(0)->activeSelf(), i == c.highlighted) << "highlight " << i;
        EXPECT_FLOAT_EQ(m->localScale.x, i == c.highlighted ? 1.2f : 1.0f) << i;
    }
    EXPECT_FALSE(gifts->child(1)->child(2)->activeSelf()) << "the gift bar moves only on a win";
    if (c.first == 0) {
        EXPECT_EQ(labelOf(levels->child(4)), builtMarker);
        EXPECT_EQ(labelOf(gifts->child(5)), builtPoint);
        return;
    }
    for (int i = 0; i < 5; ++i) {
        const std::string want = std::to_string(c.first + i);
        EXPECT_EQ(labelOf(levels->child(i)), want);
        EXPECT_EQ(labelOf(gifts->child(i + 1)), want);
    }
}

// Covers the edges of the blocks: the last level of the first, the first, third and last of the
// second, and the first of the third.
INSTANTIATE_TEST_SUITE_P(Blocks, LevelBar,
                         ::testing::Values(BarCase{5, 5, 4, 0}, BarCase{6, 11, 0, 6}, BarCase{8, 11, 2, 6},
                                           BarCase{10, 11, 4, 6}, BarCase{11, 16, 0, 11}));

// Stored block value before and after a skip; the two differ when the skipped level is the last of
// its block.
struct SkipCase {
    int level;
    int intervalsBefore;
    int intervalsAfter;
};

class Skip : public PuzzleSceneTest, public ::testing::WithParamInterface<SkipCase> {};

// Skipping level five also starts the next block of the level bar.
TEST_P(Skip, StoresTheNextLevelAndReloads) {
    const SkipCase c = GetParam();
    h.store().setInt("levelNo", c.level);
    h.store().setInt("levelIntervels", c.intervalsBefore);
    startLevel();
    const std::string click = SoundManager::instance->BtnClickSound;
    const int clicks = h.countPlayed(click);
    manager().skipLevel();
    // A single frame is enough for the store to change, so the skip is saved before the reload,
    // which gets its time further down.
    h.step();
    EXPECT_EQ(stored("levelNo"), c.level + 1);
    EXPECT_EQ(stored("levelIntervels"), c.intervalsAfter);
    h.advance(1.5);
    EXPECT_EQ(h.countPlayed(click), clicks) << "no click sound";
    // The reloaded scene plays the next level.
    EXPECT_EQ(manager().currentLevel, c.level + 1);
    EXPECT_EQ(manager().levelNo->text, "LEVEL " + std::to_string(c.level + 1));
    if (c.level == 5) {
        EXPECT_EQ(labelOf(h.find("Canvas/LevelBar/Levels")->child(0)), "6");
        EXPECT_EQ(labelOf(h.find("Canvas/LevelBar/Levels")->child(4)), "10");
    }
}

// Level 5 crosses into the next block and moves 5 to 11; level 7 lies inside its block and must
// leave 11 as it is.
INSTANTIATE_TEST_SUITE_P(Table, Skip, ::testing::Values(SkipCase{5, 5, 11}, SkipCase{7, 11, 11}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

TEST_F(PuzzleSceneTest, BoardsAreShownInAuthoredOrderOfWonBoards) {
    h.store().setInt("levelNo", 7);
    h.store().setInt("Game3x3No", 5);
    startLevel();
    ASSERT_TRUE(manager().is3by3);
    EXPECT_EQ(activeSet()->name, "Set5");
    const auto& board = content.puzzle.boards.twoColumn[5];
    for (GameObject* l : items("Left")) {
        bool inBoard = false;
        // Checks membership, not position: the left column may show the rows in an order of its
        // own. It does not require that the board's rows all appear.
        for (auto& row : board.rows) inBoard |= row.name == l->name;
        EXPECT_TRUE(inBoard) << l->name;
    }
}

// The sound setting rules over both kinds of audio: music needs sound and music at 1, while voices
// and effects need sound alone. So sound 0 with music 1 must be silent.
TEST_F(PuzzleSceneTest, SoundAndMusicSettingsGovernEveryPlay) {
    struct Case {
        int sound, music;
        bool effects, musicPlays;
    };
    for (Case c :
         {Case{1, 1, true, true}, Case{1, 0, true, false}, Case{0, 1, false, false}, Case{0, 0, false, false}}) {
        SCOPED_TRACE("sound " + std::to_string(c.sound) + " music " + std::to_string(c.music));
        // The cases share one process, so the static state is reset and the settings are stored
        // before the scene starts; otherwise one case could carry over into the next.
        GameConstants::resetForNewRun();
        h.store().setInt("sound", c.sound);
        h.store().setInt("music", c.music);
        h.store().setInt("levelNo", 1);
        // Play counts add up over the log, so it is emptied for each case, and before startLevel,
        // so that music begun at scene start is still counted.
        h.audio().clear();
        startLevel();
        auto left = items("Left");
        connect(left[0], item("Right", left[0]->name));
        EXPECT_EQ(h.countPlayed("music/") > 0, c.musicPlays);
        EXPECT_EQ(h.countPlayed("voice/") + h.countPlayed("sfx/") > 0, c.effects);
    }
}

// Resets the static state but keeps the store, which is what separates a restart from a fresh
// install. Level 2 and 100 coins can then come only from what the win saved.
TEST_F(PuzzleSceneTest, ANewRunKeepsCoinsAndLevel) {
    h.store().setInt("levelNo", 1);
    startLevel();
    solve();
    h.advance(12);
    GameConstants::resetForNewRun(); // the program starts again on the same save
    startLevel();
    EXPECT_EQ(manager().currentLevel, 2);
    EXPECT_EQ(manager().levelNo->text, "LEVEL 2");
    EXPECT_EQ(manager().score->text, "100");
    EXPECT_EQ(GameConstants::score, 100);
}

} // namespace

namespace {

// Covers what a win looks like over time, from the coloured links to the settled panel. The steps
// are cumulative: each advance starts where the previous one ended.
class WinLooksTest : public testing_support::PuzzleFixture {};

TEST_F(WinLooksTest, AWonBoardShowsItsLinksCorrectCelebratesAndTheSettledPanelHasNoGap) {
    play(2);
    solve();
    // Each link green, with a tick: a success that does not rest on colour alone.
    int ticks = 0;
    for (auto& t : h.find("Canvas/Ticks")->children()) ticks += t->name == "RightMark" && t->activeSelf();
    // One tick for each of the three rows of level 2.
    EXPECT_EQ(ticks, 3);
    for (const lineDetails& d : manager().lines) {
        ASSERT_TRUE(d.line);
        EXPECT_EQ(d.line->getComponent<engine::Image>()->picture, "ui/line_green");
    }
    h.advance(0.9);
    EXPECT_EQ(h.find("Canvas/Confetti"), nullptr);
    EXPECT_FALSE(h.find("Canvas/WinPanel")->activeSelf());
    // Together with the 0.9 s before it this makes 1.1 s, so the two checks pin the opening of the
    // panel to about one second after the win.
    h.advance(0.2); // the panel opens when it always has, the confetti and the win voice with it
    EXPECT_TRUE(h.find("Canvas/WinPanel")->activeSelf());
    ASSERT_NE(h.find("Canvas/Confetti"), nullptr);
    EXPECT_EQ(h.countPlayed("voice/win"), 1);
    GameObject* party = h.find("Canvas/WinPanel/Card/Party");
    h.advance(0.3);
    EXPECT_NE(party->localRotation, 0.0f) << "the popper shakes";
    EXPECT_TRUE(h.find("Canvas/WinPanel/Card/Cheer")->activeInHierarchy()) << "the foot of the panel is not empty";
    // By now about 3.4 s have passed since the win, enough for both the confetti and the shaking
    // to have ended.
    h.advance(2);
    EXPECT_EQ(h.find("Canvas/Confetti"), nullptr) << "the burst ends";
    EXPECT_FLOAT_EQ(party->localRotation, 0.0f) << "and the popper rests";
    // Waits for the button itself instead of a fixed time, so the swap of Cheer for DoubleReward
    // is checked at the moment it happens, however long the count-up takes.
    advanceUntil([&] { return h.find("Canvas/WinPanel/Card/DoubleReward")->activeSelf(); });
    EXPECT_FALSE(h.find("Canvas/WinPanel/Card/Cheer")->activeSelf()) << "the double reward takes its place";
}

} // namespace
