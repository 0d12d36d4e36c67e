// Fifty taps in one frame, and one tap a frame for fifty frames, on every
// button that grants, spends or loads: nothing is granted or spent twice, no
// balance goes below zero, and no panel is left over another.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "level/Manager.h"
#include "loaders/MenuContent.h"
#include "scenes/GameContent.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/Player.h"
#include "tests/support/ShippedData.h"

using engine::GameObject;
using testing_support::Harness;
using testing_support::Player;

namespace {

// Content every test in this file builds its scenes from. The puzzle scene takes game.puzzle and
// the menu scene takes menu, so expected prices and amounts can be read from the same data the
// scenes show.
struct World {
    scenes::GameContent game;
    content::MenuContent menu;
};

// Built on the first call and kept until the process ends, so the shipped data is turned into
// scene content once and not again for each test.
const World& world() {
    static World* w = [] {
        auto* made = new World;
        made->game = scenes::gameContent(*testing_support::shippedData());
        made->menu = testing_support::shippedData()->menu;
        return made;
    }();
    return *w;
}

// Fixture that drives both real scenes through a simulated finger. A test writes the save with
// set(), enters a scene with level() or menu(), walks to a button with open(), hammers it with
// spam(), then reads the save, the running state and the load count.
class Spam : public ::testing::Test {
public:
    // h comes before player because player is constructed from it.
    Harness h;
    Player player{h};
    int loads = 0;

    void SetUp() override {
        // GameConstants is static and outlives the fixture, so it is reset on both sides of a
        // test. Otherwise one test's coins and hints would show up in the next.
        GameConstants::resetForNewRun();
        // The builder runs on each load of the scene, so counting inside it counts real loads,
        // whichever button or code path asked for them.
        h.engine().addScene("Pictolink", [this](engine::Scene& s) {
            ++loads;
            scenes::buildPuzzleScene(s, world().game.puzzle);
        });
        h.engine().addScene("MainMenu", [this](engine::Scene& s) {
            ++loads;
            scenes::buildMainMenuScene(s, world().menu);
        });
        set("firstTimeHint", 1);
    }
    void TearDown() override { GameConstants::resetForNewRun(); }
    void set(const char* key, int value) { h.store().setInt(key, value); }
    int stored(const char* key, int def = 0) { return h.store().getInt(key, def); }

