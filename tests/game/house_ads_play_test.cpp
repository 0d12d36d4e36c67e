// The reward buttons played through the real puzzle scene and the real house
// ads, drawn by the game's presenter, as a player meets them: every rewarded
// format closed before its end pays nothing, and the next one works.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "ads/AdsManager.h"
#include "app/HouseAdNetwork.h"
#include "engine/Services.h"
#include "menu/ItemsManager.h"
#include "scenes/BuildList.h"
#include "tests/game/PuzzleFixture.h"
#include "tests/support/AdsTestKit.h"
#include "ui/AdLead.h"

using engine::GameObject;
using testing_support::PuzzleFixture;

namespace {

// Puts the house ads under the puzzle fixture. The using lines make the fixture's members public,
// because the functions in the EarlyCase rows are not members and reach the test from outside.
class HouseAdsPlayTest : public PuzzleFixture {
public:
    using PuzzleFixture::advanceUntil;
    using PuzzleFixture::h;
    using PuzzleFixture::manager;
    using PuzzleFixture::solve;
    using PuzzleFixture::stored;
    testing_support::SizedDevice device;
    app::HouseAds ads;

    void SetUp() override {
        PuzzleFixture::SetUp();
        // A deep enough copy to change the network settings for this test alone: the shared
        // shipped data stays as it is for the other tests.
        auto data = std::make_shared<content::GameData>(*testing_support::shippedData());
        data->ads.network.fillRate = 1; // every load fills, so the test knows what shows
        data->ads.network.latencyMin = data->ads.network.latencyMax = 0.2;
        ads = app::houseAdNetwork(data, 5);
        // Services holds plain pointers to objects this fixture owns, so TearDown clears them
        // before those objects go.
        engine::Services::ads = ads.network.get();
        engine::Services::device = &device;
    }
    void TearDown() override {
        engine::Services::ads = nullptr;
        engine::Services::device = nullptr;
        ads.network.reset(); // before the presenter it draws through
        ads.presenter.reset();
        PuzzleFixture::TearDown();
    }

