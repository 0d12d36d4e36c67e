// The whole game on a save that a full disk keeps from being read at start:
// the player wins a level and buys two coin bundles and a wallpaper during the
// fault; when it clears, the next level's start merges the session into the
// save, and the game shows the merged progress.
#include <gtest/gtest.h>

#include <string>

#include "FaultVfs.h"
#include "SaveProbe.h"
#include "TempDir.h"
#include "level/Manager.h"
#include "loaders/MenuContent.h"
#include "platform/store/SqliteStore.h"
#include "scenes/GameContent.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/Player.h"
#include "tests/support/ShippedData.h"

using platform::SqliteStore;
using storetest::Fault;
using storetest::FaultVfs;
using storetest::storedValue;
using testing_support::Harness;
using testing_support::Player;

namespace {

TEST(StartFaultPlay, WinAndPurchasesDuringAFullDiskAtStartJoinTheSaveOnceItClears) {
    const auto data = testing_support::shippedData();
    const scenes::GameContent game = scenes::gameContent(*data);
    const content::MenuContent& menu = data->menu;
    const int bundle = menu.bundles.at(0).amount;
    const int price = menu.wallpapers.at(1).price;
    ASSERT_LE(price, 100 + 2 * bundle);

    storetest::TempDir dir;
    const std::string path = dir.file("save.db");
    SqliteStore::open(path, nullptr)
        ->setInts({{"levelNo", 12},
                   {"levelIntervels", 15},
                   {"Score", 900},
                   {"Hints", 3},
                   {"wallpaper_2", 1},
                   {"firstTimeHint", 1},
                   {"IsFirstTime", 1}});
    struct Clear {
        ~Clear() {
            FaultVfs::set(Fault::None);
            GameConstants::resetForNewRun();
        }
    } clear;
    SqliteStore::Options options;
    options.vfs = FaultVfs::install();
    options.retryDelayMs = 60000;
    FaultVfs::set(Fault::DiskFull);
    auto save = SqliteStore::open(path, nullptr, options);

    Harness h;
    engine::Services::store = save.get();
    GameConstants::resetForNewRun();
    h.engine().addScene("Pictolink", [&](engine::Scene& s) { scenes::buildPuzzleScene(s, game.puzzle); });
    h.engine().addScene("MainMenu", [&](engine::Scene& s) { scenes::buildMainMenuScene(s, menu); });
    Player player(h);
    h.load("Pictolink");
    h.advance(1.5);
    ASSERT_TRUE(Manager::instance);
    EXPECT_EQ(Manager::instance->currentLevel, 1) << "nothing could be read";
    ASSERT_TRUE(player.solveBoard());
    h.advance(16);

    h.load("MainMenu");
    h.advance(0.6);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(player.tap("Canvas/StoreBtn"));
        h.advance(0.5);
        ASSERT_TRUE(player.tap("Canvas/StorePanel/Card/Coins/Bundle0/Buy"));
        h.advance(0.5);
        ASSERT_TRUE(player.tap("Canvas/PurchaseSheet/Card/Confirm"));
        h.advance(1);
        h.load("MainMenu");
        h.advance(0.6);
    }
    ASSERT_TRUE(player.tap("Canvas/ShopBtn"));
    h.advance(0.5);
    ASSERT_TRUE(player.tap("Canvas/ShopPanel/Card/Wallpapers/Wallpaper1/Locked/Unlock"));
    h.advance(0.5);
    EXPECT_EQ(GameConstants::score, 100 + 2 * bundle - price);
    EXPECT_NE(save->saveProblem(), "");
    EXPECT_EQ(storedValue(path, "Score"), 900) << "nothing written over the save it could not read";

    FaultVfs::set(Fault::None);
    h.load("Pictolink");
    h.advance(1.5);
    EXPECT_EQ(save->saveProblem(), "");
    EXPECT_TRUE(save->saved());
    const int coins = 900 + 100 + 2 * bundle - price;
    EXPECT_EQ(storedValue(path, "Score"), coins) << "coins by their change";
    EXPECT_EQ(storedValue(path, "levelNo"), 12) << "the higher level";
    EXPECT_EQ(storedValue(path, "wallpaper_1"), 1) << "the purchase";
    EXPECT_EQ(storedValue(path, "wallpaper_2"), 1);
    EXPECT_EQ(storedValue(path, "Hints"), 3);
    EXPECT_EQ(GameConstants::score, coins) << "the game shows the merged balance";
    ASSERT_TRUE(Manager::instance);
    EXPECT_EQ(Manager::instance->currentLevel, 12);
}

} // namespace
