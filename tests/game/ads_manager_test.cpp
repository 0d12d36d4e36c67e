// The ad manager on the scripted network: its start-up timeline, the three
// interstitial units, the banner with its fallback, the rewarded formats, and
// the alternative ad manager.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "ads/AdsManager.h"
#include "ads/AdsManager_new.h"
#include "ads/RewardedAdDispatcher.h"
#include "loaders/AdsContent.h"
#include "scenes/AdsObjects.h"
#include "tests/support/AdsTestKit.h"
#include "tests/support/Harness.h"

using engine::AdFormat;
using testing_support::AdsTestKit;
using testing_support::Harness;
using testing_support::ScriptedAdNetwork;

namespace {

// Counts what it is paid.
struct CountingDispatcher : RewardedAdDispatcher {
    // Starts at zero with each built scene and grows by one per payout, so a test can see a
    // missing reward as well as a double one.
    int rewards = 0;
    void RewardAfterAd() override { ++rewards; }
};

// Each unit gets its own id, so an entry in the network's load log or a show can be traced to one
// unit. The shipped file gives interstitial units 1 and 2 the same id, which would hide which of
// them was used.
content::AdsManagerSettings settings() {
    content::AdsManagerSettings s;
    s.AppId = "app";
    s.InterstitialId = "inter-1";
    s.InterstitialId2 = "inter-2";
    s.InterstitialId3 = "inter-3";
    s.bannerId = "banner-1";
    s.bannerId2 = "banner-2";
    s.RewardedAdId = "rewarded";
    s.RewardedInterAdId = "rewarded-inter";
    return s;
}

// Tests change config, and the network's script where the first requests matter, before start(),
// then move the clock with h. The members are public because the lambdas in MissCase work on the
// fixture from outside.
class AdsManagerTest : public ::testing::Test {
public:
    Harness h;
    AdsTestKit kit;
    content::AdsManagerSettings config = settings();
    // Owned by the Button object of the Ads scene and set when that scene is built. It must not be
    // used once another scene has replaced it.
    CountingDispatcher* dispatcher = nullptr;

