// The wallet: the one writer of the coin balance, the hints and the auto-fills.
// Every change lands in the running state and the save together, stops at the
// 32-bit limits, and is published after it is stored.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "state/GameConstants.h"
#include "state/StateListeners.h"
#include "state/Wallet.h"
#include "tests/support/Harness.h"

namespace {

// A change as a listener saw it. The saved value is read inside the callback, because reading it
// afterwards could not tell a store before the notice from a store after it.
struct Heard {
    StateChange change;
    int32_t stored; // what the save held for it when the listener was called
};

class WalletTest : public ::testing::Test {
protected:
    testing_support::Harness h;
    std::vector<Heard> heard;
    // Declared last so that it is destroyed first: its callback uses heard and h, which must still
    // exist while it is subscribed.
    StateListeners::Subscription listening;

    void SetUp() override {
        GameConstants::resetForNewRun();
        listening = StateListeners::subscribe([this](StateChange c) {
            const char* key = c == StateChange::Coins ? "Score" : c == StateChange::Hints ? "Hints" : "autoFill";
            // -99 stands for a key that is not in the save, a value no wallet operation here
            // produces, so a notice sent before the first store can't pass for a real zero.
            heard.push_back({c, h.store().getInt(key, -99)});
        });
    }
    void TearDown() override { GameConstants::resetForNewRun(); }
    std::map<std::string, int32_t> saved() { return h.store().values(); }
};

// One operation on a save: what the run and the save hold afterwards, and what was told.
struct OpCase {
    const char* name;
    std::map<std::string, int32_t> save; // before the run loads
    std::function<bool()> op;            // false: the wallet refused
    bool done;
    // Compared as a whole map, so an operation that writes an extra key fails as well.
    std::map<std::string, int32_t> after; // the save afterwards, in full
    // In order, repeats included. Its length is also the expected number of write steps.
    std::vector<StateChange> told;
};

void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

class WalletOps : public WalletTest, public ::testing::WithParamInterface<OpCase> {};

TEST_P(WalletOps, ChangeTheRunAndTheSaveTogetherAndTellTheListenersOnce) {
    const OpCase& c = GetParam();
    for (auto& [k, v] : c.save) h.store().setInt(k, v);
    // Taken after the case's save has been filled, so only the writes of the operation are
    // counted. A refused operation tells nothing and must therefore add no step.
    const int stepsBefore = h.store().writeSteps();

    EXPECT_EQ(c.op(), c.done);

    EXPECT_EQ(saved(), c.after);
    EXPECT_EQ(h.store().writeSteps(), stepsBefore + static_cast<int>(c.told.size())) << "one write step per change";
    EXPECT_EQ(GameConstants::score, h.store().getInt("Score", 0)) << "the run agrees with the save";
    // Skipped when the key is missing: on a fresh install the run holds one free hint that the
    // save does not have, and the two rightly differ.
    if (h.store().hasKey("Hints")) {
        EXPECT_EQ(GameConstants::hints, h.store().getInt("Hints", 0));
    }
    if (h.store().hasKey("autoFill")) {
        EXPECT_EQ(GameConstants::autoFill, h.store().getInt("autoFill", 0));
    }
    std::vector<StateChange> told;
    for (const Heard& x : heard) told.push_back(x.change);
    EXPECT_EQ(told, c.told);
    for (const Heard& x : heard) {
        // Each notice is compared with the final running value, so a case with several changes of
        // one kind must leave the same value each time. The hint case does: 1 goes to 0, and the
        // second use stays at 0.
        const int32_t now = x.change == StateChange::Coins   ? GameConstants::score
                            : x.change == StateChange::Hints ? GameConstants::hints
                                                             : GameConstants::autoFill;
        EXPECT_EQ(x.stored, now) << "published only once it is stored";
    }
}

// A payment in a step of its own. The commit follows a refusal too, and the refused cases below
// expect that empty step to write nothing.
bool spend(int64_t coins) {
    StateStep step;
    const bool paid = Wallet::spend(step, coins);
    step.commit();
    return paid;
}

// Turns an operation without a result into one that reports true, so it fits the op field beside
// spend, which can refuse.
template <class F>
std::function<bool()> does(F f) {
    return [f] {
        f();
        return true;
    };
}

constexpr StateChange Coins = StateChange::Coins;
constexpr StateChange Hints = StateChange::Hints;
constexpr StateChange AutoFill = StateChange::AutoFill;

// The limits are tried from just inside: INT32_MAX - 10 plus 100 must stop at INT32_MAX and not
// wrap to a negative balance. A price of 200 is paid from exactly 200 and refused at 199, with the
// 199 left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalletOps,
    ::testing::Values(
        OpCase{
            "earnAddsToTheBalance", {{"Score", 250}}, does([] { Wallet::earn(100); }), true, {{"Score", 350}}, {Coins}},
        OpCase{"earnStopsAtTheTopLimit",
               {{"Score", INT32_MAX - 10}},
               does([] { Wallet::earn(100); }),
               true,
               {{"Score", INT32_MAX}},
               {Coins}},
        OpCase{"spendTheWholeBalance", {{"Score", 200}}, [] { return spend(200); }, true, {{"Score", 0}}, {Coins}},
        OpCase{"spendRefusedWhenShort", {{"Score", 199}}, [] { return spend(200); }, false, {{"Score", 199}}, {}},
        OpCase{"spendRefusedOnAFreshInstall", {}, [] { return spend(1); }, false, {}, {}},
        OpCase{"hintUsedDownToZeroAndNoFurther",
               {{"Hints", 1}},
               does([] {
                   // The second call finds zero and leaves it there, yet it still writes and
                   // tells, which is why Hints is expected twice.
                   GameConstants::UpdateHint(-1);
                   GameConstants::UpdateHint(-1);
               }),
               true,
               {{"Hints", 0}},
               {Hints, Hints}},
        OpCase{"autoFillStopsAtTheTopLimit",
               {{"autoFill", INT32_MAX}},
               does([] { GameConstants::UpdateAutoFill(1); }),
               true,
               {{"autoFill", INT32_MAX}},
               {AutoFill}},
        // On a fresh install the run holds the free hint, the save nothing: a grant starts from the save.
        OpCase{"hintGrantStartsFromTheSave", {}, does([] { Wallet::grantHints(5); }), true, {{"Hints", 5}}, {Hints}},
        OpCase{"autoFillGrantAddsToTheSave",
               {{"autoFill", 3}},
               does([] { Wallet::grantAutoFills(2); }),
               true,
               {{"autoFill", 5}},
               {AutoFill}},
        OpCase{"coinGrantStopsAtTheTopLimit",
               {{"Score", INT32_MAX - 1}},
               does([] { Wallet::grantCoins(500); }),
               true,
               {{"Score", INT32_MAX}},
               {Coins}},
        OpCase{"updateCoinsStoresTheBalanceAsItStands",
               {{"Score", 70}},
               does([] { GameConstants::UpdateCoins(); }),
               true,
               {{"Score", 70}},
               {Coins}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalletTest, GrantReplacesARunningTotalThatDisagreesWithTheSave) {
    // Reading the hints here also proves the run is loaded before the save is changed beneath it.
    EXPECT_EQ(GameConstants::hints, 1) << "the free hint of a fresh install";
    h.store().setInt("Score", 400); // changed behind the loaded run's back
    // The grant adds to the saved 400, not to the running total of 0, and puts the result in both
    // places: 400 + 100 = 500.
    Wallet::grantCoins(100);
    EXPECT_EQ(GameConstants::score, 500);
    Wallet::earn(1);
    EXPECT_EQ(h.store().getInt("Score", 0), 501) << "and from then on both agree";
}

// A purchase: the price, what it buys and the step's other keys in one write;
// nothing stored or told before the commit, everything told after it.
TEST_F(WalletTest, TakesPartInAStepAndPublishesOnlyWhenTheStepIsStored) {
    h.store().setInt("Score", 450);
    h.store().setInt("Hints", 2);
    // Switched on after the starting values are stored, so the recorded list holds only the
    // purchase.
    h.store().recordSteps(true);

    StateStep step = GameConstants::step();
    // The run goes from 450 to 250 here and to 50 with the second price. The third is refused
    // although the save still says 450, because spend tests the running balance.
    ASSERT_TRUE(Wallet::spend(step, 200));
    Wallet::addHints(step, 1);
    ASSERT_TRUE(Wallet::spend(step, 200)) << "the second price is tested against what the first left";
    EXPECT_FALSE(Wallet::spend(step, 200)) << "50 left";
    step.set("wallpaper_1", 1);

    EXPECT_EQ(GameConstants::score, 50) << "the run sees the step at once";
    EXPECT_EQ(h.store().getInt("Score", 0), 450) << "the save only at the commit";
    EXPECT_TRUE(heard.empty());

    GameConstants::commit(step);
    // A single set with three keys means one write for the whole purchase. If it were split, a
    // stop between the writes could keep the price and lose the goods.
    EXPECT_EQ(h.store().steps(), (std::vector<std::set<std::string>>{{"Score", "Hints", "wallpaper_1"}}));
    EXPECT_EQ(saved(), (std::map<std::string, int32_t>{{"Score", 50}, {"Hints", 3}, {"wallpaper_1", 1}}));
    // Coins changed twice within the step but are told once, with the final 50. The wallpaper key
    // belongs to no kind of change and causes no notice.
    ASSERT_EQ(heard.size(), 2u) << "each change told once";
    EXPECT_EQ(heard[0].change, Coins);
    EXPECT_EQ(heard[0].stored, 50);
    EXPECT_EQ(heard[1].change, Hints);
    EXPECT_EQ(heard[1].stored, 3);
}

TEST_F(WalletTest, OpeningALevelGivesAFreshSaveItsBalanceAndLeavesAStoredOneAlone) {
    for (std::optional<int32_t> balance : {std::optional<int32_t>{}, std::optional<int32_t>{900}}) {
        SCOPED_TRACE(balance ? "stored" : "fresh");
        // The second pass needs a run that has forgotten the first one's balance, or the 900 put
        // into the save would not be read.
        GameConstants::resetForNewRun();
        h.store().recordSteps(true);
        if (balance) h.store().setInt("Score", *balance);
        heard.clear();
        // Counted after the balance is stored, so that the preparing write is left out.
        const size_t steps = h.store().steps().size();

        StateStep step;
        Wallet::open(step);
        step.commit();
        EXPECT_EQ(h.store().steps().size(), steps + (balance ? 0 : 1)) << "only a missing balance is written";
        // The default of -1 separates a stored zero from a missing key: on a fresh save, opening
        // must really write the 0.
        EXPECT_EQ(h.store().getInt("Score", -1), balance.value_or(0));
        EXPECT_EQ(GameConstants::score, balance.value_or(0));
        // Told in both passes, even when nothing was written, so that listeners get the balance
        // the level opens with.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].change, Coins);
    }
}

} // namespace
