// The ad network layer: events on the main thread between frames, the scripted
// network's loads and shows, the cover a full-screen ad puts over the game, and
// the house ads drawn in the window.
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

// Every text drawn under an object, for looking at what the player sees.
void texts(const engine::GameObject& g, std::vector<std::string>& out) {
    if (!g.activeInHierarchy()) return;
    if (auto* t = g.getComponent<engine::Text>()) out.push_back(t->text);
    for (auto& c : g.children()) texts(*c, out);
}

bool shows(const engine::GameObject* g, const std::string& text) {
    if (!g) return false;
    std::vector<std::string> all;
    texts(*g, all);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// Records what the app hears while an ad covers it.
struct AppEvents : engine::Behaviour {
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
    worker.join();
    EXPECT_FALSE(ran) << "a callback must wait for the frame";
    h.step();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, mainId);
}

TEST(MainThreadTest, DelayedJobsWaitForRealTimeAndKeepTheirOrder) {
    Harness h;
    std::vector<int> order;
    engine::MainThread::post([&] { order.push_back(2); }, 0.5);
    engine::MainThread::post([&] { order.push_back(1); });
    engine::MainThread::post([&] { order.push_back(3); }, 0.5);
    h.step();
    EXPECT_EQ(order, (std::vector<int>{1}));
    h.advance(0.5);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

class ScriptedNetworkTest : public ::testing::Test {
protected:
    Harness h;
    ScriptedAdNetwork net;
};

TEST_F(ScriptedNetworkTest, LoadsAnswerAsScriptedAfterTheirDelay) {
    net.script(AdFormat::Interstitial, {ScriptedAdNetwork::fills(1.0), ScriptedAdNetwork::noFill()});
    auto a = net.createInterstitial("unit-a");
    auto b = net.createInterstitial("unit-b");
    bool aLoaded = false;
    std::string bError;
    a->onAdLoaded = [&] { aLoaded = true; };
    b->onAdFailedToLoad = [&](const engine::AdError& e) { bError = e.message; };
    a->loadAd({});
    b->loadAd({});
    h.advance(0.5);
    EXPECT_FALSE(aLoaded);
    EXPECT_EQ(bError, "No fill");
    h.advance(0.6);
    EXPECT_TRUE(aLoaded);
    EXPECT_TRUE(a->isLoaded());
    EXPECT_FALSE(b->isLoaded());
    EXPECT_EQ(net.loadedUnits(AdFormat::Interstitial), (std::vector<std::string>{"unit-a", "unit-b"}));
}

TEST_F(ScriptedNetworkTest, AnAdShowsOnceAndOneShowAtATime) {
    auto first = net.createInterstitial("u1");
    auto second = net.createInterstitial("u2");
    int failed = 0, opened = 0;
    for (auto* ad : {first.get(), second.get()}) {
        ad->onAdFailedToShow = [&](const engine::AdError&) { ++failed; };
        ad->onAdOpening = [&] { ++opened; };
        ad->loadAd({});
    }
    h.step();
    h.step();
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
    AppEvents* app = nullptr;
    engine::AudioChannel* music = nullptr;
    h.engine().addScene("S", [&](engine::Scene& s) {
        auto* g = s.createObject("App");
        app = g->addComponent<AppEvents>();
        music = g->addComponent<engine::AudioChannel>();
        music->clip = "music/track0";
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
    EXPECT_EQ(app->seen, (std::vector<std::string>{"unfocus", "pause"}));
    EXPECT_FALSE(music->isPlaying());
    const double gameTime = h.now();
    h.advance(1);
    EXPECT_DOUBLE_EQ(h.now(), gameTime) << "game time stands still behind the ad";

    net.close();
    h.step();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(h.engine().covered());
    EXPECT_TRUE(h.engine().focused());
    EXPECT_EQ(app->seen, (std::vector<std::string>{"unfocus", "pause", "resume", "focus"}));
    EXPECT_TRUE(music->isPlaying());
    h.step();
    EXPECT_GT(h.now(), gameTime);
}

TEST_F(ScriptedNetworkTest, EventsOfADestroyedAdAreDropped) {
    net.script(AdFormat::Rewarded, {ScriptedAdNetwork::fills(0.5)});
    auto ad = net.createRewarded("r");
    bool loaded = false;
    ad->onAdLoaded = [&] { loaded = true; };
    ad->loadAd({});
    ad->destroy();
    h.advance(1);
    EXPECT_FALSE(loaded);
}

// ---------------------------------------------------------------- house ads in the window

class HouseAdsTest : public ::testing::Test {
protected:
    Harness h{1, 540, 960};
    std::unique_ptr<platform::LocalAdNetwork> net;

    void SetUp() override {
        platform::HouseAdSettings s;
        s.latencyMin = s.latencyMax = 0.2;
        s.testUnits = {{AdFormat::Banner, "test/banner"},
                       {AdFormat::Interstitial, "test/interstitial"},
                       {AdFormat::Rewarded, "test/rewarded"},
                       {AdFormat::RewardedInterstitial, "test/rewarded-interstitial"}};
        net = std::make_unique<platform::LocalAdNetwork>(
            s,
            [] {
                return std::vector<platform::HouseAdCreative>{
                    {"Sunset Hills", "A new wallpaper", "wallpapers/wp7", true, "See the shop"}};
            },
            7);
        h.engine().addScene("S", [](engine::Scene& s) { s.createObject("Game"); });
        h.load("S");
    }
    engine::GameObject* screen() { return h.find("HouseAds/FullScreen"); }

    template <class Ad>
    std::shared_ptr<Ad> loaded(std::shared_ptr<Ad> ad) {
        ad->loadAd({});
        h.advance(0.3);
        EXPECT_TRUE(ad->isLoaded());
        return ad;
    }
};

TEST_F(HouseAdsTest, RewardedVideoPaysOnlyWhenItsCountdownRunsOut) {
    auto ad = loaded(net->createRewarded("house/rewarded"));
    int rewards = 0;
    ad->onUserEarnedReward = [&](const engine::Reward&) { ++rewards; };
    ad->show();
    h.step();
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(shows(screen(), "Ad"));
    EXPECT_TRUE(shows(screen(), "Reward in 5 s"));
    EXPECT_FALSE(shows(screen(), "Test ad"));
    EXPECT_EQ(h.engine().raycast({270, 480}), screen()->findChild("Card")) << "the ad takes the touches";
    h.advance(4.5);
    EXPECT_EQ(rewards, 0);
    EXPECT_TRUE(shows(screen(), "Reward in 1 s"));
    h.advance(0.7);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(shows(screen(), "Reward earned"));
    h.tap(screen()->findChild("Close"));
    h.step();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_FALSE(h.engine().covered());
    EXPECT_EQ(rewards, 1);
}

TEST_F(HouseAdsTest, ClosingARewardedAdEarlyAsksFirstAndPaysNothing) {
    auto ad = loaded(net->createRewarded("house/rewarded"));
    int rewards = 0;
    bool closed = false;
    ad->onUserEarnedReward = [&](const engine::Reward&) { ++rewards; };
    ad->onAdClosed = [&] { closed = true; };
    ad->show();
    h.step();
    h.advance(1);
    h.tap(screen()->findChild("Close"));
    engine::GameObject* ask = screen()->findChild("Confirm");
    ASSERT_TRUE(ask && ask->activeSelf());
    EXPECT_TRUE(shows(ask, "Close the ad? You will not get the reward."));
    h.advance(6);
    EXPECT_EQ(rewards, 0) << "the countdown waits while the player decides";
    h.tap(ask->findChild("Card/Face/KeepWatching"));
    EXPECT_FALSE(ask->activeSelf());
    h.tap(screen()->findChild("Close"));
    h.tap(ask->findChild("Card/Face/CloseAd"));
    h.advance(0.2);
    EXPECT_TRUE(closed);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(screen(), nullptr);
}

TEST_F(HouseAdsTest, InterstitialCanBeClosedAfterTwoSecondsAndATestUnitSaysSo) {
    auto ad = loaded(net->createInterstitial("test/interstitial"));
    ad->show();
    h.step();
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(shows(screen(), "Test ad"));
    GameObject* close = screen()->findChild("Close");
    EXPECT_NE(h.engine().raycast(h.screenPoint(close)), close) << "no close button for 2 s";
    h.tap(close);
    h.advance(2.0);
    ASSERT_NE(screen(), nullptr) << "a tap where it will be does nothing";
    EXPECT_EQ(h.engine().raycast(h.screenPoint(close)), close);
    h.tap(screen()->findChild("Close"));
    h.step();
    EXPECT_EQ(screen(), nullptr);
}

// The call to action on the card: it closes an interstitial at once, and on a
// rewarded ad it waits, dimmed, for the reward, which is paid once.
TEST_F(HouseAdsTest, TheCallToActionEndsTheAdWithoutCostingTheReward) {
    {
        auto ad = loaded(net->createInterstitial("house/interstitial"));
        int closed = 0;
        ad->onAdClosed = [&] { ++closed; };
        ad->show();
        h.step();
        ASSERT_NE(screen(), nullptr);
        h.tap(h.find("HouseAds/FullScreen/Card/Face/Action"));
        h.step();
        EXPECT_EQ(screen(), nullptr);
        EXPECT_EQ(closed, 1);
    }
    auto ad = loaded(net->createRewarded("house/rewarded"));
    int rewards = 0, closed = 0;
    ad->onUserEarnedReward = [&](const engine::Reward&) { ++rewards; };
    ad->onAdClosed = [&] { ++closed; };
    ad->show();
    h.step();
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(shows(screen(), "Watch to the end to get your reward"));
    GameObject* action = h.find("HouseAds/FullScreen/Card/Face/Action");
    h.tap(action);
    h.advance(1);
    ASSERT_NE(screen(), nullptr) << "a tap during the countdown neither closes nor asks";
    EXPECT_FALSE(screen()->findChild("Confirm")->activeSelf());
    h.advance(4.5);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(shows(screen(), "Reward earned"));
    EXPECT_FALSE(shows(screen(), "Watch to the end to get your reward")) << "the hint follows the reward";
    h.tap(h.find("HouseAds/FullScreen/Card/Face/Action"));
    h.step();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(HouseAdsTest, BannerIsAStripAtTheBottomOnceLoaded) {
    auto view = net->createBanner("house/banner", engine::AdSize::Banner(), engine::AdPosition::Bottom);
    view->loadAd({});
    h.step();
    EXPECT_EQ(h.find("HouseAds/Banners/Banner0"), nullptr) << "a banner shows once it has loaded";
    h.advance(0.3);
    engine::GameObject* strip = h.find("HouseAds/Banners/Banner0");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(shows(strip, "Ad"));
    engine::Rect r = strip->worldBounds();
    EXPECT_NEAR(r.y, 0, 1) << "on the bottom edge";
    EXPECT_NEAR(r.w / r.h, 320.0 / 50.0, 0.01) << "standard banner proportions";
    view->hide();
    EXPECT_EQ(h.find("HouseAds/Banners/Banner0"), nullptr);
    view->show();
    EXPECT_NE(h.find("HouseAds/Banners/Banner0"), nullptr);
    view->destroy();
    EXPECT_EQ(h.find("HouseAds/Banners/Banner0"), nullptr);
}

// The app's network outlives the engine, whose persistent objects still hold ads while it goes.
struct BannerHolder : engine::Behaviour {
    std::shared_ptr<engine::BannerView> view;
};

TEST(HouseAdsTeardownTest, AnEngineGoingAwayWithItsBannersLeavesTheNetworkSound) {
    platform::LocalAdNetwork net({}, {}, 1);
    {
        Harness h;
        h.engine().addScene("S", [&](engine::Scene& s) {
            auto* holder = s.createObject("Holder")->addComponent<BannerHolder>();
            holder->view = net.createBanner("b", engine::AdSize::Banner(), engine::AdPosition::Bottom);
            holder->view->loadAd({});
            h.engine().markPersistent(&holder->gameObject());
        });
        h.load("S");
        h.advance(2);
        ASSERT_EQ(net.banners().size(), 1u);
    }
    EXPECT_TRUE(net.banners().empty());
}
