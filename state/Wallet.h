#pragma once
// The one door to the player's coins ("Score"), hints ("Hints") and auto-fills
// ("autoFill"). Everyone reads them as GameConstants::score, hints and autoFill;
// only the wallet changes them. Every change stops at the 32-bit limits (a
// power-up count also at 0), is stored at once, or with the step it is part of,
// and is published to the StateListeners as Coins, Hints or AutoFill: the labels
// that show them subscribe there.
#include <cstdint>

#include "state/GameConstants.h"
#include "state/StateStep.h"

class Wallet {
public:
    // Coins come in: a level's pay, a gift, a reward.
    static void earn(int64_t coins);
    static void earn(StateStep& step, int64_t coins);
    // Coins go out with the rest of `step` (the price of what it buys). False,
    // and nothing changes, when the balance does not cover the price.
    static bool spend(StateStep& step, int64_t coins);
    static bool canAfford(int64_t coins) { return GameConstants::score >= coins; }

    // Power-ups gained (n > 0) or used (n < 0).
    static void addHints(int64_t n);
    static void addHints(StateStep& step, int64_t n);
    static void addAutoFills(int64_t n);
    static void addAutoFills(StateStep& step, int64_t n);

    // Grants (the store's bundles, a doubled level reward) add to the stored
    // total and the running one becomes that sum: on a fresh install "Hints"
    // is absent, so a hint grant starts from 0, not from the free hint.
    static void grantCoins(int64_t coins);
    static void grantHints(int64_t n);
    static void grantAutoFills(int64_t n);

    // At the start of a level: a save without a balance gets its 0 in `step`,
    // and the run takes the stored balance.
    static void open(StateStep& step);
    // Stores the balance as it stands and publishes it.
    static void storeCoins();

private:
    enum class Purse { Coins, Hints, AutoFill };
    static void add(StateStep& step, Purse purse, int64_t n);
    static void grant(Purse purse, int64_t n);
    static void put(StateStep& step, Purse purse, int64_t value);
    static WalletField& field(Purse purse);
    static const char* key(Purse purse);
    static StateChange change(Purse purse);
};