    // Starts level n from the save. Keys a test needs must be set before this call. The load made
    // here is wiped from the counter, so loads afterwards holds only what the test's own taps
    // caused.
    void level(int n) {
        set("levelNo", n);
        h.load("Pictolink");
        h.advance(1.5);
        loads = 0;
    }
    void menu() {
        h.load("MainMenu");
        h.advance(0.6);
        loads = 0;
    }
    // Taps one button on the way to the one under test. The wait also matters for the next tap,
    // since a button that has just appeared ignores presses until it has settled.
    void open(const std::string& path) {
        ASSERT_TRUE(player.tap(path)) << path;
        h.advance(0.5); // the panel pops in
    }
    // Taps path fifty times, all in one frame or one a frame.
    void spam(const std::string& path, bool oneFrame) {
        // Checked first, because fifty taps on a button that isn't there would grant nothing twice
        // and let the test pass for the wrong reason.
        ASSERT_TRUE(player.shown(path)) << path;
        if (oneFrame) {
            player.tapBurst(path, 50);
        } else {
            // The first tap often removes the button, and tap() then returns false. Stepping by
            // hand keeps the later rounds running frame by frame, so a button that comes back
            // within the fifty rounds is tapped again.
            for (int i = 0; i < 50; ++i)
                if (!player.tap(path)) h.step(); // gone: the frame passes all the same
        }
        // Gives animations and scene loads started by the taps time to finish, so a late second
        // effect is seen by the checks that follow.
        h.advance(1);
    }
    // Each shown() result adds 0 or 1. PurchaseSheet and WinPanel are not on the list
    // expectSaneState passes, so a sheet opened from the store does not count as a second panel.
    int panelsShown(std::initializer_list<const char*> panels) {
        int n = 0;
        for (const char* p : panels) n += player.shown(std::string("Canvas/") + p);
        return n;
    }
    // Common closing check of every tap test here. It looks at the running fields as well as the
    // saved Score, and allows one open panel, since some taps rightly end on one.
    void expectSaneState() {
        EXPECT_GE(GameConstants::score, 0);
        EXPECT_GE(GameConstants::hints, 0);
        EXPECT_GE(GameConstants::autoFill, 0);
        EXPECT_GE(stored("Score"), 0);
        EXPECT_LE(panelsShown({"PausePanel", "PowerUpPanel", "NotEnoughCoinsPanel", "FailedPanel", "StorePanel",
                               "ShopPanel", "SettingsPanel", "ChallengesPanel"}),
                  1)
            << "no panel over another";
    }
};

// The parameter goes straight to spam(): true puts all fifty taps in one frame, false spreads them
// over fifty.
class SpamEach : public Spam, public ::testing::WithParamInterface<bool> {};

TEST_P(SpamEach, StoreGrantIsGivenOnce) {
    set("Score", 100);
    menu();
    open("Canvas/StoreBtn");
    open("Canvas/StorePanel/Card/Coins/Bundle0/Buy");
    spam("Canvas/PurchaseSheet/Card/Confirm", GetParam());
    // With 100 coins saved and a bundle of amount A the result must be 100 + A. A second grant
    // would give 100 + 2A.
    EXPECT_EQ(stored("Score"), 100 + world().menu.bundles[0].amount);
    EXPECT_FALSE(player.shown("Canvas/PurchaseSheet"));
    expectSaneState();
}

TEST_P(SpamEach, StoreBuyButtonOpensOneSheetAndGrantsNothing) {
    set("Score", 100);
    menu();
    open("Canvas/StoreBtn");
    // Here the repeated button only opens the sheet. Coins come from Confirm, which is not tapped,
    // so the 100 must stay untouched.
    spam("Canvas/StorePanel/Card/Coins/Bundle0/Buy", GetParam());
    EXPECT_TRUE(player.shown("Canvas/PurchaseSheet"));
    EXPECT_EQ(stored("Score"), 100);
    expectSaneState();
}

TEST_P(SpamEach, ShopUnlockIsPaidOnce) {
    // Three times the price is saved so that a second payment could be afforded. With just one
    // price in the purse, an empty balance would hide a double charge.
    const int price = world().menu.wallpapers[1].price;
    set("Score", price * 3);
    menu();
    open("Canvas/ShopBtn");
    spam("Canvas/ShopPanel/Card/Wallpapers/Wallpaper1/Locked/Unlock", GetParam());
    EXPECT_EQ(stored("wallpaper_1"), 1);
    EXPECT_EQ(stored("Score"), price * 2);
    EXPECT_EQ(GameConstants::score, price * 2);
    expectSaneState();
}

TEST_P(SpamEach, HintIsSpentOnce) {
    set("Hints", 1);
    level(2);
    // The first tap spends the only hint. Later taps meet a count of zero, where this button
    // offers the power-up panel instead, so a panel may be open at the end but the count must not
    // go to -1.
    spam("Canvas/BottomBar/Hint", GetParam());
    EXPECT_EQ(stored("Hints"), 0);
    EXPECT_EQ(GameConstants::hints, 0);
    expectSaneState();
}

TEST_P(SpamEach, AutoFillIsSpentOnceAndFillsOneRow) {
    set("autoFill", 1);
    level(3);
    spam("Canvas/BottomBar/AutoFill", GetParam());
    EXPECT_EQ(stored("autoFill"), 0);
    // One auto-fill links one row, so a second line on the board would mean a second fill even if
    // the stored count looked right.
    EXPECT_EQ(Manager::instance->lines.size(), 1u);
    expectSaneState();
}

TEST_P(SpamEach, PowerUpIsBoughtOnce) {
    set("Hints", 0);
    set("Score", 500);
    // With no hints left, the hint button opens the power-up panel instead of spending.
    level(2);
    open("Canvas/BottomBar/Hint");
    ASSERT_TRUE(player.shown("Canvas/PowerUpPanel"));
    spam("Canvas/PowerUpPanel/Card/Buy", GetParam());
    // One purchase costs 200, so 500 becomes 300. A second one could be paid for and would leave
    // 100 coins and two hints.
    EXPECT_EQ(stored("Score"), 300);
    EXPECT_EQ(stored("Hints"), 1);
    expectSaneState();
}

TEST_P(SpamEach, CoinGiftOfTheEmptyPurseIsGivenOnce) {
    set("Hints", 0);
    set("Score", 50);
    level(2);
    open("Canvas/BottomBar/Hint");
    // 50 coins don't cover the price of 200, so Buy leads to the panel with the gift.
    open("Canvas/PowerUpPanel/Card/Buy");
    ASSERT_TRUE(player.shown("Canvas/NotEnoughCoinsPanel"));
    spam("Canvas/NotEnoughCoinsPanel/Card/Gift", GetParam());
    // The gift is 200: 50 + 200 = 250, where two gifts would give 450.
    EXPECT_EQ(stored("Score"), 250);
    expectSaneState();
}

TEST_P(SpamEach, NextLoadsTheNextLevelOnceAndPaysOnce) {
    level(2);
    ASSERT_TRUE(player.solveBoard());
    // The win itself stores the next level, before Next is touched. That is why the stored level
    // must still be 3 after the fifty taps: a tap that advanced it again would make it 4.
    ASSERT_EQ(stored("levelNo"), 3) << "won";
    h.advance(16); // the next button shows 7 s after the count-up
    ASSERT_TRUE(player.shown("Canvas/WinPanel")) << "win panel";
    spam("Canvas/WinPanel/Card/Next", GetParam());
    // Only a lower bound on loads. That the game moved on by one level is shown by the stored and
    // the running level both being 3.
    EXPECT_GE(loads, 1);
    EXPECT_EQ(stored("levelNo"), 3);
    // The save began without coins, so 100 is the pay for one win.
    EXPECT_EQ(stored("Score"), 100);
    ASSERT_TRUE(Manager::instance);
    EXPECT_EQ(Manager::instance->currentLevel, 3);
    expectSaneState();
}

TEST_P(SpamEach, RestartReplaysTheSameLevel) {
    level(3);
    ASSERT_TRUE(player.failBoard());
    ASSERT_TRUE(player.shown("Canvas/FailedPanel"));
    // Lets Restart settle. A burst lands in a single frame, and in the button's first moment all
    // fifty taps would be ignored together.
    h.advance(0.5);
    spam("Canvas/FailedPanel/Card/Restart", GetParam());
    EXPECT_EQ(stored("levelNo"), 3);
    EXPECT_EQ(stored("Score"), 0);
    EXPECT_EQ(Manager::instance->currentLevel, 3);
    expectSaneState();
}

TEST_P(SpamEach, HomeFromThePausePanelGoesHomeOnce) {
    set("Score", 70);
    level(2);
    open("Canvas/TopBar/Pause");
    spam("Canvas/PausePanel/Card/Home", GetParam());
    EXPECT_EQ(h.engine().activeSceneName(), "MainMenu");
    EXPECT_EQ(stored("Score"), 70);
    EXPECT_EQ(stored("levelNo"), 2);
    expectSaneState();
}

TEST_P(SpamEach, PlayLoadsThePuzzleOnce) {
    menu();
    spam("Canvas/Play", GetParam());
    // Extra time for a second load that was queued behind the first to show up in the count.
    h.advance(2);
    EXPECT_EQ(h.engine().activeSceneName(), "Pictolink");
    EXPECT_EQ(loads, 1) << "one load, however many taps";
    expectSaneState();
}

INSTANTIATE_TEST_SUITE_P(FiftyTaps, SpamEach, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("InOneFrame") : std::string("OnePerFrame");
                         });

} // namespace

