#include "state/GameConstants.h"

#include "engine/Services.h"
#include "state/SaveKeys.h"
#include "state/SaveRules.h"
#include "state/StateListeners.h"
#include "state/Wallet.h"

using engine::Services;

// Constant-initialised, so they hold their values before any dynamic
// initialiser of another file can touch them.
WalletField GameConstants::score{0};
WalletField GameConstants::hints{1};
WalletField GameConstants::autoFill{1};
StateField<int32_t> GameConstants::musicOn{1};
StateField<int32_t> GameConstants::soundOn{1};
StateField<int32_t> GameConstants::vibrationOn{1};
StateField<int32_t> GameConstants::analyticsOn{1};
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

} // namespace

bool GameConstants::loaded() { return g_loaded; }

void GameConstants::resetForNewRun() { g_loaded = false; }

void GameConstants::ensureLoaded() {
    if (g_loaded) return;
    // Marked first and filled through raw(): nothing below may re-enter the load.
    g_loaded = true;
    // Values out of range are brought in before anything reads them.
    Services::store->setRules({SaveKeys::mergeRule, SaveKeys::validValue, &GameConstants::reloadStored});
    readStored();
    currentLevel.raw() = 0;
    wallPaperToUnlock.raw() = 1;
    MusicToUnlock.raw() = 1;
    interAdCounter.raw() = 2;
    rewardedInterAdCounter.raw() = 0;
    rewardedInterCalled.raw() = false;
}

void GameConstants::readStored() {
    score.field_.raw() = Services::store->getInt(SaveKeys::Score, 0);
    hints.field_.raw() = Services::store->getInt(SaveKeys::Hints, 1);
    autoFill.field_.raw() = Services::store->getInt(SaveKeys::AutoFill, 1);
    musicOn.raw() = Services::store->getInt(SaveKeys::Music, 1);
    soundOn.raw() = Services::store->getInt(SaveKeys::Sound, 1);
    vibrationOn.raw() = Services::store->getInt(SaveKeys::Vibration, 1);
    analyticsOn.raw() = Services::store->getInt(SaveKeys::Analytics, 1);
    firstTimeAds.raw() = Services::store->getInt(SaveKeys::FirstTimeAds, 0);
    firstTimeHint.raw() = Services::store->getInt(SaveKeys::FirstTimeHint, 0);
    currentWallPaper.raw() = Services::store->getInt(SaveKeys::CurrentWallpaper, 0);
    currentMusic.raw() = Services::store->getInt(SaveKeys::CurrentMusic, 0);
    Game3x3No.raw() = Services::store->getInt(SaveKeys::Game3x3No, 0);
    Game3x3x3No.raw() = Services::store->getInt(SaveKeys::Game3x3x3No, 0);
}

void GameConstants::reloadStored() {
    if (!g_loaded) return;
    readStored();
    for (StateChange c :
         {StateChange::Coins, StateChange::Hints, StateChange::AutoFill, StateChange::Music, StateChange::Sound})
        StateListeners::publish(c);
}

// Calling an operation touches the state, so each one loads it before its first
// write: a load after the write would read back the new value (unlockWallpaper
// would then change currentWallPaper in the same run).

void GameConstants::UpdateCoins() { Wallet::storeCoins(); }

// A power-up count never goes below zero, whatever a caller spends.
// A power-up used (val < 0) is also a play event for the level designers.
void GameConstants::UpdateHint(int val) {
    Wallet::addHints(val);
    if (val < 0 && Services::analytics) Services::analytics->designEvent("Hint used");
}

void GameConstants::UpdateAutoFill(int val) {
    Wallet::addAutoFills(val);
    if (val < 0 && Services::analytics) Services::analytics->designEvent("AutoFill used");
}

void GameConstants::UpdateMusic(int val) {
    ensureLoaded();
    Services::store->setInt(SaveKeys::Music, val);
    musicOn = val;
    StateListeners::publish(StateChange::Music);
}

void GameConstants::UpdateSound(int val) {
    ensureLoaded();
    Services::store->setInt(SaveKeys::Sound, val);
    soundOn = val;
    StateListeners::publish(StateChange::Sound);
}

void GameConstants::UpdateVibration(int val) {
    ensureLoaded();
    Services::store->setInt(SaveKeys::Vibration, val);
    vibrationOn = val;
}

void GameConstants::UpdateAnalytics(int val) {
    ensureLoaded();
    Services::store->setInt(SaveKeys::Analytics, val);
    analyticsOn = val;
    if (Services::analytics) Services::analytics->setConsent(analyticsAllowed());
}

bool GameConstants::analyticsAllowed() {
    return analyticsOn != 0 && Services::store->getInt(SaveKeys::IsFirstTime, 0) != 0;
}

void GameConstants::unlockWallpaper(int index) {
    ensureLoaded();
    Services::store->setInt(SaveKeys::wallpaperUnlocked(index), 1);
    Services::store->setInt(SaveKeys::CurrentWallpaper, index);
}

void GameConstants::unlockMusic(int index) {
    ensureLoaded();
    Services::store->setInt(SaveKeys::musicUnlocked(index), 1);
    Services::store->setInt(SaveKeys::CurrentMusic, index);
}

void GameConstants::selectWallpaper(int val) {
    ensureLoaded();
    Services::store->setInt(SaveKeys::CurrentWallpaper, val);
    currentWallPaper = val;
}

void GameConstants::selectMusic(int val) {
    ensureLoaded();
    Services::store->setInt(SaveKeys::CurrentMusic, val);
    currentMusic = val;
}
