// The puzzle scene's buttons: power-ups with and without stock, pause and
// resume, restart, next and home, and the coin rewards.
#include <gtest/gtest.h>

#include <string>

#include "menu/SoundManager.h"
#include "tests/game/PuzzleFixture.h"

using testing_support::PuzzleFixture;

namespace {

// Calls the puzzle Manager's button handlers directly on a running level and checks the stock, the
// store, the panels, the sounds and the loaded scene. Two parameterised suites share one body over
// three power-up handlers, first with stock and then without. A test first plays a level, since
// the manager and the sounds exist only with the scene, then takes its click count and compares
// against that.
class PuzzleButtonsTest : public PuzzleFixture {
protected:
    int clicks() { return h.countPlayed(SoundManager::instance->BtnClickSound); }
    // Counts from the start of the harness, so callers compare with an earlier count instead of an
    // absolute number.
    int audioCalls(const std::string& op) {
        int n = 0;
        for (auto& c : h.audio().calls()) n += c.op == op;
        return n;
    }
    // A panel reference that is not set counts as closed.
    static bool open(const engine::Ref<engine::GameObject>& panel) { return panel && panel->activeSelf(); }
};

struct StockCase {
    const char* name;
    // A pointer to member, so one test body can press three different buttons.
    void (Manager::*button)();
    int hintsAfter;
    int autoFillAfter;
};

class WithStock : public PuzzleButtonsTest, public ::testing::WithParamInterface<StockCase> {};

// The board's driver registers itself when the start-up switches the board on.
TEST_P(WithStock, SpendsOneOfItsOwnKindAndStoresIt) {
    const StockCase c = GetParam();
    play(3);
    ASSERT_TRUE(manager().hintAndAutoConnect) << "registered by the board when it was switched on";
    (manager().*c.button)();
    EXPECT_EQ(GameConstants::hints, c.hintsAfter);
    EXPECT_EQ(GameConstants::autoFill, c.autoFillAfter);
    // The fallback of 1 covers the kind that was not spent, which may have no key in the store
    // yet.
    EXPECT_EQ(stored("Hints", 1), c.hintsAfter);
    EXPECT_EQ(stored("autoFill", 1), c.autoFillAfter);
    EXPECT_FALSE(open(manager().powerUpPanel));
}

// Both stocks start at 1. The hint button takes 1 - 1 = 0 and leaves the auto-fill alone, while
// the first-time hint is free and leaves 1 and 1.
INSTANTIATE_TEST_SUITE_P(Buttons, WithStock,
                         ::testing::Values(StockCase{"hint", &Manager::showHint, 0, 1},
                                           StockCase{"firstTimeHint", &Manager::showFirstTimeHint, 1, 1},
                                           StockCase{"autoFill", &Manager::AutoConnect, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EmptyStockCase {
    const char* name;
    void (Manager::*button)();
    bool hint;
};

class EmptyStock : public PuzzleButtonsTest, public ::testing::WithParamInterface<EmptyStockCase> {};

TEST_P(EmptyStock, OpensThePowerUpPanelAndClosingItSpendsNothing) {
    const EmptyStockCase c = GetParam();
    // Written before the level starts, so that the run begins with both stocks empty.
    h.store().setInt("Hints", 0);
    h.store().setInt("autoFill", 0);
    play(3);
    const int before = clicks();
    (manager().*c.button)();
    EXPECT_TRUE(open(manager().powerUpPanel));
    // The flags record which kind was asked for, and closing the panel has to clear them or a
    // later purchase would include it.
    EXPECT_EQ(manager().hintClicked, c.hint);
    EXPECT_EQ(manager().autoFillClicked, !c.hint);
    manager().OnClosePowerUpClicked();
    EXPECT_FALSE(open(manager().powerUpPanel));
    EXPECT_FALSE(manager().hintClicked);
    EXPECT_FALSE(manager().autoFillClicked);
    EXPECT_EQ(GameConstants::hints, 0);
    EXPECT_EQ(GameConstants::autoFill, 0);
    // One click for the power-up button and one for closing the panel.
    EXPECT_EQ(clicks(), before + 2);
}

// The first-time hint spends nothing when there is stock, yet with none it opens the panel just as
// the paid hint does.
INSTANTIATE_TEST_SUITE_P(Buttons, EmptyStock,
                         ::testing::Values(EmptyStockCase{"hint", &Manager::showHint, true},
                                           EmptyStockCase{"firstTimeHint", &Manager::showFirstTimeHint, true},
                                           EmptyStockCase{"autoFill", &Manager::AutoConnect, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PuzzleButtonsTest, HintWhileTheHandShowsOnlyClicks) {
    play(3);
    const int before = clicks();
    // Set by hand to stand for a hint already on its way, without spending one to get there.
    manager().hintShowing = true;
    manager().showHint();
    EXPECT_EQ(GameConstants::hints, 1);
    // A missing key proves that nothing was written, which a value of 1 would not.
    EXPECT_FALSE(h.store().hasKey("Hints"));
    EXPECT_FALSE(open(manager().powerUpPanel));
    EXPECT_EQ(clicks(), before + 1);
}

TEST_F(PuzzleButtonsTest, PauseAndResumeDriveTheMusicAndThePanel) {
    play(3);
    h.advance(1);
    // Counted after a second of play, so that sounds from the start of the level do not mix in.
    const int pauses = audioCalls("pause"), resumes = audioCalls("resume"), before = clicks();
    manager().pause();
    EXPECT_TRUE(open(manager().pausePanel));
    EXPECT_EQ(audioCalls("pause"), pauses + 1);
    manager().resume();
    EXPECT_FALSE(open(manager().pausePanel));
    EXPECT_EQ(audioCalls("resume"), resumes + 1);
    EXPECT_EQ(clicks(), before + 2);
}

TEST_F(PuzzleButtonsTest, RestartNextAndHomeLoadTheirScenes) {
    play(3);
    manager().restart();
    // The scene change is looked at only after the engine has stepped, not straight after the
    // call.
    h.step();
    h.step();
    EXPECT_EQ(h.engine().activeSceneName(), "Pictolink");
    EXPECT_EQ(manager().currentLevel, 3) << "an unfinished level is replayed";
    // The manager is fetched again after the reload, as a reference kept from before would belong
    // to the old scene.
    manager().NextClick();
    h.step();
    h.step();
    EXPECT_EQ(h.engine().activeSceneName(), "Pictolink");
    manager().onHomeClick();
    h.step();
    EXPECT_EQ(h.engine().activeSceneName(), "MainMenu");
    // Leaving the puzzle scene must clear the static instance, or the menu would see a manager of
    // a scene that is gone.
    EXPECT_FALSE(Manager::instance);
}

TEST_F(PuzzleButtonsTest, DoubleRewardAddsToTheStoredBalanceAndShowsTwiceTheReward) {
    play(3);
    // Changed after the level started, so the reward has to build on the stored 1000 and not on
    // the balance held in memory.
    h.store().setInt("Score", 1000);
    manager().giveDoubleReward(100);
    EXPECT_EQ(stored("Score"), 1100);
    EXPECT_EQ(GameConstants::score, 1100);
    EXPECT_EQ(manager().score->text, "1100");
    EXPECT_EQ(manager().winPanelTotalCoins->text, "1100");
    // Only the display doubles: 100 is added to the balance, and 200 is shown as the reward.
    EXPECT_EQ(manager().winPanelScore->text, "200");
}

TEST_F(PuzzleButtonsTest, CoinsOnVideoAddsTwoHundredEachTime) {
    h.store().setInt("Score", 50);
    play(3);
    const int before = clicks();
    // Opened by hand, so that the first call has a panel to close; the second call pays with it
    // already closed.
    manager().notEnoughCoinsPanel->setActive(true);
    manager().coinsOnVideo();
    EXPECT_EQ(stored("Score"), 250);
    EXPECT_FALSE(open(manager().notEnoughCoinsPanel));
    manager().coinsOnVideo();
    // 50 + 200 = 250 after the first call, and 250 + 200 = 450 after the second.
    EXPECT_EQ(stored("Score"), 450);
    EXPECT_EQ(GameConstants::score, 450);
    EXPECT_EQ(manager().score->text, "450");
    EXPECT_EQ(clicks(), before + 2);
}

} // namespace