    // Level 2, every ad loaded.
    void play() {
        // The saved values must be in the store before startLevel, which brings up the level from
        // them.
        h.store().setInt("levelNo", 2);
        h.store().setInt("firstTimeHint", 1);
        startLevel();
        // Loads take 0.2 s each, so 5 s leaves ample time for the rewarded ad to be ready, as the
        // next line checks.
        h.advance(5);
        ASSERT_TRUE(AdsManager::Instance->rewardedAdReady());
    }
    GameObject* adScreen() const { return h.find("HouseAds/FullScreen"); }
    // Returns an empty string while no ad is up, so it can be polled from before the ad appears
    // until it is closed.
    std::string countdown() const {
        GameObject* c = adScreen() ? adScreen()->findChild("Countdown/Label") : nullptr;
        return c ? c->getComponent<engine::Text>()->text : "";
    }
    // Closes the ad on screen when it says `at`, answering the question as a player would.
    void closeEarlyAt(const std::string& at) {
        advanceUntil([&] { return countdown() == at; }, 10);
        h.tap(adScreen()->findChild("Close"));
        GameObject* ask = adScreen()->findChild("Confirm");
        // A failed ASSERT leaves just this helper, not the test that called it. Callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(ask && ask->activeSelf());
        // Gives the question's buttons time to settle, otherwise the tap on CloseAd would come too
        // soon to count.
        h.advance(0.3);
        h.tap(ask->findChild("Card/Face/CloseAd"));
        h.step();
        EXPECT_EQ(adScreen(), nullptr);
        EXPECT_FALSE(h.engine().covered());
    }
    // Waits for the label that replaces the countdown. By then the reward is earned, so Close ends
    // the ad directly and there is no question to answer.
    void watchToTheEnd() {
        advanceUntil([&] { return countdown() == "Reward earned"; }, 10);
        h.tap(adScreen()->findChild("Close"));
        h.step();
    }
};

// One way of meeting a rewarded ad. The shared test body runs reach, closes the ad early, and then
// lets paidNothing check the state that this particular button would have changed.
struct EarlyCase {
    const char* name;
    std::function<void(HouseAdsPlayTest&)> reach; // up to the press that puts the ad on screen
    std::function<void(HouseAdsPlayTest&)> paidNothing;
};
// GoogleTest finds this by argument lookup and prints the row's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

// The fixture is already a test class, so the parameter comes in through WithParamInterface
// instead of deriving from TestWithParam, which would bring a second test base.
class ClosedEarly : public HouseAdsPlayTest, public ::testing::WithParamInterface<EarlyCase> {};

TEST_P(ClosedEarly, PaysNothingAndTheNextAdOfTheButtonPays) {
    const EarlyCase& c = GetParam();
    // The row's function has its own ASSERTs, which return from that function only. This turns
    // such a failure into an end of the whole test.
    ASSERT_NO_FATAL_FAILURE(c.reach(*this));
    ASSERT_NE(adScreen(), nullptr);
    ASSERT_NO_FATAL_FAILURE(closeEarlyAt("Reward in 3 s"));
    h.advance(16); // whatever follows the ad (the win panel's count-up) runs its course
    c.paidNothing(*this);
    // On the next level the video is back: a video button pays once watched.
    const int coins = stored("Score");
    // Adds the negative of the current count, so 3 hints become 0 whatever the earlier part of the
    // row left behind.
    GameConstants::UpdateHint(-GameConstants::hints); // none left: the hint button offers a video
    h.load("Pictolink");
    h.advance(4);
    h.tap(h.find("Canvas/BottomBar/Hint"));
    // Lets the panel open and settle before its video button is tapped.
    h.advance(0.6);
    h.tap(h.find("Canvas/PowerUpPanel/Card/Video"));
    h.step();
    ASSERT_NE(adScreen(), nullptr) << "the video button works again";
    watchToTheEnd();
    // The score is unchanged and the hints go from 0 to 1: the watched video paid in hints, once,
    // and nothing from the ad closed earlier arrived late as coins.
    EXPECT_EQ(stored("Score"), coins);
    EXPECT_EQ(stored("Hints"), 1);
}

// Three rows for three ways into a rewarded ad: one that starts by itself after a countdown, one
// from the win panel and one from the hint button. Each row's last step leaves the ad on screen,
// as the test body requires.
INSTANTIATE_TEST_SUITE_P(Formats, ClosedEarly,
                         ::testing::Values(EarlyCase{"TheCountdownsRewardedInterstitial",
                                                     [](HouseAdsPlayTest& t) {
                                                         t.play();
                                                         // With the counter at 3, solving the level opens the
                                                         // rewarded interstitial's panel, which the next
                                                         // check confirms. It has to be set before solve().
                                                         GameConstants::rewardedInterAdCounter = 3;
                                                         t.solve();
                                                         ASSERT_TRUE(
                                                             t.h.find("Canvas/RewardedInterAdPanel")->activeSelf());
                                                         // Nothing is tapped here: the panel's own countdown
                                                         // runs out within this time and puts the ad on
                                                         // screen.
                                                         t.h.advance(5.2);
                                                     },
                                                     [](HouseAdsPlayTest& t) {
                                                         EXPECT_EQ(t.stored("Score"), 100)
                                                             << "the level's own pay, not doubled";
                                                         // The saved score, the flag and the number on the
                                                         // win panel are checked separately, since the panel
                                                         // could show a doubled amount even if the store held
                                                         // the right one.
                                                         EXPECT_FALSE(t.manager().rewardedInterCalled);
                                                         EXPECT_EQ(t.manager().winPanelScore->text, "100");
                                                     }},
                                           EarlyCase{"TheDoubleRewardVideo",
                                                     [](HouseAdsPlayTest& t) {
                                                         t.play();
                                                         t.solve();
                                                         // The win panel's count-up has to finish before its
                                                         // double-reward button can be used.
                                                         t.h.advance(15);
                                                         t.h.tap(t.h.find("Canvas/WinPanel/Card/DoubleReward"));
                                                         t.h.step();
                                                     },
                                                     [](HouseAdsPlayTest& t) { EXPECT_EQ(t.stored("Score"), 100); }},
                                           EarlyCase{"ThePowerUpVideo",
                                                     [](HouseAdsPlayTest& t) {
                                                         // Set before play() so that the level starts without
                                                         // hints. The hint button then opens the power-up
                                                         // panel instead of spending a hint.
                                                         t.h.store().setInt("Hints", 0);
                                                         t.play();
                                                         t.h.tap(t.h.find("Canvas/BottomBar/Hint"));
                                                         t.h.advance(0.6);
                                                         t.h.tap(t.h.find("Canvas/PowerUpPanel/Card/Video"));
                                                         t.h.step();
                                                     },
                                                     [](HouseAdsPlayTest& t) {
                                                         EXPECT_EQ(t.stored("Hints", 0), 0);
                                                         t.h.tap(t.h.find("Canvas/PowerUpPanel/Card/Close"));
                                                         t.h.advance(0.5);
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The house ads from the first screen of a run, through the real build list.
class ConsentAdsTest : public ::testing::Test {
protected:
    testing_support::Harness h;
    testing_support::SizedDevice device;
    app::HouseAds ads;

    void SetUp() override {
        GameConstants::resetForNewRun();
        auto data = testing_support::shippedData();
        // Registers the game's own scenes, so that the tests can start from index 0 as a real run
        // does or load a scene by name.
        scenes::registerScenes(h.engine(), data);
        ads = app::houseAdNetwork(data, 9);
        engine::Services::ads = ads.network.get();
        engine::Services::device = &device;
    }
    void TearDown() override {
        // The plain pointers go first, then the network, then the presenter it draws through. The
        // statics are reset last so that the next test starts as a new run.
        engine::Services::ads = nullptr;
        engine::Services::device = nullptr;
        ads.network.reset();
        ads.presenter.reset();
        ui::AdLead::claim(); // a lead left over is this run's only
        GameConstants::resetForNewRun();
        engine::Log::setEnabled(true);
    }
    // Sums the loads started over the four formats, so a result of 0 rules out a request of any of
    // these kinds, not just a missing banner.
    int loadsAsked() const {
        int n = 0;
        for (auto f : {engine::AdFormat::Banner, engine::AdFormat::Interstitial, engine::AdFormat::Rewarded,
                       engine::AdFormat::RewardedInterstitial})
            n += ads.network->loadsStarted(f);
        return n;
    }
    // The container can be there without holding a banner, so its children are what counts.
    bool bannerShown() const {
        GameObject* b = h.find("HouseAds/Banners");
        return b && b->childCount() > 0;
    }
};

TEST_F(ConsentAdsTest, AFirstStartAsksForNoAdUntilTheDialogIsAnswered) {
    // Loaded by index to begin at the first scene of the build list, where the consent dialog is.
    ASSERT_TRUE(h.engine().loadScene(0));
    h.step();
    h.advance(20); // the player reads the dialog
    ASSERT_TRUE(h.find("Canvas/Consent/Dialog")->activeSelf());
    EXPECT_EQ(loadsAsked(), 0);
    // Stricter than having no loads: before the answer the network has not even been initialized.
    EXPECT_FALSE(ads.network->initialized());
    EXPECT_FALSE(bannerShown());
    h.tap(h.find("Canvas/Consent/Dialog/Card/Accept"));
    h.advance(3);
    EXPECT_GT(loadsAsked(), 0);
    EXPECT_TRUE(bannerShown()) << "the banner follows the answer";
}

TEST_F(ConsentAdsTest, ALaterStartKeepsItsTimeline) {
    // Marks the run as a later start, which the dialog does not hold up.
    h.store().setInt("IsFirstTime", 1);
    ASSERT_TRUE(h.engine().loadScene(0));
    h.step();
    // The clock reads 1.9 s here with nothing asked, then 3.1 s with the banner's load started,
    // then 4.6 s with the banner on screen.
    h.advance(1.9);
    EXPECT_EQ(loadsAsked(), 0);
    h.advance(1.2); // the banner is asked for 3 s after start, under the loading bar
    EXPECT_EQ(ads.network->loadsStarted(engine::AdFormat::Banner), 1);
    h.advance(1.5);
    EXPECT_TRUE(bannerShown());
}

} // namespace

namespace {

// Every screen shape: the full-screen ads cover the whole screen, the banner
// sits on the screen's bottom edge.
struct Shape {
    // Screen size in pixels.
    int w, h;
};
class HouseAdsOnEveryShape : public ::testing::TestWithParam<Shape> {};

TEST_P(HouseAdsOnEveryShape, FullScreenAdsCoverTheScreenAndTheBannerSitsOnItsBottomEdge) {
    const Shape shape = GetParam();
    GameConstants::resetForNewRun();
    testing_support::Harness h(1, shape.w, shape.h);
    testing_support::SizedDevice device;
    auto data = testing_support::shippedData();
    scenes::GameContent content = scenes::gameContent(*data);
    // The lambda holds the content by reference, so the content has to stay alive until the scene
    // is loaded. Both live in this function.
    h.engine().addScene("Pictolink", [&](engine::Scene& s) { scenes::buildPuzzleScene(s, content.puzzle); });
    app::HouseAds ads = app::houseAdNetwork(data, 2);
    engine::Services::ads = ads.network.get();
    engine::Services::device = &device;
    h.store().setInt("levelNo", 2);
    h.store().setInt("firstTimeHint", 1);
    // No hints, so that the hint button opens the panel with the rewarded video.
    h.store().setInt("Hints", 0);
    h.load("Pictolink");
    h.advance(6);

    // Slack in pixels for rounding in the layout.
    const float px = 1.5f;
    // Compares all four edges, since a centred screen of the wrong shape would miss on two of
    // them. On a 540-pixel width the left edge may be at most 1.5 and the right edge must reach
    // 538.5.
    auto covers = [&](GameObject* g) {
        ASSERT_NE(g, nullptr);
        const engine::Rect r = g->worldBounds();
        EXPECT_LE(r.x, px);
        EXPECT_LE(r.y, px);
        EXPECT_GE(r.x + r.w, shape.w - px);
        EXPECT_GE(r.y + r.h, shape.h - px);
    };
    GameObject* banners = h.find("HouseAds/Banners");
    ASSERT_TRUE(banners && banners->childCount() == 1);
    const engine::Rect strip = banners->child(0)->worldBounds();
    EXPECT_NEAR(strip.y, 0, px) << "on the screen's bottom edge";
    // The strip need not fill the width, so its centre is compared: 270 on a 540-pixel screen.
    EXPECT_NEAR(strip.x + strip.w / 2, shape.w / 2.0f, px);

    for (const char* format : {"interstitial", "rewarded"}) {
        SCOPED_TRACE(format);
        // The two formats are reached by different buttons: pausing brings the interstitial, the
        // hint panel's video the rewarded ad.
        if (std::string(format) == "interstitial") {
            h.tap(h.find("Canvas/TopBar/Pause"));
        } else {
            h.tap(h.find("Canvas/BottomBar/Hint"));
            h.advance(0.6);
            h.tap(h.find("Canvas/PowerUpPanel/Card/Video"));
        }
        h.step();
        GameObject* screen = h.find("HouseAds/FullScreen");
        if (!screen) { // no fill this time
            // Records the failure and goes on, so that the other format is still tried and the
            // cleanup at the end of the test is still reached.
            ADD_FAILURE() << "no ad";
            continue;
        }
        covers(screen);
        if (std::string(format) == "rewarded") {
            h.advance(0.4);
            h.tap(screen->findChild("Close"));
            // The question has to cover the screen as well, not just the ad beneath it.
            covers(screen->findChild("Confirm"));
            h.advance(0.4);
            h.tap(screen->findChild("Confirm/Card/Face/CloseAd"));
        } else {
            // Waits out the interstitial's close delay. The pause panel is still open under the
            // ad, so it is resumed before the next round needs the level's buttons.
            h.advance(2.2);
            h.tap(screen->findChild("Close"));
            h.advance(0.4);
            h.click("Canvas/PausePanel/Card/Resume");
        }
        h.advance(1.5);
    }
    // This test has no fixture to tear down, so it releases things itself in the same order: the
    // service pointers, the network, then the presenter.
    engine::Services::ads = nullptr;
    engine::Services::device = nullptr;
    ads.network.reset();
    ads.presenter.reset();
    GameConstants::resetForNewRun();
}

INSTANTIATE_TEST_SUITE_P(Shapes, HouseAdsOnEveryShape,
                         ::testing::Values(Shape{540, 960}, Shape{1080, 2340}, Shape{1080, 1920}, Shape{1200, 1600}),
                         [](const auto& info) {
                             // Gives names such as 1080x2340, using only letters and digits, which
                             // GoogleTest requires of a parameter name.
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

} // namespace

namespace {

// The main menu with the real house ads: the banner offers the first locked
// wallpaper; once the player buys it in the shop the banner offers something else.
TEST_F(ConsentAdsTest, ABannerStopsOfferingAWallpaperOnceItIsBought) {
    h.store().setInt("IsFirstTime", 1);
    // Coins to pay for the wallpaper. The stored wallpaper_1 value below confirms that the
    // purchase went through.
    h.store().setInt("Score", 2000);
    h.load("MainMenu");
    h.advance(5);
    // Returns a marker instead of an empty string when there is no banner. The last check needs
    // it: a banner that vanished would also differ from the bought wallpaper's name.
    auto headline = [&] {
        GameObject* b = h.find("HouseAds/Banners");
        GameObject* t = b && b->childCount() ? b->child(0)->findChild("Face/Headline") : nullptr;
        return t ? t->getComponent<engine::Text>()->text : std::string("<none>");
    };
    ASSERT_EQ(headline(), "Bubblegum Dream");
    h.tap(h.find("Canvas/ShopBtn"));
    h.advance(0.6);
    h.tap(h.find("Canvas/ShopPanel/Card/Wallpapers/Wallpaper1/Locked/Unlock"));
    // One frame after the purchase the banner on screen must already have changed, with no wait
    // for a new load.
    h.step();
    ASSERT_EQ(h.store().getInt("wallpaper_1", 0), 1);
    EXPECT_NE(headline(), "Bubblegum Dream");
    EXPECT_NE(headline(), "<none>");
}

} // namespace

namespace {

// The headline of the first banner, or an empty string if there is none. The equality check on it
// below therefore also proves that a banner is up.
std::string bannerHeadline(const testing_support::Harness& h) {
    GameObject* b = h.find("HouseAds/Banners");
    GameObject* t = b && b->childCount() ? b->child(0)->findChild("Face/Headline") : nullptr;
    return t ? t->getComponent<engine::Text>()->text : "";
}

// A call to action leads to what it advertised: in the menu at once, from a
// level on the next visit to the menu (the level is left alone).
TEST_F(ConsentAdsTest, TheBannersCallToActionOpensTheShopAtItsItemAtTheNextNaturalMoment) {
    h.store().setInt("IsFirstTime", 1);
    h.load("Pictolink");
    h.advance(6);
    ASSERT_EQ(bannerHeadline(h), "Bubblegum Dream");
    // The tap leaves a lead to the advertised item behind. It stays pending while the puzzle scene
    // is active.
    h.tap(h.find("HouseAds/Banners")->child(0)->findChild("Face/Action"));
    h.advance(0.5);
    EXPECT_EQ(h.engine().activeSceneName(), "Pictolink") << "the level goes on";
    // Entering the menu picks up the waiting lead. It opens the shop on the wallpapers tab and
    // marks Wallpaper1, the item the banner advertised.
    h.load("MainMenu");
    h.advance(1);
    ASSERT_TRUE(h.find("Canvas/ShopPanel")->activeSelf()) << "the shop opens on the next visit";
    EXPECT_TRUE(h.find("Canvas/ShopPanel/Card/Wallpapers")->activeSelf());
    EXPECT_TRUE(h.find("Canvas/ShopPanel/Card/Wallpapers/Wallpaper1/Spotlight")->activeInHierarchy())
        << "the advertised wallpaper is marked";

    // In the menu itself the shop opens as soon as the ad is left; a track's ad plays the track.
    h.click("Canvas/ShopPanel/Card/Close");
    h.advance(1);
    // Leaves the lead directly, without an ad, to choose the item: a track with index 2. That
    // index returns below as the clip being played and as the marked Track2.
    ui::AdLead::take({ui::AdLead::Kind::Track, 2});
    h.step();
    ASSERT_TRUE(h.find("Canvas/ShopPanel")->activeSelf());
    EXPECT_TRUE(h.find("Canvas/ShopPanel/Card/Music")->activeSelf());
    auto* shop = h.find("Canvas/ShopPanel")->getComponent<ItemsManager>();
    ASSERT_NE(shop, nullptr);
    // Following a track's lead also starts it playing, so both the playing flag and the clip index
    // are checked, not just the open tab.
    EXPECT_TRUE(shop->alreadyPlaying);
    EXPECT_EQ(shop->currentClipPlaying, 2);
    EXPECT_TRUE(h.find("Canvas/ShopPanel/Card/Music/Track2/Spotlight")->activeInHierarchy());
}

} // namespace
