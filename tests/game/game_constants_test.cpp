// The run's game state against the save store, the labels it refreshes, and the
// wallpaper image that follows the selection.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "connect/HintsAndAutoFillManager.h"
#include "level/Manager.h"
#include "menu/changeWallPapers.h"
#include "state/GameConstants.h"
#include "state/Wallet.h"
#include "tests/support/Harness.h"

using engine::GameObject;

namespace {

class GameConstantsTest : public ::testing::Test {
protected:
    testing_support::Harness h;

    void SetUp() override { GameConstants::resetForNewRun(); }
    void TearDown() override {
        GameConstants::resetForNewRun();
        Manager::instance.reset();
    }
    // The program ends and starts again on the same save.
    void restart() { GameConstants::resetForNewRun(); }
    std::map<std::string, int32_t> saved() { return h.store().values(); }
};

// Every field as loaded, in declaration order.
std::vector<int32_t> snapshot() {
    return {GameConstants::score,
            GameConstants::hints,
            GameConstants::autoFill,
            GameConstants::musicOn,
            GameConstants::soundOn,
            GameConstants::vibrationOn,
            GameConstants::firstTimeAds,
            GameConstants::firstTimeHint,
            GameConstants::currentLevel,
            GameConstants::currentWallPaper,
            GameConstants::currentMusic,
            GameConstants::wallPaperToUnlock,
            GameConstants::MusicToUnlock,
            GameConstants::interAdCounter,
            GameConstants::rewardedInterAdCounter,
            GameConstants::rewardedInterCalled ? 1 : 0,
            GameConstants::Game3x3No,
            GameConstants::Game3x3x3No};
}

TEST_F(GameConstantsTest, FreshInstallLoadsTheDefaultsAndWritesNothing) {
    EXPECT_FALSE(GameConstants::loaded());
    EXPECT_EQ(snapshot(), (std::vector<int32_t>{0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0, 0}));
    EXPECT_TRUE(GameConstants::loaded());
    EXPECT_TRUE(saved().empty());
}

TEST_F(GameConstantsTest, ASaveIsReadInFullOnFirstTouchAndNotAgainUntilTheNextRun) {
    const std::map<std::string, int32_t> save = {{"Score", 750},
                                                 {"Hints", 4},
                                                 {"autoFill", 5},
                                                 {"music", 0},
                                                 {"sound", 0},
                                                 {"vibration", 0},
                                                 {"firstTimeAds", 1},
                                                 {"firstTimeHint", 1},
                                                 {"levelNo", 12},
                                                 {"currentwallpaper", 3},
                                                 {"currentMusic", 2},
                                                 {"Game3x3No", 9},
                                                 {"Game3x3x3No", 2},
                                                 {"interAdCounter", 7},
                                                 {"rewardedInterAdCounter", 7}};
    for (auto& [k, v] : save) h.store().setInt(k, v);

    GameConstants::interAdCounter += 1; // the first touch may be a write to any field
    EXPECT_EQ(snapshot(), (std::vector<int32_t>{750, 4, 5, 0, 0, 0, 1, 1, 0, 3, 2, 1, 1, 3, 0, 0, 9, 2}))
        << "the level and the ad counters are not taken from the save";
    EXPECT_EQ(saved(), save) << "loading writes nothing";

    h.store().setInt("Score", 1);
    EXPECT_EQ(GameConstants::score, 750) << "loaded once per run";
    restart();
    EXPECT_EQ(GameConstants::score, 1);
    EXPECT_EQ(GameConstants::interAdCounter, 2) << "ad counters start again with every run";
}

// UpdateHint and UpdateAutoFill are the same operation on different fields.
struct CounterCase {
    const char* name;
    const char* key;
    std::function<void(int)> update;
    std::function<int32_t()> field;
};

void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

class PowerUpCounters : public GameConstantsTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(PowerUpCounters, SpendingTheFreeOneStoresZeroForTheNextRun) {
    const CounterCase& c = GetParam();
    c.update(-1);
    EXPECT_EQ(c.field(), 0);
    EXPECT_EQ(h.store().getInt(c.key, -99), 0);
    restart();
    EXPECT_EQ(c.field(), 0);
}

TEST_P(PowerUpCounters, GainsAddUpInFieldAndStore) {
    const CounterCase& c = GetParam();
    h.store().setInt(c.key, 0);
    c.update(1);
    c.update(1);
    EXPECT_EQ(c.field(), 2);
    EXPECT_EQ(h.store().getInt(c.key, -99), 2);
}

TEST_P(PowerUpCounters, ACountNeverGoesBelowZero) {
    const CounterCase& c = GetParam();
    c.update(-1);
    c.update(-1);
    EXPECT_EQ(c.field(), 0);
    EXPECT_EQ(h.store().getInt(c.key, -99), 0);
    c.update(1);
    EXPECT_EQ(c.field(), 1) << "a spend beyond zero is not owed back";
}

TEST_P(PowerUpCounters, StopAtTheThirtyTwoBitLimitsInsteadOfWrapping) {
    const CounterCase& c = GetParam();
    h.store().setInt(c.key, INT32_MAX);
    c.update(1);
    EXPECT_EQ(c.field(), INT32_MAX);
    EXPECT_EQ(h.store().getInt(c.key, 0), INT32_MAX);
}

INSTANTIATE_TEST_SUITE_P(HintsAndAutoFill, PowerUpCounters,
                         ::testing::Values(CounterCase{"hints", "Hints", GameConstants::UpdateHint,
                                                       [] { return int32_t(GameConstants::hints); }},
                                           CounterCase{"autoFill", "autoFill", GameConstants::UpdateAutoFill,
                                                       [] { return int32_t(GameConstants::autoFill); }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SettingCase {
    const char* key;
    std::function<void(int)> update;
    std::function<int32_t()> field;
};

TEST_F(GameConstantsTest, SettingsAreStoredAndTakeEffectWithoutASoundManager) {
    const std::vector<SettingCase> cases = {
        {"music", GameConstants::UpdateMusic, [] { return int32_t(GameConstants::musicOn); }},
        {"sound", GameConstants::UpdateSound, [] { return int32_t(GameConstants::soundOn); }},
        {"vibration", GameConstants::UpdateVibration, [] { return int32_t(GameConstants::vibrationOn); }},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.key);
        c.update(0);
        EXPECT_EQ(c.field(), 0);
        EXPECT_EQ(h.store().getInt(c.key, -99), 0);
        restart();
        EXPECT_EQ(c.field(), 0);
        c.update(1);
        EXPECT_EQ(c.field(), 1);
        EXPECT_EQ(h.store().getInt(c.key, -99), 1);
    }
    EXPECT_TRUE(h.audio().calls().empty()) << "nothing audible without a sound manager";
}

struct UnlockCase {
    const char* name;
    std::function<void(int)> unlock;
    std::function<void(int)> select;
    const char* prefix;
    const char* selectionKey;
    std::function<int32_t()> selection;
};

void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }

class Unlocks : public GameConstantsTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(Unlocks, StoreTheUnlockAndSelectionButLeaveTheFieldForNextRun) {
    const UnlockCase& c = GetParam();
    h.store().setInt(c.selectionKey, 1);
    c.unlock(3); // also the first touch of this run
    EXPECT_EQ(h.store().getInt(std::string(c.prefix) + "3", 0), 1);
    EXPECT_FALSE(h.store().hasKey(std::string(c.prefix) + "1"));
    EXPECT_EQ(h.store().getInt(c.selectionKey, 0), 3);
    EXPECT_EQ(c.selection(), 1) << "the running selection stays";
    restart();
    EXPECT_EQ(c.selection(), 3);
}

TEST_P(Unlocks, SelectStoresAndChangesTheSelectionAtOnce) {
    const UnlockCase& c = GetParam();
    c.select(4);
    EXPECT_EQ(c.selection(), 4);
    EXPECT_EQ(h.store().getInt(c.selectionKey, 0), 4);
    EXPECT_FALSE(h.store().hasKey(std::string(c.prefix) + "4")) << "selecting unlocks nothing";
}

INSTANTIATE_TEST_SUITE_P(WallpaperAndMusic, Unlocks,
                         ::testing::Values(UnlockCase{"wallpaper", GameConstants::unlockWallpaper,
                                                      GameConstants::selectWallpaper, "wallpaper_", "currentwallpaper",
                                                      [] { return int32_t(GameConstants::currentWallPaper); }},
                                           UnlockCase{"music", GameConstants::unlockMusic, GameConstants::selectMusic,
                                                      "music_", "currentMusic",
                                                      [] { return int32_t(GameConstants::currentMusic); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameConstantsTest, UnlockKeysSpellTheIndexInDecimal) {
    GameConstants::unlockWallpaper(12);
    GameConstants::unlockMusic(0);
    EXPECT_EQ(saved(), (std::map<std::string, int32_t>{
                           {"wallpaper_12", 1}, {"currentwallpaper", 12}, {"music_0", 1}, {"currentMusic", 0}}));
}

// ---- labels refreshed through the scene's objects ----

class StateLabelsTest : public GameConstantsTest {
protected:
    bool withCoinLabel = true;

    void SetUp() override {
        GameConstantsTest::SetUp();
        h.engine().addScene("Labels", [this](engine::Scene& s) {
            GameObject* canvas = s.createObject("Canvas");
            canvas->addComponent<engine::Canvas>();
            auto* powerUps = s.createObject("PowerUps", canvas)->addComponent<HintsAndAutoFillManager>();
            powerUps->hintsAvailable = s.createObject("Hints", canvas)->addComponent<engine::Text>();
            powerUps->autoFillAvailable = s.createObject("AutoFill", canvas)->addComponent<engine::Text>();
            // A level controller that never runs: only its coin label matters here.
            GameObject* level = s.createObject("Level", canvas);
            level->setActive(false);
            auto* manager = level->addComponent<Manager>();
            if (withCoinLabel) manager->score = s.createObject("Coins", canvas)->addComponent<engine::Text>();
        });
    }
    void load() {
        h.load("Labels");
        Manager::instance = h.find("Canvas/Level")->getComponent<Manager>();
        h.advance(1); // the counters show their first values
    }
    std::string label(const std::string& name) { return h.find("Canvas/" + name)->getComponent<engine::Text>()->text; }
};

TEST_F(StateLabelsTest, CountersAndCoinsRefreshTheirLabels) {
    load();
    GameConstants::UpdateHint(1);
    EXPECT_EQ(label("Hints"), "2");
    GameConstants::UpdateAutoFill(-1);
    EXPECT_EQ(label("AutoFill"), "0");
    Wallet::earn(1250);
    EXPECT_EQ(label("Coins"), "1250");
    EXPECT_EQ(h.store().getInt("Score", 0), 1250);
}

TEST_F(StateLabelsTest, CoinsAreStoredWhenTheControllerOrItsLabelIsAbsent) {
    withCoinLabel = false;
    load();
    Wallet::earn(30);
    EXPECT_EQ(h.store().getInt("Score", 0), 30);
    Manager::instance.reset();
    Wallet::earn(10);
    EXPECT_EQ(h.store().getInt("Score", 0), 40);
}

TEST_F(GameConstantsTest, WithoutASaveTheRunStartsOnDefaultsAndKeepsItsProgressInMemoryOnly) {
    engine::Services::store = nullptr; // the in-memory store of a run without a save
    EXPECT_EQ(GameConstants::hints, 1);
    GameConstants::UpdateHint(1);
    GameConstants::unlockWallpaper(2);
    GameConstants::selectMusic(1);
    EXPECT_EQ(engine::Services::store->getInt("Hints", 0), 2);
    EXPECT_EQ(engine::Services::store->getInt("wallpaper_2", 0), 1);
    engine::Services::store = &h.store();
    EXPECT_EQ(GameConstants::hints, 2);
    EXPECT_EQ(GameConstants::currentMusic, 1);
    EXPECT_TRUE(saved().empty());
    restart();
    EXPECT_EQ(GameConstants::hints, 1) << "the next run keeps nothing of it";
}

// ---- changeWallPapers ----

class WallpaperTest : public GameConstantsTest {
protected:
    std::vector<std::string> wallpapers = {"wall/a", "wall/b", "wall/c"};
    bool withImage = true;

    void SetUp() override {
        GameConstantsTest::SetUp();
        h.engine().addScene("Wall", [this](engine::Scene& s) {
            GameObject* canvas = s.createObject("Canvas");
            canvas->addComponent<engine::Canvas>();
            GameObject* bg = s.createObject("Background", canvas);
            if (withImage) bg->addComponent<engine::Image>()->picture = "wall/authored";
            bg->addComponent<changeWallPapers>()->wallpapers = wallpapers;
        });
    }
    void load() {
        h.load("Wall");
        h.advance(0.1);
    }
    GameObject* background() { return h.find("Canvas/Background"); }
    std::string picture() { return background()->getComponent<engine::Image>()->picture; }
};

TEST_F(WallpaperTest, ShowsTheSelectedWallpaperAndFollowsANewSelection) {
    h.store().setInt("currentwallpaper", 1);
    load();
    EXPECT_EQ(picture(), "wall/b");
    GameConstants::selectWallpaper(2);
    background()->getComponent<changeWallPapers>()->changeWallpaper();
    EXPECT_EQ(picture(), "wall/c");
}

struct WallCase {
    const char* name;
    std::vector<std::string> wallpapers;
    int selected;
};

void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class WallpaperKeepsPicture : public WallpaperTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallpaperKeepsPicture, WhenThereIsNoPictureForTheSelection) {
    wallpapers = GetParam().wallpapers;
    h.store().setInt("currentwallpaper", GetParam().selected);
    load();
    EXPECT_EQ(picture(), "wall/authored");
    background()->getComponent<changeWallPapers>()->changeWallpaper();
    EXPECT_EQ(picture(), "wall/authored");
}

INSTANTIATE_TEST_SUITE_P(Cases, WallpaperKeepsPicture,
                         ::testing::Values(WallCase{"emptyList", {}, 0},
                                           WallCase{"indexPastTheEnd", {"wall/a", "wall/b"}, 2},
                                           WallCase{"negativeIndex", {"wall/a"}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallpaperTest, AnObjectWithoutAnImageIsLeftAlone) {
    withImage = false;
    load();
    background()->getComponent<changeWallPapers>()->changeWallpaper();
    EXPECT_EQ(background()->getComponent<engine::Image>(), nullptr);
}

} // namespace
