// A child plays real levels and shop purchases on a real save and is killed
// (SIGKILL) at random moments. After every kill the save must open as it is
// and agree with itself: the coins are exactly what the stored level pays
// less the prices of what was bought, every gift up to the stored level is
// unlocked, and no price is paid without its item.
//
// PICTOLINK_KILLS sets the number of kills (make test-kill runs 200 and more),
// PICTOLINK_KILL_SEED the seed of the sweep.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/UI.h"
#include "level/Manager.h"
#include "loaders/MenuContent.h"
#include "platform/store/SqliteStore.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/Player.h"

namespace fs = std::filesystem;
using platform::SqliteStore;
using testing_support::Harness;
using testing_support::Player;

namespace {

// Episodes end here: the shop items bought in the sweep are the ones no gift
// reaches this early, so an unlocked one was always paid for.
constexpr int kLastLevel = 30;

struct Item {
    bool wallpaper;
    int index;
    int price;
    std::string key() const { return (wallpaper ? "wallpaper_" : "music_") + std::to_string(index); }
};

struct World {
    scenes::GameContent game;
    content::MenuContent menu;
    std::vector<Item> forSale;

    bool load(std::string& error) {
        const auto data = content::loadGameData(PICTOLINK_SOURCE_DIR, scenes::installNeeds(), error);
        if (!data) return false;
        game = scenes::gameContent(*data);
        menu = data->menu;
        auto giftLevel = [](const std::vector<Gifts>& gifts, int id) {
            for (const Gifts& g : gifts)
                if (g.giftId == id) return g.progressionLvls;
            return 1 << 30;
        };
        for (size_t i = 0; i < menu.wallpapers.size(); ++i)
            if (menu.wallpapers[i].price > 0 && giftLevel(game.puzzle.wallpaperGifts, int(i)) > kLastLevel + 5)
                forSale.push_back({true, int(i), menu.wallpapers[i].price});
        for (size_t i = 0; i < menu.tracks.size(); ++i)
            if (menu.tracks[i].price > 0 && giftLevel(game.puzzle.musicGifts, int(i)) > kLastLevel + 5)
                forSale.push_back({false, int(i), menu.tracks[i].price});
        return !forSale.empty();
    }
};

void pressButton(Harness& h, const std::string& path) {
    engine::GameObject* g = h.find(path);
    if (auto* b = g ? g->getComponent<engine::Button>() : nullptr) b->click();
    h.step();
}

// The child: plays until it is killed (or, should the parent vanish, for a minute).
[[noreturn]] void play(const World& world, const std::string& path, uint32_t seed) {
    alarm(60);
    Harness h(seed);
    std::string note;
    auto save = SqliteStore::open(path, &note);
    engine::Services::store = save.get();
    GameConstants::resetForNewRun();
    h.engine().addScene("Pictolink", [&](engine::Scene& s) { scenes::buildPuzzleScene(s, world.game.puzzle); });
    h.engine().addScene("MainMenu", [&](engine::Scene& s) { scenes::buildMainMenuScene(s, world.menu); });
    Player player(h);
    std::mt19937 rng(seed);
    for (;;) {
        if (rng() % 3 == 0) {
            // To the shop, and buy the first thing the balance covers.
            h.load("MainMenu");
            h.advance(0.3);
            player.tap("Canvas/ShopBtn");
            h.advance(0.4);
            for (const Item& item : world.forSale) {
                if (save->getInt(item.key(), 0) == 1 || GameConstants::score < item.price) continue;
                if (!item.wallpaper) player.tap("Canvas/ShopPanel/Card/MusicTab");
                pressButton(h, item.wallpaper ? "Canvas/ShopPanel/Card/Wallpapers/Wallpaper" +
                                                    std::to_string(item.index) + "/Locked/Unlock"
                                              : "Canvas/ShopPanel/Card/Music/Track" + std::to_string(item.index) +
                                                    "/Locked/Unlock");
                h.advance(0.2);
                break;
            }
        }
        if (save->getInt("levelNo", 1) > kLastLevel) {
            h.advance(1);
            continue;
        }
        h.load("Pictolink");
        h.advance(1.3);
        if (!player.solveBoard() && Manager::instance) Manager::instance->WINORFAIL(); // a side game, done
        // Anywhere from at once to after the next button shows.
        h.advance(static_cast<double>(rng() % 1400) / 100.0);
        if (Manager::instance) Manager::instance->NextClick();
        h.step();
    }
}

// What the save must hold after any kill; empty when it does.
std::string checkSave(const World& world, const std::string& path, int* levelOut) {
    std::string note;
    auto save = SqliteStore::open(path, &note);
    if (!note.empty()) return "the save did not open cleanly: " + note;
    if (!save->saveProblem().empty()) return save->saveProblem();
    const int level = save->getInt("levelNo", 1);
    *levelOut = level;
    int64_t coins = 0;
    for (int l = 1; l < level; ++l) coins += 100 + (l % 5 == 0 ? Manager::kCoinGift : 0);
    for (const Item& item : world.forSale)
        if (save->getInt(item.key(), 0) == 1) coins -= item.price;
    std::string wrong;
    if (save->getInt("Score", 0) != coins)
        wrong += "coins " + std::to_string(save->getInt("Score", 0)) + ", but level " + std::to_string(level) +
                 " and the purchases imply " + std::to_string(coins) + "; ";
    for (const Gifts& g : world.game.puzzle.musicGifts)
        if (g.progressionLvls < level && save->getInt("music_" + std::to_string(g.giftId), 0) != 1)
            wrong += "music gift " + std::to_string(g.giftId) + " of level " + std::to_string(g.progressionLvls) +
                     " missing; ";
    for (const Gifts& g : world.game.puzzle.wallpaperGifts)
        if (g.progressionLvls < level && save->getInt("wallpaper_" + std::to_string(g.giftId), 0) != 1)
            wrong += "wallpaper gift " + std::to_string(g.giftId) + " of level " + std::to_string(g.progressionLvls) +
                     " missing; ";
    // Winning level 5k stores 5k + 1 + 5 as the base of the next block's bar.
    const int intervals = level <= 5 ? 5 : 5 * ((level - 1) / 5) + 6;
    if (level > 1 && save->getInt("levelIntervels", 0) != intervals)
        wrong += "levelIntervels " + std::to_string(save->getInt("levelIntervels", 0)) + " at level " +
                 std::to_string(level) + "; ";
    return wrong;
}

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

TEST(KillSweep, EveryKillLeavesASaveThatOpensAndAgreesWithItsLevelAndPurchases) {
    World world;
    std::string error;
    ASSERT_TRUE(world.load(error)) << error;
    const int kills = envInt("PICTOLINK_KILLS", 20);
    std::mt19937 rng(static_cast<uint32_t>(envInt("PICTOLINK_KILL_SEED", 20261224)));
    storetest::TempDir dir;
    int episode = 0, highest = 0, bought = 0;
    std::string path = dir.file("save0.db");
    for (int k = 0; k < kills; ++k) {
        const uint32_t seed = static_cast<uint32_t>(rng());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) play(world, path, seed);
        usleep(static_cast<useconds_t>(20000 + rng() % 600000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "kill " << k << ": the child ended by itself (status " << status << ")";
        int level = 1;
        const std::string wrong = checkSave(world, path, &level);
        ASSERT_EQ(wrong, "") << "after kill " << k << " (seed " << seed << ", episode " << episode << ")";
        highest = std::max(highest, level);
        if (level > kLastLevel) {
            // A fresh save for the next episode; this one has proved itself.
            auto done = SqliteStore::open(path, nullptr);
            for (const Item& item : world.forSale) bought += done->getInt(item.key(), 0);
            path = dir.file("save" + std::to_string(++episode) + ".db");
        }
    }
    std::printf("kill sweep: %d kills, %d episodes finished, highest level %d, %d purchases in finished episodes\n",
                kills, episode, highest, bought);
    EXPECT_GT(highest, 3) << "the child must get somewhere between kills";
}

} // namespace
