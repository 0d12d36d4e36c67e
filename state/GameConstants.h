#pragma once
// The game state of the whole run, mirrored from the save store. Loaded the
// first time any field is touched; every change is written to the store at once
// by the operation that makes it.
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/Services.h"
#include "state/StateListeners.h"
#include "state/StateStep.h"

// Coins and counts stop at the 32-bit limits instead of wrapping round.
inline int32_t saturatingAdd(int32_t a, int64_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(sum);
}

// A static field of GameConstants: reading or writing it first loads the state.
template <class T>
class StateField {
public:
    constexpr explicit StateField(T initial) : value_(initial) {}
    operator T() const { return ref(); }
    StateField& operator=(T v) {
        ref() = v;
        return *this;
    }
    StateField& operator+=(T v) {
        if constexpr (std::is_same_v<T, int32_t>)
            ref() = saturatingAdd(ref(), v);
        else
            ref() += v;
        return *this;
    }
    StateField& operator-=(T v) {
        if constexpr (std::is_same_v<T, int32_t>)
            ref() = saturatingAdd(ref(), -static_cast<int64_t>(v));
        else
            ref() -= v;
        return *this;
    }
    T& ref() const;
    T& raw() { return value_; } // for the loader only

private:
    mutable T value_;
};

// The coin balance and the power-up counts: read like any other field, changed
// only by the Wallet (state/Wallet.h).
class WalletField {
public:
    constexpr explicit WalletField(int32_t initial) : field_(initial) {}
    operator int32_t() const { return field_; }

private:
    friend class Wallet;
    friend class GameConstants; // the load
    StateField<int32_t> field_;
};

class GameConstants {
public:
    static WalletField score;
    static WalletField hints;
    static WalletField autoFill;
    static StateField<int32_t> musicOn;
    static StateField<int32_t> soundOn;
    static StateField<int32_t> vibrationOn;
    static StateField<int32_t> analyticsOn;
    static StateField<int32_t> firstTimeAds;
    static StateField<int32_t> firstTimeHint;
    static StateField<int32_t> currentLevel;
    static StateField<int32_t> currentWallPaper;
    static StateField<int32_t> currentMusic;
    static StateField<int32_t> wallPaperToUnlock;
    static StateField<int32_t> MusicToUnlock;
    static StateField<int32_t> interAdCounter;
    static StateField<int32_t> rewardedInterAdCounter;
    static StateField<bool> rewardedInterCalled;
    static StateField<int32_t> Game3x3No;
    static StateField<int32_t> Game3x3x3No;

    // Coins, hints and auto-fills change through the wallet; these are its
    // everyday doors: store the balance as it stands, add val to a count.
    static void UpdateCoins();
    static void UpdateHint(int val);
    static void UpdateAutoFill(int val);
    static void UpdateMusic(int val);
    static void UpdateSound(int val);
    static void UpdateVibration(int val);
    // The settings' analytics switch: stores it and tells the analytics
    // service, which records (and uploads) only while this is 1 and the player
    // has accepted the consent dialog; 0 deletes what waits to be sent.
    static void UpdateAnalytics(int val);
    // Whether play events may be recorded now: the dialog accepted and the switch on.
    static bool analyticsAllowed();
    static void unlockWallpaper(int index);
    static void unlockMusic(int index);
    static void selectWallpaper(int val);
    static void selectMusic(int val);

    // Stores a step of several keys at once (see StateStep), then tells the
    // listeners what the wallet changed in it. One player action, one step.
    static void commit(StateStep& step) { step.commit(); }
    static StateStep step() { return StateStep(); }

    // Loads the fields from the store if this run has not done so yet.
    static void ensureLoaded();
    // Starts "a new run of the program": forgets the loaded state so the next
    // touch reloads it from the store. For tests and the harness.
    static void resetForNewRun();
    static bool loaded();
    // Takes the stored fields again and tells the listeners: the save that
    // could not be read at start has been read, with this session merged in.
    static void reloadStored();

private:
    static void readStored();
};

template <class T>
T& StateField<T>::ref() const {
    GameConstants::ensureLoaded();
    return value_;
}