    // Starts a scene holding the ad manager; `memory` is the device's.
    void start(int memory = 4096) {
        // Set before the load, so the manager finds this memory size from its first frame.
        kit.device.mb = memory;
        // The builder runs when the scene loads and reads config through this, so a test's changes
        // to config count if made before start().
        h.engine().addScene("Ads", [this](engine::Scene& s) {
            scenes::buildAdsManager(s, config);
            dispatcher = s.createObject("Button")->addComponent<CountingDispatcher>();
        });
        // A scene without a button, for rewards that arrive after the Ads scene was closed.
        h.engine().addScene("Other", [](engine::Scene& s) { s.createObject("Nothing"); });
        h.load("Ads");
    }
    // Valid after start(), since the instance comes from the scene built there.
    AdsManager& ads() { return *AdsManager::Instance; }
    ScriptedAdNetwork& net() { return kit.net; }
};

// Six seconds reach past the last request, at about 5.5 s, and leave time for its answer.
TEST_F(AdsManagerTest, StartUpRequestsEveryFormatOnItsTimeline) {
    start();
    h.advance(6);
    EXPECT_TRUE(ads().canCAllAds);
    EXPECT_TRUE(net().initialized());
    // Asks for exactly one load as well as the right time, so a unit requested twice fails too.
    // The tolerance of 0.05 s is three frames at 60 per second.
    auto near = [](const std::vector<double>& at, double expected) {
        return at.size() == 1 && std::abs(at[0] - expected) < 0.05;
    };
    // Seconds after the manager first ran (one frame after the load).
    const double t0 = 1.0 / 60;
    // The banner and the video go out together at 3 s. The others follow half a second or a second
    // apart, with interstitial units 1, 2 and 3 at 3.5, 4.5 and 5.5 s. The interstitial reload
    // test relies on this order.
    EXPECT_TRUE(near(net().loadTimes(AdFormat::Banner, "banner-1"), t0 + 3.0));
    EXPECT_TRUE(near(net().loadTimes(AdFormat::Rewarded), t0 + 3.0));
    EXPECT_TRUE(near(net().loadTimes(AdFormat::Interstitial, "inter-1"), t0 + 3.5));
    EXPECT_TRUE(near(net().loadTimes(AdFormat::RewardedInterstitial), t0 + 4.0));
    EXPECT_TRUE(near(net().loadTimes(AdFormat::Interstitial, "inter-2"), t0 + 4.5));
    EXPECT_TRUE(near(net().loadTimes(AdFormat::Interstitial, "inter-3"), t0 + 5.5));
    EXPECT_TRUE(ads().InterstitialAvailable1 && ads().InterstitialAvailable2 && ads().InterstitialAvailable3);
    EXPECT_TRUE(ads().bannerAdAvailable);
    EXPECT_TRUE(ads().isRewardedInterAdAvailable());
    ASSERT_EQ(net().banners().size(), 1u);
    EXPECT_EQ(net().banners()[0].position, engine::AdPosition::Bottom);
    EXPECT_TRUE(net().banners()[0].visible());
}

// A memory size in MB and whether a device of that size gets ads.
struct MemoryCase {
    int mb;
    bool ads;
};

class AdsByMemory : public AdsManagerTest, public ::testing::WithParamInterface<MemoryCase> {};

// Besides waiting out the start-up, it calls a show or load for three formats directly, so a
// barred device must refuse those as well: no initialisation, no load and no show.
TEST_P(AdsByMemory, OnlyDevicesAbove1024MBGetAds) {
    start(GetParam().mb);
    h.advance(6);
    ads().ShowInterstitial();
    ads().ShowRewardedVideo(dispatcher);
    ads().loadRewardedInterAd();
    h.advance(1);
    EXPECT_EQ(ads().canCAllAds, GetParam().ads);
    EXPECT_EQ(net().initialized(), GetParam().ads);
    EXPECT_EQ(net().loadLog().empty(), !GetParam().ads);
    EXPECT_EQ(net().shows().empty(), !GetParam().ads);
}

// The two sizes sit on either side of the limit: 1024 is refused and 1025 is accepted. The name
// generator makes a failure read as 1024MB or 1025MB.
INSTANTIATE_TEST_SUITE_P(Devices, AdsByMemory, ::testing::Values(MemoryCase{1024, false}, MemoryCase{1025, true}),
                         [](const auto& info) { return std::to_string(info.param.mb) + "MB"; });

struct UnitReload {
    int unit;     // 1 to 3: the first unit that loaded at start-up, the one shown
    double delay; // real seconds from its show to its reload
};

class InterstitialUnitReload : public AdsManagerTest, public ::testing::WithParamInterface<UnitReload> {};

// Makes one chosen unit the first with an ad, shows it, and checks when it reloads and that the
// other two stay at their start-up load.
TEST_P(InterstitialUnitReload, TheShownUnitAloneReloadsItsDelayOfRealTimeAfterTheShow) {
    const int shown = GetParam().unit;
    // Answers are used in request order. For unit 3 the script is no fill, no fill, fill, so units
    // 1 and 2 miss at start-up and the show has to pick unit 3. For unit 1 there are no misses in
    // front.
    std::vector<ScriptedAdNetwork::Load> startUp(static_cast<size_t>(shown - 1), ScriptedAdNetwork::noFill());
    startUp.push_back(ScriptedAdNetwork::fills());
    net().script(AdFormat::Interstitial, startUp);
    start();
    h.advance(6);
    ads().ShowInterstitial();
    h.step();
    ASSERT_EQ(net().showCount(AdFormat::Interstitial), 1);
    const std::string unit = "inter-" + std::to_string(shown);
    EXPECT_EQ(net().lastShow()->adUnit, unit);
    // Taken from the real clock because loadRealTimes uses it too. Game time would not move while
    // the ad is open.
    const double shownAt = engine::Time::realtime;
    // The ad stays open for 5 s: game time stands still, real time runs on.
    h.advance(5);
    auto reloads = net().loadRealTimes(AdFormat::Interstitial, unit);
    // The first entry is the start-up load and the second the reload. Without this check the index
    // below could run past the end.
    ASSERT_EQ(reloads.size(), 2u) << "reloaded while its ad is still open";
    EXPECT_NEAR(reloads[1] - shownAt, GetParam().delay, 0.1);
    net().close();
    // Four seconds of running game time after the close is longer than the longest delay of 3 s,
    // so a second reload or one of another unit would show in the counts.
    h.advance(4);
    for (int other = 1; other <= 3; ++other)
        EXPECT_EQ(net().loadTimes(AdFormat::Interstitial, "inter-" + std::to_string(other)).size(),
                  other == shown ? 2u : 1u)
            << "unit " << other;
}

INSTANTIATE_TEST_SUITE_P(Units, InterstitialUnitReload,
                         ::testing::Values(UnitReload{1, 1.0}, UnitReload{2, 3.0}, UnitReload{3, 3.0}),
                         [](const auto& info) { return "Unit" + std::to_string(info.param.unit); });

// The second call comes 0.1 s after the first, before the first reload is due at 1.5 s. Three
// loads per unit show that both calls' reloads ran: the second did not cancel the first, nor was
// it ignored.
TEST_F(AdsManagerTest, WithNoUnitLoadedEachCallRestartsTheStaggeredReload) {
    net().setDefault(AdFormat::Interstitial, ScriptedAdNetwork::noFill());
    start();
    h.advance(6);
    ads().ShowInterstitial();
    const double asked = h.now();
    h.advance(0.1);
    ads().ShowInterstitial();
    // Long enough for both staggered runs to get from unit 1 to unit 3.
    h.advance(4);
    EXPECT_TRUE(net().shows().empty());
    auto unit1 = net().loadTimes(AdFormat::Interstitial, "inter-1");
    ASSERT_EQ(unit1.size(), 3u) << "start-up plus one reload per call";
    EXPECT_NEAR(unit1[1] - asked, 1.5, 0.05);
    EXPECT_EQ(net().loadTimes(AdFormat::Interstitial, "inter-3").size(), 3u);
}

// A few frames pass between the two calls, far less than unit 1's reload delay of 1 s. The second
// call therefore picks a unit whose ad is used up, and the show count stays at 1 instead of moving
// on to unit 2.
TEST_F(AdsManagerTest, ASecondCallRightAfterAShowPicksUnitOneAgain) {
    start();
    h.advance(6);
    ads().ShowInterstitial();
    h.step();
    net().close();
    h.step();
    ads().ShowInterstitial(); // unit 1's flag stays until its reload, but its ad has been shown
    h.step();
    EXPECT_EQ(net().showCount(AdFormat::Interstitial), 1);
    EXPECT_EQ(net().loadTimes(AdFormat::Interstitial, "inter-2").size(), 1u) << "unit 2 untouched";
}

// With the video failing each time, a press on the video button goes to the rewarded interstitial.
// The reward must still reach the dispatcher that was passed for the video.
TEST_F(AdsManagerTest, VideoFailedButStoredRewardedInterstitialIsShownAndPaysTheSameButton) {
    net().setDefault(AdFormat::Rewarded, ScriptedAdNetwork::noFill());
    start();
    h.advance(6);
    ASSERT_FALSE(ads().rewardBasedVideoAvailable1);
    ASSERT_TRUE(ads().isRewardedInterAdAvailable());
    ads().ShowRewardedVideo(dispatcher);
    h.step();
    ASSERT_EQ(net().showCount(AdFormat::RewardedInterstitial), 1);
    net().reward();
    net().close();
    h.step();
    EXPECT_EQ(dispatcher->rewards, 1);
    EXPECT_TRUE(ads().isRewardedInterAdAvailable()) << "the reference stays after the show";
    // Counted after the reward, so the growth checked below comes from later loads. The check is
    // for more, not exactly one more, because failed videos are retried as well.
    const size_t videoLoads = net().loadTimes(AdFormat::Rewarded).size();
    h.advance(2.5);
    EXPECT_GT(net().loadTimes(AdFormat::Rewarded).size(), videoLoads) << "reloaded after the reward";
    // Two loads are the start-up one and one reload after the show. The second press depends on
    // that reload, since availability stays true even for an ad already shown.
    EXPECT_EQ(net().loadTimes(AdFormat::RewardedInterstitial).size(), 2u);
    // The next press shows a rewarded interstitial again, and its reward pays too.
    ads().ShowRewardedVideo(dispatcher);
    h.step();
    ASSERT_EQ(net().showCount(AdFormat::RewardedInterstitial), 2);
    net().reward();
    net().close();
    h.step();
    EXPECT_EQ(dispatcher->rewards, 2) << "each show pays its own reward";
}

// The script answers the first video request with an ad, and the default then fails the later
// ones. The first press shows a video, and the second must fall back to the rewarded interstitial
// loaded at start-up.
TEST_F(AdsManagerTest, AVideoWhoseReloadFailsHandsTheNextPressToTheRewardedInterstitial) {
    net().script(AdFormat::Rewarded, {ScriptedAdNetwork::fills()});
    net().setDefault(AdFormat::Rewarded, ScriptedAdNetwork::noFill());
    start();
    h.advance(6);
    ASSERT_TRUE(ads().rewardBasedVideoAvailable1);
    ads().ShowRewardedVideo(dispatcher);
    h.step();
    ASSERT_EQ(net().lastShow()->format, AdFormat::Rewarded);
    net().reward();
    net().close();
    h.advance(5);
    // Makes sure a reload was really tried. Otherwise the cleared flag below could come from the
    // show alone and say nothing about a failed load.
    ASSERT_GE(net().loadTimes(AdFormat::Rewarded).size(), 2u) << "reloaded after the reward";
    EXPECT_FALSE(ads().rewardBasedVideoAvailable1) << "its reload failed: no video is loaded";
    ads().ShowRewardedVideo(dispatcher);
    h.step();
    ASSERT_EQ(net().shows().size(), 2u);
    EXPECT_EQ(net().lastShow()->format, AdFormat::RewardedInterstitial);
    net().reward();
    net().close();
    h.step();
    EXPECT_EQ(dispatcher->rewards, 2);
}

// A rewarded ad that did not pay is loaded again, so its buttons never go dead.
struct MissCase {
    // Names the case in the test list and in failure output.
    const char* name;
    AdFormat format;
    std::function<void(AdsManagerTest&, CountingDispatcher*)> miss; // shows it and lets it go unpaid
};
// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

class RewardedMisses : public AdsManagerTest, public ::testing::WithParamInterface<MissCase> {};

// Runs one miss, checks that nothing was paid, waits for the reload, then shows and pays normally
// to prove that the button works again.
TEST_P(RewardedMisses, LoadTheFormatAgainAfterASecondAndTheNextShowWorks) {
    const MissCase& c = GetParam();
    // A loaded video would take the press first, so videos must fail for the rewarded interstitial
    // to be reached.
    if (c.format == AdFormat::RewardedInterstitial) net().setDefault(AdFormat::Rewarded, ScriptedAdNetwork::noFill());
    start();
    h.advance(6);
    // Taken after start-up, so the checks compare against the loads already made instead of a
    // fixed number.
    const size_t loads = net().loadTimes(c.format).size();
    c.miss(*this, dispatcher);
    h.step();
    EXPECT_EQ(dispatcher->rewards, 0);
    // The two waits enclose the delay of one second: no new load after about 0.9 s, and exactly
    // one after about 1.1 s.
    h.advance(0.9);
    EXPECT_EQ(net().loadTimes(c.format).size(), loads) << "not before a second of real time";
    h.advance(0.2);
    ASSERT_EQ(net().loadTimes(c.format).size(), loads + 1);
    h.step();
    EXPECT_TRUE(ads().rewardedAdReady());
    // Counted just before the second press, so the check holds whether or not the network counted
    // the miss itself as a show.
    const int shows = net().showCount(c.format);
    EXPECT_TRUE(ads().ShowRewardedVideo(dispatcher));
    h.step();
    EXPECT_EQ(net().showCount(c.format), shows + 1);
    net().reward();
    net().close();
    h.step();
    EXPECT_EQ(dispatcher->rewards, 1);
}

// Two ways to go unpaid, closed early and failed to show, for each of the two rewarded formats.
INSTANTIATE_TEST_SUITE_P(Misses, RewardedMisses,
                         ::testing::Values(MissCase{"VideoClosedEarly", AdFormat::Rewarded,
                                                    [](AdsManagerTest& t, CountingDispatcher* d) {
                                                        t.ads().ShowRewardedVideo(d);
                                                        t.h.step();
                                                        t.net().close();
                                                    }},
                                           MissCase{"VideoFailedToShow", AdFormat::Rewarded,
                                                    [](AdsManagerTest& t, CountingDispatcher* d) {
                                                        // Must come before the show request, since it arms
                                                        // the failure of the next one.
                                                        t.net().failNextShow(AdFormat::Rewarded);
                                                        t.ads().ShowRewardedVideo(d);
                                                    }},
                                           MissCase{"RewardedInterstitialClosedEarly", AdFormat::RewardedInterstitial,
                                                    [](AdsManagerTest& t, CountingDispatcher* d) {
                                                        t.ads().ShowRewardedVideo(d);
                                                        t.h.step();
                                                        // Confirms that the press really reached the
                                                        // rewarded interstitial. A failed ASSERT leaves this
                                                        // lambda but not the test that called it.
                                                        ASSERT_EQ(t.net().lastShow()->format,
                                                                  AdFormat::RewardedInterstitial);
                                                        t.net().close();
                                                    }},
                                           MissCase{"RewardedInterstitialFailedToShow", AdFormat::RewardedInterstitial,
                                                    [](AdsManagerTest& t, CountingDispatcher* d) {
                                                        t.net().failNextShow(AdFormat::RewardedInterstitial);
                                                        t.ads().ShowRewardedVideo(d);
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Measures nine pauses in a row between failed video loads, then lets a load succeed and checks
// that the pause is reset.
TEST_F(AdsManagerTest, FailedLoadsAreRetriedAfterDoublingPausesOfAtMostAMinute) {
    net().setDefault(AdFormat::Rewarded, ScriptedAdNetwork::noFill());
    start();
    h.advance(3.05); // the first request, at 3 s, failed at once
    std::vector<double> pauses;
    // The first pause is measured from this load, the start-up request.
    double last = net().loadTimes(AdFormat::Rewarded).back();
    for (int i = 0; i < 9; ++i) {
        const size_t n = net().loadTimes(AdFormat::Rewarded).size();
        while (net().loadTimes(AdFormat::Rewarded).size() == n) h.advance(0.25);
        const double at = net().loadTimes(AdFormat::Rewarded).back();
        // Loads start on frame boundaries, so a pause can measure slightly off its nominal length.
        // Rounding brings it back to whole seconds.
        pauses.push_back(std::round(at - last));
        last = at;
    }
    // Each pause doubles the one before until the limit: after 32 the next would be 64, so it
    // becomes 60 and stays there.
    EXPECT_EQ(pauses, (std::vector<double>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
    // A fill ends the run of misses: the next miss waits a second again.
    net().setDefault(AdFormat::Rewarded, ScriptedAdNetwork::fills());
    // One second longer than the longest pause, so the retry already waiting is sure to have run
    // and been filled.
    h.advance(61);
    ASSERT_TRUE(ads().rewardedAdReady());
    EXPECT_EQ(ads().videoRetryDelay(), AdsManager::kFirstRetryDelay);
}

// Covers two ways a reward must not be granted: a repeat for the same show, and one whose button
// is gone. Both leave a line in the log.
TEST_F(AdsManagerTest, RewardsArePaidOncePerShowAndNeverToAClosedScene) {
    start();
    h.advance(6);
    ads().ShowRewardedVideo(dispatcher);
    h.step();
    // The network reports the reward twice for one show. The dispatcher must count one, and the
    // repeat is logged.
    net().reward();
    net().reward();
    net().close();
    h.step();
    EXPECT_EQ(dispatcher->rewards, 1);
    EXPECT_EQ(kit.logged("a second rewarded video reward for one show; nothing granted"), 1);

    // The rewarded interstitial's reward arrives after the button's scene went.
    ads().ShowRewardedInterstitialAd(dispatcher);
    h.step();
    // The show is kept so that its reward can be sent after the scene change.
    auto show = net().lastShow();
    ASSERT_EQ(show->format, AdFormat::RewardedInterstitial);
    // Loading Other destroys the button and its dispatcher, so the test reads the log from here on
    // and leaves the dispatcher pointer alone.
    h.engine().loadScene("Other");
    h.step();
    net().earnReward(show, {"coins", 1});
    h.step();
    EXPECT_EQ(kit.logged("reward came after its button's scene was closed; nothing granted"), 1);
}

// Only the first banner request fails. The default answer then fills the request for banner 2.
TEST_F(AdsManagerTest, BannerOneFailingFallsBackToBannerTwoAtTheBottom) {
    net().script(AdFormat::Banner, {ScriptedAdNetwork::noFill()});
    start();
    // Just after the request at 3 s: banner 1 exists but shows nothing, and the fallback has not
    // replaced it yet.
    h.advance(3.2);
    EXPECT_TRUE(net().banners().size() == 1 && !net().banners()[0].visible());
    h.advance(1);
    // The count is still one although a second banner was requested, so the failed one was removed
    // and did not stay behind the new one.
    ASSERT_EQ(net().banners().size(), 1u) << "banner 1 destroyed";
    EXPECT_EQ(net().banners()[0].adUnit, "banner-2");
    EXPECT_EQ(net().banners()[0].position, engine::AdPosition::Bottom);
    EXPECT_TRUE(net().banners()[0].visible());
    EXPECT_TRUE(ads().bannerAdAvailable2);
}

// A custom banner loads beside the normal one. Passing false keeps it hidden after loading until
// ShowCustomBannerAfterLoaded is called.
TEST_F(AdsManagerTest, CustomBannerStaysHiddenUntilShown) {
    start();
    h.advance(6);
    ads().PreoloadCustomBanner(engine::AdSize::MediumRectangle(), engine::AdPosition::Center, false);
    h.advance(0.5);
    // Finds the banner by its size, because the normal banner is in the same list. It returns a
    // copy, so it is called again for each check to see the current state.
    auto custom = [&] {
        for (auto& b : net().banners())
            if (b.size == engine::AdSize::MediumRectangle()) return b;
        return ScriptedAdNetwork::Banner{};
    };
    EXPECT_TRUE(custom().loaded);
    EXPECT_FALSE(custom().visible());
    ads().ShowCustomBannerAfterLoaded();
    EXPECT_TRUE(custom().visible());
    EXPECT_EQ(custom().position, engine::AdPosition::Center);
}

// The flag is set before start(), and settings() still fills in the game's own ids. A test unit in
// the log therefore proves that the manager replaced them.
TEST_F(AdsManagerTest, TestModeLoadsThePublishedTestUnits) {
    config.TestMode = true;
    start();
    h.advance(6);
    for (auto& l : net().loadLog()) EXPECT_EQ(l.adUnit, net().testUnit(l.format));
    EXPECT_TRUE(net().banners()[0].testAd);
}

// The device text is changed after start-up, and the checks must follow it on each call. API-30
// gives level 30, and a text without a level gives 0.
TEST_F(AdsManagerTest, DeviceChecksReadTheOperatingSystemText) {
    start();
    kit.device.os = "Android OS 11 / API-30 (RP1A)";
    EXPECT_EQ(ads().GetapiLevel(), 30);
    EXPECT_TRUE(ads().IsAndroid11());
    kit.device.os = "Android OS 8.1.0 / API-27";
    // API 27 with 1000 MB is refused. The memory stays at 1000 for the last check, where an
    // unknown level is accepted all the same.
    kit.device.mb = 1000;
    EXPECT_FALSE(ads().IsValidSDK());
    kit.device.os = "Desktop without a level";
    EXPECT_EQ(ads().GetapiLevel(), 0);
    EXPECT_TRUE(ads().IsValidSDK());
}

// ---------------------------------------------------------------- the alternative ad manager

class AdsManagerNewTest : public ::testing::Test {
protected:
    Harness h;
    AdsTestKit kit;
    // start() fills in the ids, so tests set just the flags, and do it before calling start().
    content::AdsManagerNewSettings config;
    // Belongs to the canvas and is set when the scene is built. It has a clip but is not started,
    // which lets the focus test see a silent channel begin to play.
    engine::AudioChannel* music = nullptr;

    void start() {
        config.bannerID_simple_android = "simple";
        config.bannerID_MedRec_android = "medrec";
        config.bannerID_adoptive_android = "adaptive";
        config.interstitialID_android = "inter";
        config.rewardedID_android = "rewarded";
        h.engine().addScene("Sample", [this](engine::Scene& s) {
            engine::GameObject* canvas = s.createObject("Canvas");
            canvas->addComponent<engine::Canvas>();
            music = canvas->addComponent<engine::AudioChannel>();
            music->clip = "music/track0";
            scenes::buildAlternativeAds(s, canvas, config);
        });
        h.load("Sample");
        // One frame is enough here: this manager sends its start-up requests at once, without the
        // 3 s wait of the other one.
        h.step();
    }
    // Valid after start(), like the instance of the other manager.
    AdsManager_new& ads() { return *AdsManager_new::ins; }
    // The ad units in the order they were requested, so a test can check order and number
    // together.
    std::vector<std::string> units() {
        std::vector<std::string> out;
        for (auto& l : kit.net.loadLog()) out.push_back(l.adUnit);
        return out;
    }
};

// UsePrimary keeps the network from being initialised, yet the three requests still go out, in the
// order banner, interstitial, video.
TEST_F(AdsManagerNewTest, StartUpRequestsBannerInterstitialAndVideoEvenWithoutThePrimaryNetwork) {
    config.UsePrimary = false;
    start();
    EXPECT_FALSE(kit.net.initialized());
    EXPECT_EQ(units(), (std::vector<std::string>{"simple", "inter", "rewarded"}));
    h.advance(0.1);
    ASSERT_EQ(kit.net.banners().size(), 1u);
    EXPECT_EQ(kit.net.banners()[0].position, engine::AdPosition::Top);
    // The manager must have moved to the persistent scene, or the next load would destroy it.
    EXPECT_TRUE(h.engine().persistentScene().find("AdsManager_new")) << "it survives scene loads";
}

// The two extra requests cover the banner kinds that start-up leaves out.
TEST_F(AdsManagerNewTest, TestPrimaryLoadsTheTestUnitsForEveryKind) {
    config.testPrimary = true;
    start();
    ads().RequestMedRecBanner(engine::AdPosition::Center);
    ads().RequestAdoptiveBanner(engine::AdPosition::Bottom);
    for (auto& l : kit.net.loadLog()) EXPECT_EQ(l.adUnit, kit.net.testUnit(l.format));
    // Three start-up loads plus two banners. The count also keeps the loop above from passing on
    // an empty log.
    EXPECT_EQ(kit.net.loadLog().size(), 5u);
}

// The second show asks for the top, but the existing banner comes back at the centre, where it was
// first requested. A single medium rectangle in the list shows that no second one was created.
TEST_F(AdsManagerNewTest, MediumRectangleIsRequestedOnceThenShownWhereItWas) {
    start();
    ads().ShowSimpleOrMedRecBanner(engine::AdSize::MediumRectangle(), engine::AdPosition::Center);
    h.advance(0.1);
    ads().HideSimpleOrMedRecBanner(engine::AdSize::MediumRectangle());
    ads().ShowSimpleOrMedRecBanner(engine::AdSize::MediumRectangle(), engine::AdPosition::Top);
    int medrecs = 0;
    for (auto& b : kit.net.banners())
        if (b.size == engine::AdSize::MediumRectangle()) {
            ++medrecs;
            EXPECT_EQ(b.position, engine::AdPosition::Center);
            EXPECT_TRUE(b.visible());
        }
    EXPECT_EQ(medrecs, 1);
}

// Goes through focus changes twice, first with no audio recorded and then with the music channel
// recorded and a banner that the game has hidden.
TEST_F(AdsManagerNewTest, FocusHandlingHidesAndBringsBackTheLastBannerAndTheRecordedAudio) {
    start();
    // Without any recorded channel focus changes leave audio alone.
    h.step({{engine::InputEvent::Type::FocusLost}});
    h.step({{engine::InputEvent::Type::FocusGained}});
    EXPECT_FALSE(music->isPlaying());

    // Showing makes this the last banner, and hiding it afterwards does not make the manager
    // forget it.
    ads().ShowSimpleOrMedRecBanner(engine::AdSize::MediumRectangle(), engine::AdPosition::Center);
    h.advance(0.1);
    ads().HideSimpleOrMedRecBanner(engine::AdSize::MediumRectangle());
    // Records the channels that focus changes will act on. The first pair of focus events came
    // before this and left the music alone.
    ads().GetAllAudio();
    h.step({{engine::InputEvent::Type::FocusLost}});
    h.step({{engine::InputEvent::Type::FocusGained}});
    bool shown = false;
    // The start-up banner is in the list too, so the loop looks for a visible banner of the right
    // size in any position.
    for (auto& b : kit.net.banners()) shown |= b.size == engine::AdSize::MediumRectangle() && b.visible();
    EXPECT_TRUE(shown) << "focus gain shows the last banner, even one the game hid";
    EXPECT_TRUE(music->isPlaying()) << "every recorded channel plays on focus gain, silent ones too";
    // Pausing the app must stop the recorded channel that focus gain has just started.
    h.step({{engine::InputEvent::Type::Paused}});
    EXPECT_FALSE(music->isPlaying());
}

// The scripted miss leaves no video after start-up, so the first call can do no more than request
// one. The default answer fills that request, and the second call shows the video.
TEST_F(AdsManagerNewTest, RewardedVideoNotLoadedStartsALoadAndItsRewardGrantsNothing) {
    kit.net.script(AdFormat::Rewarded, {ScriptedAdNetwork::noFill()});
    start();
    h.step();
    ads().ShowRewarded(RewardType::Fuel);
    // Checked without moving the clock: the second load must start inside the call itself, and no
    // show may follow from it.
    EXPECT_EQ(kit.net.loadTimes(AdFormat::Rewarded).size(), 2u);
    EXPECT_TRUE(kit.net.shows().empty());
    h.advance(0.1);
    ads().ShowRewarded(RewardType::Fuel);
    h.step();
    kit.net.reward(3);
    h.step();
    // The kind asked for is still stored after the reward, and the reward itself leaves one log
    // line.
    EXPECT_EQ(AdsManager_new::rewardType, RewardType::Fuel);
    EXPECT_EQ(kit.logged("AdsManager_new: reward earned"), 1);
}

} // namespace
