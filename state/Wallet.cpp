/*
 * Maps a purse to its live field, save key and change notice, then sends balance changes through
 * one clamped write. That write alters the live field at once but only queues the save and the
 * notice, so a caller who passes a step must commit it. The overloads without a step open, fill
 * and commit their own.
 */
#include "state/Wallet.h"

#include <algorithm>

#include "state/SaveKeys.h"

WalletField& Wallet::field(Purse purse) {
    switch (purse) {
    case Purse::Hints: return GameConstants::hints;
    case Purse::AutoFill: return GameConstants::autoFill;
    case Purse::Coins: break;
    }
    return GameConstants::score;
}

const char* Wallet::key(Purse purse) {
    switch (purse) {
    case Purse::Hints: return SaveKeys::Hints;
    case Purse::AutoFill: return SaveKeys::AutoFill;
    case Purse::Coins: break;
    }
    return SaveKeys::Score;
}

StateChange Wallet::change(Purse purse) {
    switch (purse) {
    case Purse::Hints: return StateChange::Hints;
    case Purse::AutoFill: return StateChange::AutoFill;
    case Purse::Coins: break;
    }
    return StateChange::Coins;
}

// The one place where a balance or a count is written. Assigning the field
// loads the state first if this run has not, so the load never reads back the
// value written here.
void Wallet::put(StateStep& step, Purse purse, int64_t value) {
    // The sum arrives in 64 bits, so 2147483647 coins plus 10 is cut back to 2147483647 instead of
    // wrapping. With 1 hint left, adding -3 gives 0.
    const int64_t floor = purse == Purse::Coins ? INT32_MIN : 0;
    const int32_t v = static_cast<int32_t>(std::clamp<int64_t>(value, floor, INT32_MAX));
    field(purse).field_ = v;
    step.set(key(purse), v);
    step.changed(change(purse));
}

void Wallet::add(StateStep& step, Purse purse, int64_t n) { put(step, purse, int32_t(field(purse)) + n); }

void Wallet::grant(Purse purse, int64_t n) {
    StateStep step;
    // The step is new, so this reads the stored total: with 5 stored, 6 running and 3 granted,
    // both become 8.
    put(step, purse, step.get(key(purse), 0) + n);
    step.commit();
}

void Wallet::earn(StateStep& step, int64_t coins) { add(step, Purse::Coins, coins); }

void Wallet::earn(int64_t coins) {
    StateStep step;
    earn(step, coins);
    step.commit();
}

bool Wallet::spend(StateStep& step, int64_t coins) {
    // Checked before anything is queued, so a refusal leaves nothing to undo.
    if (!canAfford(coins)) return false;
    add(step, Purse::Coins, -coins);
    return true;
}

void Wallet::addHints(StateStep& step, int64_t n) { add(step, Purse::Hints, n); }

void Wallet::addHints(int64_t n) {
    StateStep step;
    addHints(step, n);
    step.commit();
}

void Wallet::addAutoFills(StateStep& step, int64_t n) { add(step, Purse::AutoFill, n); }

void Wallet::addAutoFills(int64_t n) {
    StateStep step;
    addAutoFills(step, n);
    step.commit();
}

void Wallet::grantCoins(int64_t coins) { grant(Purse::Coins, coins); }
void Wallet::grantHints(int64_t n) { grant(Purse::Hints, n); }
void Wallet::grantAutoFills(int64_t n) { grant(Purse::AutoFill, n); }

// A stored balance is left as it is: only a save without one gets a write.
void Wallet::open(StateStep& step) {
    if (!engine::Services::store->hasKey(SaveKeys::Score)) step.set(SaveKeys::Score, 0);
    // Read through the step, so a 0 queued just above counts before the commit.
    GameConstants::score.field_ = step.get(SaveKeys::Score, 0);
    step.changed(StateChange::Coins);
}

// Adding 0 still goes through the full write, which queues the balance and its notice.
void Wallet::storeCoins() { earn(0); }
