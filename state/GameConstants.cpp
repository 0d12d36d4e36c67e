#include "state/GameConstants.h"

#include "engine/Services.h"
#include "state/StateListeners.h"

// Constant-initialised, so they hold their values before any dynamic
// initialiser of another file can touch them.
StateField<int32_t> GameConstants::score{0};
StateField<int32_t> GameConstants::hints{1};
StateField<int32_t> GameConstants::autoFill{1};
StateField<int32_t> GameConstants::musicOn{1};
StateField<int32_t> GameConstants::soundOn{1};
StateField<int32_t> GameConstants::vibrationOn{1};
StateField<int32_t> GameConstants::firstTimeAds{0};
StateField<int32_t> GameConstants::firstTimeHint{0};
StateField<int32_t> GameConstants::currentLevel{0};
StateField<int32_t> GameConstants::currentWallPaper{0};
StateField<int32_t> GameConstants::currentMusic{0};
StateField<int32_t> GameConstants::wallPaperToUnlock{1};
StateField<int32_t> GameConstants::MusicToUnlock{1};
StateField<int32_t> GameConstants::interAdCounter{2};
StateField<int32_t> GameConstants::rewardedInterAdCounter{0};
StateField<bool> GameConstants::rewardedInterCalled{false};
StateField<int32_t> GameConstants::Game3x3No{0};
StateField<int32_t> GameConstants::Game3x3x3No{0};

namespace {

bool g_loaded = false;
bool g_reportedNoStore = false;

// Without a store the game still runs on defaults; say so once, not per write.
engine::KeyValueStore* store() {
    engine::KeyValueStore* s = engine::Services::store;
    if (!s && !g_reportedNoStore) {
        g_reportedNoStore = true;
        engine::Log::line("GameConstants: no save store installed; using defaults and keeping nothing");
    }
    return s;
}

int32_t read(const char* key, int32_t def) {
    engine::KeyValueStore* s = store();
    return s ? s->getInt(key, def) : def;
}

void write(const std::string& key, int32_t value) {
    if (engine::KeyValueStore* s = store()) s->setInt(key, value);
}

} // namespace

bool GameConstants::loaded() { return g_loaded; }

void GameConstants::resetForNewRun() {
    g_loaded = false;
    g_reportedNoStore = false;
}

void GameConstants::ensureLoaded() {
    if (g_loaded) return;
    // Marked first and filled through raw(): nothing below may re-enter the load.
    g_loaded = true;
    score.raw() = read("Score", 0);
    hints.raw() = read("Hints", 1);
    autoFill.raw() = read("autoFill", 1);
    musicOn.raw() = read("music", 1);
    soundOn.raw() = read("sound", 1);
    vibrationOn.raw() = read("vibration", 1);
    firstTimeAds.raw() = read("firstTimeAds", 0);
    firstTimeHint.raw() = read("firstTimeHint", 0);
    currentLevel.raw() = 0;
    currentWallPaper.raw() = read("currentwallpaper", 0);
    currentMusic.raw() = read("currentMusic", 0);
    wallPaperToUnlock.raw() = 1;
    MusicToUnlock.raw() = 1;
    interAdCounter.raw() = 2;
    rewardedInterAdCounter.raw() = 0;
    rewardedInterCalled.raw() = false;
    Game3x3No.raw() = read("Game3x3No", 0);
    Game3x3x3No.raw() = read("Game3x3x3No", 0);
}

// Calling an operation touches the state, so each one loads it before its first
// write: a load after the write would read back the new value (unlockWallpaper
// would then change currentWallPaper in the same run).

void GameConstants::UpdateCoins() {
    write("Score", score);
    StateListeners::publish(StateChange::Coins);
}

void GameConstants::UpdateHint(int val) {
    hints += val;
    write("Hints", hints);
    StateListeners::publish(StateChange::Hints);
}

void GameConstants::UpdateAutoFill(int val) {
    autoFill += val;
    write("autoFill", autoFill);
    StateListeners::publish(StateChange::AutoFill);
}

void GameConstants::UpdateMusic(int val) {
    ensureLoaded();
    write("music", val);
    musicOn = val;
    StateListeners::publish(StateChange::Music);
}

void GameConstants::UpdateSound(int val) {
    ensureLoaded();
    write("sound", val);
    soundOn = val;
    StateListeners::publish(StateChange::Sound);
}

void GameConstants::UpdateVibration(int val) {
    ensureLoaded();
    write("vibration", val);
    vibrationOn = val;
}

void GameConstants::unlockWallpaper(int index) {
    ensureLoaded();
    write("wallpaper_" + std::to_string(index), 1);
    write("currentwallpaper", index);
}

void GameConstants::unlockMusic(int index) {
    ensureLoaded();
    write("music_" + std::to_string(index), 1);
    write("currentMusic", index);
}

void GameConstants::selectWallpaper(int val) {
    ensureLoaded();
    write("currentwallpaper", val);
    currentWallPaper = val;
}

void GameConstants::selectMusic(int val) {
    ensureLoaded();
    write("currentMusic", val);
    currentMusic = val;
}
