// Ads and rewards played through the real puzzle scene on the scripted
// network: interstitials at level ends and on pause, the reward buttons of
// every panel, the rewarded-interstitial countdown, and rewards paid exactly
// once whatever the network sends.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ads/AdsManager.h"
#include "connect/ItemHandler.h"
#include "level/PrimaryRewardedVideo.h"
#include "level/rewardedInterHandler.h"
#include "scenes/BuildList.h"
#include "tests/game/PuzzleFixture.h"
#include "tests/support/AdsTestKit.h"

using engine::AdFormat;
using engine::GameObject;
using testing_support::AdsTestKit;
using testing_support::PuzzleFixture;
using testing_support::ScriptedAdNetwork;

namespace {

// The kit is a member, so it is built after the base fixture and torn down before it. `net` is a
// reference into `kit` and has to stay declared after it.
class AdsPlayTest : public PuzzleFixture {
protected:
    AdsTestKit kit;
    ScriptedAdNetwork& net = kit.net;

    // Level 2 (three rows), with every ad loaded.
    void play(int level = 2) {
        // The level number is stored before startLevel so that the scene opens on it. The ASSERT
        // below returns only from this helper; a test that calls play() directly carries on after
        // a failure, though it is still marked failed.
        h.store().setInt("levelNo", level);
        startLevel();
        h.advance(4.6);
        ASSERT_TRUE(AdsManager::Instance && AdsManager::Instance->InterstitialAvailable3);
    }
    // Finishes the board with one swap, because a level is judged failed here only after each left
    // item has been connected. Example with right items A, B, C: the loop keeps the last name that
    // differs from A, so A goes to C, B to its own partner, and C, finding its partner taken, gets
    // the A that was left over. It needs at least two different names on the right.
    void failLevel() {
        auto left = items("Left");
        GameObject* wrong = nullptr;
        for (GameObject* r : items("Right"))
            if (r->name != left[0]->name) wrong = r;
        connect(left[0], wrong);
        for (size_t i = 1; i < left.size(); ++i) {
            GameObject* partner = item("Right", left[i]->name);
            if (partner->getComponent<ItemHandler>()->matchedItem) partner = item("Right", left[0]->name);
            connect(left[i], partner);
        }
        ASSERT_TRUE(manager().failed());
    }
    GameObject* find(const std::string& path) { return h.find("Canvas/" + path); }
    // Watches the latest show to its reward and closes it.
    void watch() {
        // The step before the reward gives the show asked for by the preceding tap a frame to
        // start. The reward goes out before the close, the order of a video watched to its end,
        // and the last step lets the game act on both before the caller checks anything.
        h.step();
        net.reward();
        net.close();
        h.step();
    }
    // An unset text reads as an empty string, so a missing label fails the comparison instead of
    // crashing the test run.
    std::string text(const engine::Ref<engine::Text>& t) { return t ? t->text : ""; }
};

TEST_F(AdsPlayTest, AFailedLevelShowsAnInterstitialOverTheFailedPanel) {
    play();
    failLevel();
    h.step();
    ASSERT_EQ(net.showCount(AdFormat::Interstitial), 1);
    EXPECT_TRUE(h.engine().covered());
    EXPECT_TRUE(find("FailedPanel")->activeSelf());
    net.close();
    h.step();
    EXPECT_FALSE(h.engine().covered());
}

TEST_F(AdsPlayTest, TheLevelEndInterstitialComesWhenItsCounterIsDueAfterTheCountUp) {
    play();
    GameConstants::interAdCounter = 3; // as after the run's first finished level
    solve();                           // the second: the counter reaches 4
    h.advance(9);
    EXPECT_EQ(net.showCount(AdFormat::Interstitial), 0) << "not before the double-reward button";
    // The two checks bracket the moment: nothing 9 seconds after solving, one interstitial by 12.
    // The show also puts the counter back from 4 to 0, so the next one has to be counted up to
    // again.
    h.advance(3);
    EXPECT_EQ(net.showCount(AdFormat::Interstitial), 1);
    EXPECT_EQ(GameConstants::interAdCounter, 0);
}

TEST_F(AdsPlayTest, ThePauseButtonAsksForAnInterstitial) {
    play();
    h.tap(find("TopBar/Pause"));
    h.step();
    EXPECT_EQ(net.showCount(AdFormat::Interstitial), 1);
    EXPECT_TRUE(find("PausePanel")->activeSelf());
}

TEST_F(AdsPlayTest, A1024MBDevicePlaysWithNoAdsAtAll) {
    kit.device.mb = 1024;
    // play() cannot be used here: it asserts that an interstitial is available, which must not
    // happen on this device. The memory size is set before the scene starts, so nothing gets a
    // chance to load first.
    h.store().setInt("levelNo", 2);
    startLevel();
    h.advance(5);
    h.tap(find("TopBar/Pause"));
    h.click("Canvas/PausePanel/Card/Resume");
    failLevel();
    h.advance(2);
    // Nor the bonus offer, whose ad would never come.
    h.load("Pictolink");
    h.advance(1.5);
    // The same counter value opens the countdown panel in the tests further down, right after
    // solve(). Here the panel has to stay shut and the win panel has to open by itself within 1.1
    // seconds.
    GameConstants::rewardedInterAdCounter = 3;
    solve();
    EXPECT_FALSE(find("RewardedInterAdPanel")->activeSelf());
    h.advance(1.1);
    EXPECT_TRUE(find("WinPanel")->activeSelf());
    // An empty load log is the stronger claim: no ad was even requested, so none can be waiting to
    // appear later.
    EXPECT_TRUE(net.loadLog().empty());
    EXPECT_TRUE(net.shows().empty());
    EXPECT_TRUE(net.banners().empty());
}

TEST_F(AdsPlayTest, TheBannerNeverCoversAButton) {
    play();
    ASSERT_EQ(net.banners().size(), 1u);
    ASSERT_TRUE(net.banners()[0].visible());
    // The house banner's strip: 320 x 50 points, three canvas units each, on the bottom edge.
    const float scale = h.engine().canvasScale();
    // In canvas units the strip is 320 x 3 = 960 wide and 50 x 3 = 150 high, centred on a canvas
    // 1080 wide, so it runs from x = 60 to x = 1020. The scale turns that into the units
    // worldBounds() uses.
    const engine::Rect strip{(1080 - 960) * 0.5f * scale, 0, 960 * scale, 150 * scale};
    for (const char* panel : {"WinPanel", "FailedPanel", "PausePanel", "PowerUpPanel", "NotEnoughCoinsPanel",
                              "RewardedInterAdPanel", "GiftPanelCoins"}) {
        // Panels are switched on directly, without playing up to each one. The 0.6 seconds pass
        // before anything is measured, so the check sees the layout after opening and not its
        // first frame.
        find(panel)->setActive(true);
        h.advance(0.6);
        std::vector<GameObject*> buttons;
        // Collects the buttons on screen, depth first. An inactive object ends its branch, which
        // keeps the buttons of closed panels out. The type is std::function because the lambda
        // calls itself by name.
        std::function<void(GameObject*)> walk = [&](GameObject* g) {
            if (!g->activeInHierarchy()) return;
            if (g->getComponent<engine::Button>()) buttons.push_back(g);
            for (auto& c : g->children()) walk(c.get());
        };
        walk(h.find("Canvas"));
        for (GameObject* b : buttons)
            EXPECT_FALSE(b->worldBounds().overlaps(strip)) << panel << ": " << b->name << " under the banner";
        find(panel)->setActive(false);
    }
}

TEST_F(AdsPlayTest, DoubleRewardClosedEarlyPaysNothingAndIsSpentAnyway) {
    play();
    solve();
    h.advance(15);
    GameObject* dbl = find("WinPanel/Card/DoubleReward");
    h.tap(dbl);
    h.step();
    net.close();
    h.step();
    // The 100 is the level's own pay, already stored before the tap; closing without a reward adds
    // nothing to it.
    EXPECT_EQ(stored("Score"), 100);
    // The second tap must not start another show. The count stays at 1, so the press itself uses
    // up the button, not the reward.
    h.tap(dbl);
    h.step();
    EXPECT_EQ(net.showCount(AdFormat::Rewarded), 1);
}

TEST_F(AdsPlayTest, AVideoClosedEarlyLeavesEveryVideoButtonWorkingOrSayingWhy) {
    // Nothing fills at first: the button says so and grants nothing.
    net.setDefault(AdFormat::Rewarded, ScriptedAdNetwork::noFill());
    // The defaults change before play(), so the very first loads already come back empty.
    // Interstitials keep filling, which the assertion in play() depends on.
    net.setDefault(AdFormat::RewardedInterstitial, ScriptedAdNetwork::noFill());
    play();
    GameObject* video = find("NotEnoughCoinsPanel/Card/Video");
    find("NotEnoughCoinsPanel")->setActive(true);
    h.advance(0.5);
    h.tap(video);
    h.step();
    EXPECT_TRUE(net.shows().empty());
    GameObject* toast = find("Toast/Strip");
    ASSERT_TRUE(toast && toast->activeInHierarchy());
    EXPECT_EQ(toast->findChild("Message")->getComponent<engine::Text>()->text,
              "No video right now. Try again in a moment.");
    EXPECT_EQ(stored("Score"), 0);
    h.advance(3);
    EXPECT_FALSE(toast->activeInHierarchy()) << "the line goes by itself";

    // Once a video has loaded the same button plays it; closed early, it pays nothing ...
    net.setDefault(AdFormat::Rewarded, ScriptedAdNetwork::fills());
    // Nothing is tapped while waiting: the next load attempt has to come from the manager itself.
    // Polling for readiness avoids tying the test to the exact retry delay.
    advanceUntil([] { return AdsManager::Instance->rewardedAdReady(); }, 20);
    h.tap(video);
    h.step();
    ASSERT_EQ(net.showCount(AdFormat::Rewarded), 1);
    net.close();
    h.step();
    EXPECT_EQ(stored("Score"), 0);
    // ... and a second later the next one is there, on this panel and on the next level's.
    h.advance(1.2);
    h.tap(video);
    watch();
    EXPECT_EQ(net.showCount(AdFormat::Rewarded), 2);
    EXPECT_EQ(stored("Score"), 500);
    // The score survives the reload, so the video on the new scene's panel brings 500 + 500 =
    // 1000.
    h.load("Pictolink");
    h.advance(1.5);
    find("NotEnoughCoinsPanel")->setActive(true);
    h.advance(2.5);
    h.tap(find("NotEnoughCoinsPanel/Card/Video"));
    watch();
    EXPECT_EQ(stored("Score"), 1000);
}

TEST_F(AdsPlayTest, CountdownRunOutShowsTheRewardedInterstitialThenTheWinPanelPaysDouble) {
    play();
    GameConstants::rewardedInterAdCounter = 3;
    solve();
    GameObject* panel = find("RewardedInterAdPanel");
    ASSERT_TRUE(panel->activeSelf());
    EXPECT_EQ(text(panel->getComponent<rewardedInterHandler>()->counterText), "AD STARTING IN 5...");
    // The countdown lasts 5 seconds: at 4.9 nothing has been shown or reported, and at 5.1 the ad
    // is up, the panel is closed and the counter is back at 0.
    h.advance(4.9);
    EXPECT_TRUE(net.shows().empty());
    EXPECT_FALSE(hasEvent(" Level 2 Complete"));
    h.advance(0.2);
    ASSERT_EQ(net.showCount(AdFormat::RewardedInterstitial), 1);
    EXPECT_TRUE(hasEvent(" Level 2 Complete")) << "the win panel sequence starts at once";
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(GameConstants::rewardedInterAdCounter, 0);
    watch();
    EXPECT_TRUE(manager().rewardedInterCalled);
    h.advance(15);
    EXPECT_EQ(stored("Score"), 200) << "kind 6 raised the level's pay";
    // Kind 2 after kind 6: 200 more, shown as 400.
    h.tap(find("WinPanel/Card/DoubleReward"));
    watch();
    // The second reward matches pay that was already doubled: 100 became 200 through the countdown
    // ad, and the button adds another 200. The panel's label has to agree with the stored score.
    EXPECT_EQ(stored("Score"), 400);
    EXPECT_EQ(text(manager().winPanelScore), "400");
}

TEST_F(AdsPlayTest, DecliningTheCountdownAsksForAnInterstitialAndOpensTheWinPanel) {
    play();
    GameConstants::rewardedInterAdCounter = 3;
    solve();
    h.advance(2.1);
    auto* handler = find("RewardedInterAdPanel")->getComponent<rewardedInterHandler>();
    // The text is copied before the click, to be compared once more time has passed.
    const std::string stoppedAt = text(handler->counterText);
    h.click("Canvas/RewardedInterAdPanel/Card/No");
    EXPECT_EQ(GameConstants::rewardedInterAdCounter, 0);
    h.step();
    ASSERT_EQ(net.showCount(AdFormat::Interstitial), 1);
    net.close();
    // The win panel is still closed 0.9 seconds after the interstitial closes and open at 1.1, so
    // declining leaves a pause of about one second.
    h.advance(0.9);
    EXPECT_FALSE(find("WinPanel")->activeSelf());
    h.advance(0.2);
    EXPECT_TRUE(find("WinPanel")->activeSelf());
    EXPECT_EQ(text(handler->counterText), stoppedAt) << "the countdown stops where it was";
    // Only about 3.2 seconds have passed since the panel opened, less than the full 5, so a count
    // of zero could not prove by itself that the countdown stopped. The unchanged text above does
    // that.
    EXPECT_EQ(net.showCount(AdFormat::RewardedInterstitial), 0);
}

// Every reward button of the level's panels, as a player reaches it: one
// rewarded video, watched to the end, pays the button's own reward.
class RewardButtons;
// RewardButtons is only declared at this point, which is enough for a reference parameter. The
// lambdas that use its members are written inside cases(), after the class is complete.
struct RewardButtonCase {
    const char* name;
    std::function<void(RewardButtons&)> reach; // opens the button's panel
    const char* button;                        // under Canvas/
    std::function<void(RewardButtons&)> paid;  // what the watched video granted
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages. Without it the struct would be printed as raw bytes.
void PrintTo(const RewardButtonCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes through WithParamInterface because AdsPlayTest already is a test fixture;
// TestWithParam would bring in a second Test base.
class RewardButtons : public AdsPlayTest, public ::testing::WithParamInterface<RewardButtonCase> {
public:
    // Public and static so that the instantiation can call it with no fixture object. Being a
    // member also gives the lambdas inside access to protected helpers such as play(), net and
    // before.
    static std::vector<RewardButtonCase> cases();

protected:
    int before = 0; // what reach saw, for paid to compare with
};

std::vector<RewardButtonCase> RewardButtons::cases() {
    return {
        {"DoubleRewardOnTheWinPanelDoublesTheCoinsAndIsSpent",
         [](RewardButtons& t) {
             t.play();
             t.solve();
             t.h.advance(15);
             ASSERT_EQ(t.stored("Score"), 100);
         },
         "WinPanel/Card/DoubleReward",
         [](RewardButtons& t) {
             EXPECT_EQ(t.stored("Score"), 200);
             EXPECT_EQ(t.text(t.manager().winPanelScore), "200");
             GameObject* dbl = t.find("WinPanel/Card/DoubleReward");
             EXPECT_FALSE(dbl->getComponent<engine::Image>()->enabled()) << "the button is spent";
             // Hiding the image is not enough: a raycast at the button's own position must hit
             // something else, or a press could still reach it.
             EXPECT_NE(t.h.engine().raycast(t.h.screenPoint(dbl)), dbl);
         }},
        {"PowerUpVideoOnTheHintPanelAddsOneHintAndClosesThePanel",
         [](RewardButtons& t) {
             // With no hints in stock, tapping Hint opens the panel that offers the video, which
             // is the only way this case gets to its button.
             t.h.store().setInt("Hints", 0);
             t.h.store().setInt("firstTimeHint", 1); // no free hint running over the board
             t.play();
             // The same default of 1 is used here and in the check afterwards, so a key that was
             // never stored compares equal. The reward may change Hints and nothing else.
             t.before = t.stored("autoFill", 1);
             t.h.tap(t.find("BottomBar/Hint"));
             ASSERT_TRUE(t.find("PowerUpPanel")->activeSelf());
             t.h.advance(0.5);
         },
         "PowerUpPanel/Card/Video",
         [](RewardButtons& t) {
             EXPECT_EQ(t.stored("Hints"), 1);
             EXPECT_EQ(t.stored("autoFill", 1), t.before);
             EXPECT_FALSE(t.find("PowerUpPanel")->activeSelf());
             EXPECT_FALSE(t.manager().hintClicked);
         }},
        {"SkipLevelVideoOnTheFailedPanelMovesToTheNextLevel",
         [](RewardButtons& t) {
             t.play();
             t.failLevel();
             t.h.step();
             // Failing the level puts an interstitial over the panel. It has to be closed first,
             // or the tap would land while the game is covered.
             t.net.close();
             t.h.advance(2);
         },
         "FailedPanel/Card/SkipLevel",
         [](RewardButtons& t) {
             t.h.advance(1.5);
             // The stored number shows that the skip was saved (2 + 1 = 3); the manager's own
             // number shows that the running scene picked it up.
             EXPECT_EQ(t.stored("levelNo"), 3);
             EXPECT_EQ(t.manager().currentLevel, 3) << "the scene reloaded at the next level";
         }},
        {"NoCoinsVideoPays500BesideTheUnchangedFreeGift",
         [](RewardButtons& t) {
             t.play();
             t.find("NotEnoughCoinsPanel")->setActive(true);
             t.h.advance(0.5);
         },
         "NotEnoughCoinsPanel/Card/Video",
         [](RewardButtons& t) {
             EXPECT_EQ(t.stored("Score"), 500);
             t.h.click("Canvas/NotEnoughCoinsPanel/Card/Gift");
             EXPECT_EQ(t.stored("Score"), 700) << "the free gift still pays its 200";
         }},
    };
}

TEST_P(RewardButtons, PayTheirOwnRewardForOneWatchedVideo) {
    const RewardButtonCase& c = GetParam();
    // A fatal assertion inside the lambda ends only the lambda. This wrapper notices it and stops
    // the test before it taps a button that was never reached.
    ASSERT_NO_FATAL_FAILURE(c.reach(*this));
    GameObject* button = find(c.button);
    ASSERT_TRUE(button && button->activeInHierarchy()) << c.button;
    // Counted after reach, so that only a show started by the tap below makes the difference of
    // one.
    const int shown = net.showCount(AdFormat::Rewarded);
    h.tap(button);
    watch();
    EXPECT_EQ(net.showCount(AdFormat::Rewarded), shown + 1) << "one rewarded video";
    c.paid(*this);
}

// The case names become part of the test names, so they must be unique and may hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Panels, RewardButtons, ::testing::ValuesIn(RewardButtons::cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The menus too: with every panel open in turn, no button lies under the banner.
TEST(AdsMenuLayoutTest, TheBannerNeverCoversAMenuButton) {
    testing_support::Harness h;
    AdsTestKit kit;
    // GameConstants outlives a single test, so it is reset before the menu is built and again at
    // the end, leaving no counters behind for the next test.
    GameConstants::resetForNewRun();
    std::string error;
    scenes::registerScenes(h.engine(), testing_support::shippedData());
    h.load("MainMenu");
    h.advance(5);
    ASSERT_EQ(kit.net.banners().size(), 1u);
    ASSERT_TRUE(kit.net.banners()[0].visible());
    const float scale = h.engine().canvasScale();
    const engine::Rect strip{(1080 - 960) * 0.5f * scale, 0, 960 * scale, 150 * scale};
    // The empty name stands for the bare menu: no panel is opened, p stays null, and each active
    // button is checked.
    for (const char* panel : {"", "PurchaseSheet", "StorePanel", "ShopPanel", "SettingsPanel", "ChallengesPanel"}) {
        GameObject* p = *panel ? h.find(std::string("Canvas/") + panel) : nullptr;
        if (*panel) {
            ASSERT_NE(p, nullptr) << panel;
            p->setActive(true);
            h.advance(0.6);
        }
        std::vector<GameObject*> buttons;
        std::function<void(GameObject*)> walk = [&](GameObject* g) {
            if (!g->activeInHierarchy()) return;
            if (g->getComponent<engine::Button>()) buttons.push_back(g);
            for (auto& c : g->children()) walk(c.get());
        };
        walk(h.find("Canvas"));
        // A button covered by an open panel cannot be pressed anyway: only the panel's own count.
        for (GameObject* b : buttons) {
            bool inPanel = !p;
            // Climbs from the button through its parents until it meets the panel. With no panel
            // open, inPanel starts out true and the loop is skipped.
            for (GameObject* a = b; a && !inPanel; a = a->parent()) inPanel = a == p;
            if (!inPanel) continue;
            EXPECT_FALSE(b->worldBounds().overlaps(strip)) << panel << ": " << b->name << " under the banner";
        }
        if (p) p->setActive(false);
    }
    GameConstants::resetForNewRun();
}

// ---------------------------------------------------------------- exactly once

TEST_F(AdsPlayTest, ASecondRewardEventForOneShowGrantsNothingAndIsLogged) {
    play();
    find("NotEnoughCoinsPanel")->setActive(true);
    h.advance(0.5);
    h.tap(find("NotEnoughCoinsPanel/Card/Video"));
    h.step();
    net.reward();
    net.reward();
    net.close();
    h.step();
    EXPECT_EQ(stored("Score"), 500);
    // The score stays at 500, not 1000, and the refused event leaves exactly one line in the log.
    EXPECT_EQ(kit.logged("a second rewarded video reward for one show; nothing granted"), 1);
}

TEST_F(AdsPlayTest, ARewardAfterItsSceneIsGoneGrantsNothingAndIsLogged) {
    play();
    find("NotEnoughCoinsPanel")->setActive(true);
    h.advance(0.5);
    h.tap(find("NotEnoughCoinsPanel/Card/Video"));
    h.step();
    // The show is kept because the reward is sent to it by hand later, when it is closed and the
    // scene with its button has been left for the menu.
    auto show = net.lastShow();
    net.close();
    h.step();
    manager().onHomeClick();
    h.step();
    ASSERT_EQ(h.engine().activeSceneName(), "MainMenu");
    net.earnReward(show, {"coins", 1});
    h.step();
    EXPECT_EQ(stored("Score"), 0);
    EXPECT_EQ(kit.logged("reward came after its button's scene was closed; nothing granted"), 1);
}

TEST_F(AdsPlayTest, ALateRewardWhileTheSceneLivesIsGrantedOnce) {
    play();
    solve();
    h.advance(15);
    h.tap(find("WinPanel/Card/DoubleReward"));
    h.step();
    auto show = net.lastShow();
    net.close();
    h.advance(3);
    // The amount of 1 named by the network is not what gets paid: the button doubles the level's
    // 100 to 200. Without the once-only rule the second event would take it to 300.
    net.earnReward(show, {"coins", 1});
    net.earnReward(show, {"coins", 1});
    h.step();
    EXPECT_EQ(stored("Score"), 200);
}

TEST_F(AdsPlayTest, FiftyPressesInOneFrameGrantAtMostOneReward) {
    struct Case {
        const char* button;
        bool win;
        int score;
    };
    for (const Case& c :
         {Case{"WinPanel/Card/DoubleReward", true, 200}, Case{"NotEnoughCoinsPanel/Card/Video", false, 500}}) {
        SCOPED_TRACE(c.button);
        h.store().setInt("Score", 0);
        // Both rounds share one fixture, so score and counters are cleared each time. The
        // network's list of shows keeps growing, which is why its size is taken at the start of
        // the round.
        GameConstants::resetForNewRun();
        const size_t showsBefore = net.shows().size();
        play();
        if (c.win) {
            solve();
            h.advance(15);
        } else {
            find("NotEnoughCoinsPanel")->setActive(true);
            h.advance(0.5);
        }
        const int before = stored("Score");
        const engine::Vec2 at = h.screenPoint(find(c.button));
        std::vector<engine::InputEvent> presses;
        for (int i = 0; i < 50; ++i) {
            // Fifty full presses, 100 events in all, go into a single step, so the game has no
            // frame in between to disable the button.
            presses.push_back({engine::InputEvent::Type::PointerDown, at});
            presses.push_back({engine::InputEvent::Type::PointerUp, at});
        }
        h.step(presses);
        watch();
        net.reward(); // and whatever else the network sends
        h.step();
        // This total covers all ad formats, so a stray interstitial during the round would fail it
        // as well.
        EXPECT_EQ(net.shows().size(), showsBefore + 1);
        // The table holds final scores, and `before` is read after the win has paid its 100. The
        // expected gain is therefore 200 - 100 = 100 for the win panel and 500 - 0 = 500 for the
        // other button.
        EXPECT_EQ(stored("Score") - before, c.score - (c.win ? 100 : 0));
    }
}

TEST_F(AdsPlayTest, AShowThatFailsGrantsNothingAndLeavesTheGameUncovered) {
    play();
    // Armed after play() and before the tap, so the failure hits the show this button asks for. No
    // close event follows, so the game must uncover itself without one.
    net.failNextShow(AdFormat::Rewarded);
    find("NotEnoughCoinsPanel")->setActive(true);
    h.advance(0.5);
    h.tap(find("NotEnoughCoinsPanel/Card/Video"));
    h.advance(0.5);
    EXPECT_TRUE(net.shows().empty());
    EXPECT_FALSE(h.engine().covered());
    EXPECT_EQ(stored("Score"), 0);
    EXPECT_EQ(kit.logged("rewarded video failed to show"), 1);
}

// Rewards that need the level controller grant nothing without one (they may
// arrive in another scene) and say so; the others are paid anywhere.
struct KindCase {
    // The number given to setIndex, followed by what is expected in the store and whether the
    // refusal is logged.
    int kind;
    int score, levelPoints;
    bool logged;
};

class RewardKindsOutsideThePuzzle : public ::testing::TestWithParam<KindCase> {};

TEST_P(RewardKindsOutsideThePuzzle, PayOnlyWhatNeedsNoLevelController) {
    testing_support::Harness h;
    AdsTestKit kit;
    GameConstants::resetForNewRun();
    PrimaryRewardedVideo* reward = nullptr;
    // The lambda fills in `reward` when the scene is built, so the pointer may be used only after
    // load(). The scene owns the component; the test just borrows it.
    h.engine().addScene("Menu", [&](engine::Scene& s) {
        reward = s.createObject("Button")->addComponent<PrimaryRewardedVideo>();
        reward->setIndex(GetParam().kind);
    });
    h.load("Menu");
    // Called directly, with no ad shown, so that only the paying step is under test.
    reward->RewardAfterAd();
    EXPECT_EQ(h.store().getInt("Score", 0), GetParam().score);
    EXPECT_EQ(h.store().getInt("LevelPoints", 0), GetParam().levelPoints);
    // Compares two booleans: the line must appear exactly once for kinds that are refused and must
    // not do so for the others.
    EXPECT_EQ(kit.logged("reward without a level controller; nothing granted") == 1, GetParam().logged);
    GameConstants::resetForNewRun();
}

// Kinds 0 and 3 pay without a controller, 1000 level points and 500 score. Kinds 1, 2, 4 and 6 are
// refused with a log line, while 5 and 7 pay nothing into either value and log no refusal.
INSTANTIATE_TEST_SUITE_P(Kinds, RewardKindsOutsideThePuzzle,
                         ::testing::Values(KindCase{0, 0, 1000, false}, KindCase{1, 0, 0, true},
                                           KindCase{2, 0, 0, true}, KindCase{3, 500, 0, false}, KindCase{4, 0, 0, true},
                                           KindCase{5, 0, 0, false}, KindCase{6, 0, 0, true}, KindCase{7, 0, 0, false}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

} // namespace
