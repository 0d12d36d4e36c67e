// The ad network layer: events on the main thread between frames, the scripted
// network's loads and shows, the cover a full-screen ad puts over the game, and
// what the house-ad network hands its presenter.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/Ads.h"
#include "engine/MainThread.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "platform/services/LocalAdNetwork.h"
#include "tests/support/Harness.h"
#include "tests/support/ScriptedAdNetwork.h"

using engine::AdFormat;
using engine::GameObject;
using testing_support::Harness;
using testing_support::ScriptedAdNetwork;

namespace {

// Records what the app hears while an ad covers it.
struct AppEvents : engine::Behaviour {
    // One word per call in the order heard; tests compare the whole list, so a repeated or
    // misplaced call fails as well.
    std::vector<std::string> seen;
    void onApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "unfocus"); }
    void onApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
};

} // namespace

TEST(MainThreadTest, CallbackPostedFromAnotherThreadRunsOnTheMainThreadAtTheNextFrame) {
    Harness h;
    const std::thread::id mainId = std::this_thread::get_id();
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    ScriptedAdNetwork net;
    std::thread worker([&] {
        net.initialize([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    // Joining first makes sure the worker has finished its call. Without it, the next check could
    // pass merely because the thread had not run yet.
    worker.join();
    EXPECT_FALSE(ran) << "a callback must wait for the frame";
    h.step();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, mainId);
}

// The numbers give the expected order, not the order of posting: job 2 is posted first, yet job 1
// has no delay and overtakes it.
TEST(MainThreadTest, DelayedJobsWaitForRealTimeAndKeepTheirOrder) {
    Harness h;
    std::vector<int> order;
    engine::MainThread::post([&] { order.push_back(2); }, 0.5);
    engine::MainThread::post([&] { order.push_back(1); });
    engine::MainThread::post([&] { order.push_back(3); }, 0.5);
    h.step();
    EXPECT_EQ(order, (std::vector<int>{1}));
    // Both delayed jobs have fallen due by now, so this also checks that equal delays keep the
    // order of posting, 2 before 3.
    h.advance(0.5);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// The harness is declared before the network, so it is built first and still stands while the
// network is destroyed.
class ScriptedNetworkTest : public ::testing::Test {
protected:
    Harness h;
    ScriptedAdNetwork net;
};

TEST_F(ScriptedNetworkTest, LoadsAnswerAsScriptedAfterTheirDelay) {
    // Answers are handed out one per load, in order: the first load fills after 1 s, the second is
    // refused.
    net.script(AdFormat::Interstitial, {ScriptedAdNetwork::fills(1.0), ScriptedAdNetwork::noFill()});
    auto a = net.createInterstitial("unit-a");
    auto b = net.createInterstitial("unit-b");
    bool aLoaded = false;
    std::string bError;
    a->onAdLoaded = [&] { aLoaded = true; };
    b->onAdFailedToLoad = [&](const engine::AdError& e) { bError = e.message; };
    a->loadAd({});
    b->loadAd({});
    // Half a second in, the refusal has arrived but the 1 s fill has not. The further 0.6 s below
    // brings the total to 1.1 s, past the fill.
    h.advance(0.5);
    EXPECT_FALSE(aLoaded);
    EXPECT_EQ(bError, "No fill");
    h.advance(0.6);
    EXPECT_TRUE(aLoaded);
    EXPECT_TRUE(a->isLoaded());
    EXPECT_FALSE(b->isLoaded());
    // The refused unit is listed as well: this records which loads were asked for, not which
    // succeeded.
    EXPECT_EQ(net.loadedUnits(AdFormat::Interstitial), (std::vector<std::string>{"unit-a", "unit-b"}));
}

TEST_F(ScriptedNetworkTest, AnAdShowsOnceAndOneShowAtATime) {
    auto first = net.createInterstitial("u1");
    auto second = net.createInterstitial("u2");
    int failed = 0, opened = 0;
    // Both ads share the two counters, so the totals below cover the pair.
    for (auto* ad : {first.get(), second.get()}) {
        ad->onAdFailedToShow = [&](const engine::AdError&) { ++failed; };
        ad->onAdOpening = [&] { ++opened; };
        // Nothing is scripted here, so the loads rely on the network's default answer, with two
        // frames to arrive.
        ad->loadAd({});
    }
    h.step();
    h.step();
    // The three shows are asked for without a frame between them, so the first ad is still up when
    // the second asks. One opens and two fail, which gives the counts below.
    first->show();
    first->show();  // no longer loaded
    second->show(); // another ad is on screen
    h.step();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(failed, 2);
    EXPECT_FALSE(first->isLoaded());
    ASSERT_EQ(net.showCount(AdFormat::Interstitial), 1);
}

TEST_F(ScriptedNetworkTest, AFullScreenAdCoversTheGameUntilItCloses) {
    // Filled in when the scene is built by h.load(), so neither pointer may be used before that.
    AppEvents* app = nullptr;
    engine::AudioChannel* music = nullptr;
    h.engine().addScene("S", [&](engine::Scene& s) {
        auto* g = s.createObject("App");
        app = g->addComponent<AppEvents>();
        music = g->addComponent<engine::AudioChannel>();
        music->clip = "music/track0";
        // A looping clip cannot run out by itself, so when it stops below, the ad is the cause.
        music->loop = true;
    });
    h.load("S");
    music->play();
    auto ad = net.createRewarded("r");
    bool closed = false;
    ad->onAdClosed = [&] { closed = true; };
    ad->loadAd({});
    h.step();
    h.step();
    ad->show();
    h.step();
    EXPECT_TRUE(h.engine().covered());
    EXPECT_FALSE(h.engine().focused());
    // Focus goes first and the pause follows; on the way back the order is mirrored, resume and
    // then focus.
    EXPECT_EQ(app->seen, (std::vector<std::string>{"unfocus", "pause"}));
    EXPECT_FALSE(music->isPlaying());
    const double gameTime = h.now();
    h.advance(1);
    EXPECT_DOUBLE_EQ(h.now(), gameTime) << "game time stands still behind the ad";

    // Stands in for the player closing the ad. The effects are checked after the next frame.
    net.close();
    h.step();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(h.engine().covered());
    EXPECT_TRUE(h.engine().focused());
    EXPECT_EQ(app->seen, (std::vector<std::string>{"unfocus", "pause", "resume", "focus"}));
    EXPECT_TRUE(music->isPlaying());
    // Game time gets one more frame to move before it is compared with the moment the ad came up.
    h.step();
    EXPECT_GT(h.now(), gameTime);
}

TEST_F(ScriptedNetworkTest, EventsOfADestroyedAdAreDropped) {
    net.script(AdFormat::Rewarded, {ScriptedAdNetwork::fills(0.5)});
    auto ad = net.createRewarded("r");
    bool loaded = false;
    ad->onAdLoaded = [&] { loaded = true; };
    ad->loadAd({});
    // Destroyed while its load is still pending. The test keeps its pointer to the ad, so it is
    // this call, not the end of the object, that must silence the callback; the 1 s wait is twice
    // the load's delay.
    ad->destroy();
    h.advance(1);
    EXPECT_FALSE(loaded);
}

// ---------------------------------------------------------------- the house-ad network and its presenter

// Takes what the network hands its presenter; the test plays the player's part.
struct RecordingPresenter : engine::AdPresenter {
    // When set, the next full-screen ad is turned down, which the network learns from the false
    // returned.
    bool refuse = false;
    // Copies keep their callbacks, so a test can report an ending long after the show began.
    std::vector<engine::AdShowing> shown;
    int hidden = 0;
    // The latest list replaces the one before, so an empty list means no banner is on screen.
    std::vector<engine::AdBannerSlot> banners;
    bool showFullScreen(const engine::AdShowing& ad) override {
        if (refuse) return false;
        shown.push_back(ad);
        return true;
    }
    void hideFullScreen() override { ++hidden; }
    void showBanners(const std::vector<engine::AdBannerSlot>& now) override { banners = now; }
};

class HouseNetworkTest : public ::testing::Test {
protected:
    Harness h;
    RecordingPresenter presenter;
    platform::HouseAdSettings settings = [] {
        platform::HouseAdSettings s;
        // Equal bounds make a load take 0.2 s whatever the random seed gives.
        s.latencyMin = s.latencyMax = 0.2;
        s.adLength = 3;
        s.interstitialCloseDelay = 1.5;
        s.rewardType = "coins";
        s.rewardAmount = 25;
        // A unit listed here is shown as a test ad; "house/interstitial" is left out, so its show
        // must not be marked as one.
        s.testUnits = {{AdFormat::Banner, "test/banner"}, {AdFormat::Rewarded, "test/rewarded"}};
        return s;
    }();
    // Declared last and so destroyed first, while the presenter it points to still exists.
    std::unique_ptr<platform::LocalAdNetwork> net;
    void SetUp() override { net = std::make_unique<platform::LocalAdNetwork>(settings, &presenter, 7); }

    // Loads an ad and waits 0.3 s, longer than the 0.2 s latency set above. The check is an EXPECT
    // because a fatal ASSERT cannot be used in a function that returns a value.
    template <class Ad>
    std::shared_ptr<Ad> loaded(std::shared_ptr<Ad> ad) {
        ad->loadAd({});
        h.advance(0.3);
        EXPECT_TRUE(ad->isLoaded());
        return ad;
    }
};

// The presenter says how the player ended a rewarded ad; only a reported
// `earned` pays, and the network pays it with its own reward.
TEST_F(HouseNetworkTest, ARewardedShowPaysOnlyWhatThePresenterReportsEarned) {
    for (engine::AdOutcome outcome : {engine::AdOutcome::Earned, engine::AdOutcome::ClosedEarly}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        auto ad = loaded(net->createRewarded("test/rewarded"));
        std::vector<engine::Reward> rewards;
        int closed = 0;
        ad->onUserEarnedReward = [&](const engine::Reward& r) { rewards.push_back(r); };
        ad->onAdClosed = [&] { ++closed; };
        // Both rounds use the same presenter, whose count keeps growing, so the test compares with
        // the count before this show.
        const int hiddenBefore = presenter.hidden;
        ad->show();
        h.step();
        // Must be fatal: calling back() on an empty vector is undefined.
        ASSERT_FALSE(presenter.shown.empty());
        const engine::AdShowing showing = presenter.shown.back();
        EXPECT_EQ(showing.format, AdFormat::Rewarded);
        EXPECT_TRUE(showing.testAd);
        EXPECT_DOUBLE_EQ(showing.length, 3);
        EXPECT_TRUE(h.engine().covered());
        // The reward is reported before the closing, while the ad is still up; the early close
        // skips it.
        if (outcome == engine::AdOutcome::Earned) showing.earned();
        showing.closed(outcome);
        h.step();
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(presenter.hidden, hiddenBefore + 1) << "the network takes the ad off the screen once it closed";
        EXPECT_FALSE(h.engine().covered());
        if (outcome == engine::AdOutcome::Earned) {
            ASSERT_EQ(rewards.size(), 1u);
            EXPECT_EQ(rewards[0].type, "coins");
            EXPECT_DOUBLE_EQ(rewards[0].amount, 25);
        } else {
            EXPECT_TRUE(rewards.empty());
        }
    }
}

TEST_F(HouseNetworkTest, AnInterstitialCarriesTheCloseDelayAndAShowThePresenterRefusesFails) {
    auto ad = loaded(net->createInterstitial("house/interstitial"));
    ad->show();
    h.step();
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].format, AdFormat::Interstitial);
    EXPECT_FALSE(presenter.shown[0].testAd);
    EXPECT_DOUBLE_EQ(presenter.shown[0].closeDelay, 1.5);
    // The first ad is closed before the next is tried, so the presenter's refusal is the one
    // reason left for that show to fail.
    presenter.shown[0].closed(engine::AdOutcome::Closed);
    h.step();

    presenter.refuse = true;
    auto next = loaded(net->createInterstitial("house/interstitial"));
    std::string error;
    next->onAdFailedToShow = [&](const engine::AdError& e) { error = e.message; };
    next->show();
    h.step();
    EXPECT_EQ(error, "The ad could not be shown");
    // A cover left behind by a refused show would keep the game stopped with no ad to close.
    EXPECT_FALSE(h.engine().covered());
}

// Loading needs time to pass, but from then on moving, hiding, showing and destroying reach the
// presenter within the call itself, so no frame is stepped between those checks.
TEST_F(HouseNetworkTest, ThePresenterDrawsTheBannersThatShowWhereTheyAre) {
    auto view = net->createBanner("test/banner", engine::AdSize::MediumRectangle(), engine::AdPosition::Center);
    view->loadAd({});
    h.step();
    EXPECT_TRUE(presenter.banners.empty()) << "a banner shows once it has loaded";
    h.advance(0.3);
    ASSERT_EQ(presenter.banners.size(), 1u);
    EXPECT_EQ(presenter.banners[0].size, engine::AdSize::MediumRectangle());
    EXPECT_EQ(presenter.banners[0].position, engine::AdPosition::Center);
    EXPECT_TRUE(presenter.banners[0].testAd);
    view->setPosition(engine::AdPosition::Top);
    EXPECT_EQ(presenter.banners.at(0).position, engine::AdPosition::Top);
    view->hide();
    EXPECT_TRUE(presenter.banners.empty());
    // A hidden banner comes back without another load.
    view->show();
    EXPECT_EQ(presenter.banners.size(), 1u);
    view->destroy();
    EXPECT_TRUE(presenter.banners.empty());
}

// The app's network outlives the engine, whose persistent objects still hold ads while it goes.
struct BannerHolder : engine::Behaviour {
    std::shared_ptr<engine::BannerView> view;
};

TEST(HouseAdsTeardownTest, AnEngineGoingAwayWithItsBannersLeavesTheNetworkSound) {
    // Declared outside the inner block so that it outlives the harness. It has no presenter, so
    // the test asks the network itself for its banners.
    platform::LocalAdNetwork net({}, nullptr, 1);
    {
        Harness h;
        h.engine().addScene("S", [&](engine::Scene& s) {
            auto* holder = s.createObject("Holder")->addComponent<BannerHolder>();
            holder->view = net.createBanner("b", engine::AdSize::Banner(), engine::AdPosition::Bottom);
            holder->view->loadAd({});
            // Persistent, so the holder still has its banner when the engine is torn down.
            h.engine().markPersistent(&holder->gameObject());
        });
        h.load("S");
        h.advance(2);
        ASSERT_EQ(net.banners().size(), 1u);
    }
    // The block's end took the engine and the holder's pointer with it; the network must by now
    // have dropped the banner from its list.
    EXPECT_TRUE(net.banners().empty());
}
