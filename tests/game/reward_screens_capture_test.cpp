// Pictures of the reward and win screens on a small and a tall phone, played
// through the real scenes with the real house ads, into $PICTOLINK_CAPTURE_DIR:
//   PICTOLINK_CAPTURE_DIR=build/shots ./build/game_tests --gtest_filter='RewardScreens*'
// Without the variable the cases skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ads/AdsManager.h"
#include "app/HouseAdNetwork.h"
#include "engine/Services.h"
#include "scenes/BuildList.h"
#include "state/GameConstants.h"
#include "tests/support/AdsTestKit.h"
#include "tests/support/Harness.h"
#include "tests/support/Player.h"
#include "tests/support/ShippedData.h"

using engine::GameObject;
using testing_support::Harness;

namespace {

// Screen width and height, given to the harness and used in the picture names.
struct Size {
    int w, h;
};

// Wires a harness, the house ads and a device into the global engine::Services for one screen
// size. Services holds plain pointers to members of this fixture, so they must be cleared before
// those members go.
class RewardScreens : public ::testing::TestWithParam<Size> {
protected:
    std::string dir;
    std::unique_ptr<Harness> h;
    testing_support::SizedDevice device;
    app::HouseAds ads;

    void SetUp() override {
        const char* d = std::getenv("PICTOLINK_CAPTURE_DIR");
        if (!d) GTEST_SKIP() << "set PICTOLINK_CAPTURE_DIR to capture the screens";
        dir = d;
        GameConstants::resetForNewRun();
        h = std::make_unique<Harness>(7, GetParam().w, GetParam().h);
        // A copy of the shipped data, so that the changed fill rate stays out of the data other
        // tests share.
        auto data = std::make_shared<content::GameData>(*testing_support::shippedData());
        data->ads.network.fillRate = 1;
        scenes::registerScenes(h->engine(), data);
        ads = app::houseAdNetwork(data, 4);
        engine::Services::ads = ads.network.get();
        engine::Services::device = &device;
    }
    // Also runs after a skipped SetUp, when h and the ads were never filled; resetting empty
    // pointers does nothing. The service pointers are cleared first, so nothing can reach the ads
    // through them while they are torn down.
    void TearDown() override {
        engine::Services::ads = nullptr;
        engine::Services::device = nullptr;
        ads.network.reset();
        ads.presenter.reset();
        h.reset();
        GameConstants::resetForNewRun();
        engine::Log::setEnabled(true);
    }
    // Steps one frame first so that the latest changes are in the picture. A 540 by 960 run writes
    // 540x960-menu-play.png into the capture directory.
    void shot(const std::string& name) {
        h->step();
        const std::string file =
            dir + "/" + std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h) + "-" + name + ".png";
        EXPECT_TRUE(h->renderer().renderPng(file)) << file;
    }
    // Waits, then taps. A failed ASSERT leaves this helper only, and the test itself carries on
    // with its next step.
    void tap(const std::string& path, double before = 0.5) {
        h->advance(before);
        GameObject* g = h->find(path);
        ASSERT_NE(g, nullptr) << path;
        h->tap(g);
    }
    void level(int n) {
        h->store().setInt("levelNo", n);
        h->load("Pictolink");
        h->advance(2);
    }
};

// One long session in which the order matters: ad state left by one scene shapes the next, and the
// waits choose which moment of an animation is caught.
TEST_P(RewardScreens, Capture) {
    h->store().setInt("IsFirstTime", 1);
    h->store().setInt("levelNo", 12);
    h->store().setInt("firstTimeHint", 1);
    h->load("MainMenu");
    h->advance(5);
    shot("menu-play");

    level(2);
    testing_support::Player p(*h);
    ASSERT_TRUE(p.solveBoard());
    h->step();
    shot("board-won");
    h->advance(1.25);
    shot("celebration");
    h->advance(12);
    shot("win-settled");
    tap("Canvas/WinPanel/Card/DoubleReward", 0);
    h->advance(2);
    shot("ad-rewarded");
    tap("HouseAds/FullScreen/Close", 0);
    h->advance(0.4);
    shot("ad-rewarded-confirm");
    // Close on a rewarded ad first asks for confirmation, so leaving early takes this second tap.
    tap("HouseAds/FullScreen/Confirm/Card/Face/CloseAd", 0);
    h->advance(0.2);

    level(3); // at once after the early close: nothing to watch yet
    h->find("Canvas/NotEnoughCoinsPanel")->setActive(true);
    tap("Canvas/NotEnoughCoinsPanel/Card/Video", 0.35);
    h->advance(0.3);
    shot("no-video-toast");
    h->advance(3);
    shot("banner");
    tap("Canvas/NotEnoughCoinsPanel/Card/Close", 0);
    tap("Canvas/TopBar/Pause");
    h->advance(1);
    shot("ad-interstitial");
    h->advance(2);
    tap("HouseAds/FullScreen/Close", 0);
    h->advance(0.5);

    level(7); // the wallpaper milestone, its own wallpaper bought already
    // Stored after the level has loaded but before the win, which is when the gift is chosen.
    h->store().setInt("wallpaper_1", 1);
    ASSERT_TRUE(p.solveBoard());
    h->advance(9);
    shot("gift-wallpaper");

    level(4);
    // Set after the load and before the win, so that this win leads to the countdown, caught at 2
    // s, and then to the ad, caught at 6.5 s.
    GameConstants::rewardedInterAdCounter = 3;
    ASSERT_TRUE(p.solveBoard());
    h->advance(2);
    shot("countdown");
    h->advance(4.5);
    shot("ad-rewarded-interstitial");
}

// The test name uses the same width-by-height form as the picture names, so a failed case points
// to its files.
INSTANTIATE_TEST_SUITE_P(Phones, RewardScreens, ::testing::Values(Size{540, 960}, Size{1080, 2340}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

} // namespace