namespace {

// A finger tapping every frame at one spot while a button appears there, on a
// new panel or on the win panel: the button takes no press in its first moment
// (engine::Button::kSettleSeconds), and takes the next one after it.
class SettlingButtons : public Spam {
protected:
    static engine::InputEvent at(engine::InputEvent::Type type, engine::Vec2 p) {
        engine::InputEvent e;
        e.type = type;
        e.position = p;
        return e;
    }
    // Taps every frame at `spot` for `seconds`; `appear` runs once, a third of a
    // second in. Returns the seconds from then to the first frame `pressed` holds (-1: never).
    double tapThrough(engine::Vec2 spot, const std::function<void()>& appear, const std::function<bool()>& pressed,
                      double seconds = 2) {
        double appeared = -1;
        // The finger is already tapping when the button appears, so the first presses land in its
        // settling time. The clock is read after the step, so a press accepted at once would be
        // reported as about one frame, not zero.
        for (double t = 0; t < seconds; t += Harness::kStep) {
            if (appeared < 0 && t >= 0.33) {
                appear();
                appeared = h.now();
            }
            // Move, down and up go into one step, which makes a whole tap in each frame.
            h.step({at(engine::InputEvent::Type::PointerMove, spot), at(engine::InputEvent::Type::PointerDown, spot),
                    at(engine::InputEvent::Type::PointerUp, spot)});
            if (appeared >= 0 && pressed()) return h.now() - appeared;
        }
        // Also the result when seconds is too short for appear to have run.
        return -1;
    }
};

TEST_F(SettlingButtons, NextAppearingUnderATappingFingerWaitsItsMomentAndSpendsNothingOnTheNextLevel) {
    set("autoFill", 3);
    level(2);
    ASSERT_TRUE(player.solveBoard());
    GameObject* next = h.find("Canvas/WinPanel/Card/Next");
    h.advance(1.5); // the win panel is open; NEXT comes by its trigger
    // The position is taken while NEXT may still be hidden, so the finger is on the spot before
    // the button arrives.
    const engine::Vec2 spot = Harness::screenPoint(next);
    double shown = -1, loaded = -1;
    for (double t = 0; t < 20 && loaded < 0; t += Harness::kStep) {
        h.step({at(engine::InputEvent::Type::PointerDown, spot), at(engine::InputEvent::Type::PointerUp, spot)});
        // Once shown is set, next is not read again. This matters because the accepted press loads
        // a new scene and the old button goes with it.
        if (shown < 0 && next && next->activeInHierarchy()) shown = h.now();
        if (loads > 0) loaded = h.now();
    }
    ASSERT_GT(shown, 0);
    ASSERT_GT(loaded, 0) << "NEXT works once it has settled";
    // One frame of slack, since both times are read at the end of a frame and not at the moment of
    // the event.
    EXPECT_GE(loaded - shown, engine::Button::kSettleSeconds - Harness::kStep);
    // The same finger goes on over the new level's buttons: nothing is spent at once.
    for (double t = 0; t < engine::Button::kSettleSeconds - 2 * Harness::kStep; t += Harness::kStep)
        h.step({at(engine::InputEvent::Type::PointerDown, spot), at(engine::InputEvent::Type::PointerUp, spot)});
    // The loop above stops two frames short of the settling time, so no button of the new level
    // may have taken a tap yet.
    EXPECT_EQ(stored("autoFill"), 3);
    EXPECT_EQ(stored("levelNo"), 3);
}

// One button on one panel: before prepares the save ahead of the level load, open makes the game
// show the panel, and pressed recognises that the button has acted by its effect.
struct PanelCase {
    const char* name;
    const char* button; // under Canvas/
    std::function<void(Spam&)> before;
    std::function<void()> open;
    std::function<bool(Spam&)> pressed;
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class PanelButtons : public SettlingButtons, public ::testing::WithParamInterface<PanelCase> {
public:
    static std::vector<PanelCase> cases() {
        // A function and not a pointer, because the cases are built when the tests are registered,
        // before any level and its Manager exist. It is looked up when open runs.
        auto m = [] { return Manager::instance.get(); };
        // Starting balances make each effect plain: 200 coins is exactly one price, so 0 means
        // bought, and an empty purse at 200 means the gift came. The pause case watches loads,
        // which level() has set back to zero.
        return {
            {"BuyOnThePowerUpPanel", "PowerUpPanel/Card/Buy", [](Spam& t) { t.set("Score", 200); },
             [m] { m()->AutoConnect(); }, [](Spam& t) { return t.stored("Score") == 0; }},
            {"FreeGiftOnTheNoCoinsPanel", "NotEnoughCoinsPanel/Card/Gift", [](Spam&) {},
             [m] { m()->notEnoughCoinsPanel->setActive(true); }, [](Spam& t) { return t.stored("Score") == 200; }},
            {"HomeOnThePausePanel", "PausePanel/Card/Home", [](Spam&) {}, [m] { m()->pause(); },
             [](Spam& t) { return t.loads > 0; }},
        };
    }
};

TEST_P(PanelButtons, WaitTheirMomentUnderATappingFinger) {
    const PanelCase& c = GetParam();
    // Must come before level(), as the level starts from the save. Zero auto-fills then make
    // AutoConnect in the first case open the power-up panel instead of filling a row.
    c.before(*this);
    set("autoFill", 0);
    level(2);
    GameObject* button = h.find(std::string("Canvas/") + c.button);
    ASSERT_NE(button, nullptr);
    // Where the button will be once its panel has popped in.
    GameObject* panel = button->parent()->parent();
    // Each path has the form panel, card, button, so two parents up is the panel. It is opened
    // only to measure where the button comes to rest, then hidden again so that its later
    // appearance is a fresh one.
    panel->setActive(true);
    h.advance(0.6);
    const engine::Vec2 spot = Harness::screenPoint(button);
    panel->setActive(false);
    h.advance(0.5);
    const double after = tapThrough(spot, c.open, [&] { return c.pressed(*this); });
    ASSERT_GE(after, 0) << "the button works once it has settled";
    EXPECT_GE(after, engine::Button::kSettleSeconds - Harness::kStep);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelButtons, ::testing::ValuesIn(PanelButtons::cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
