// The game state's listener list: who hears a change, in what order, and that
// an ended subscription is never called again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "state/StateListeners.h"

namespace {

TEST(StateListeners, EveryListenerHearsEachChangeInSubscriptionOrderUntilItsSubscriptionEnds) {
    const size_t before = StateListeners::count();
    std::vector<std::string> heard;
    auto first = StateListeners::subscribe([&](StateChange c) { heard.push_back("a" + std::to_string(int(c))); });
    std::optional<StateListeners::Subscription> second =
        StateListeners::subscribe([&](StateChange c) { heard.push_back("b" + std::to_string(int(c))); });

    StateListeners::publish(StateChange::Hints);
    second.reset(); // the owner goes away
    StateListeners::publish(StateChange::Coins);
    first = StateListeners::Subscription{};
    StateListeners::publish(StateChange::Sound);

    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "a0"}));
    EXPECT_EQ(StateListeners::count(), before);
}

TEST(StateListeners, AListenerMayEndSubscriptionsWhileTheChangeIsBeingPublished) {
    int laterCalls = 0, selfCalls = 0;
    StateListeners::Subscription later;
    StateListeners::Subscription self;
    self = StateListeners::subscribe([&](StateChange) {
        ++selfCalls;
        later.reset(); // not yet called in this round: it must not be
        self.reset();  // and itself
    });
    later = StateListeners::subscribe([&](StateChange) { ++laterCalls; });

    StateListeners::publish(StateChange::AutoFill);
    StateListeners::publish(StateChange::AutoFill);

    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 0);
}

TEST(StateListeners, AMovedSubscriptionEndsOnceWithItsNewHolder) {
    int calls = 0;
    StateListeners::Subscription held;
    {
        auto s = StateListeners::subscribe([&](StateChange) { ++calls; });
        held = std::move(s);
    } // the moved-from one ends nothing
    StateListeners::publish(StateChange::Music);
    EXPECT_EQ(calls, 1);
    held.reset();
    StateListeners::publish(StateChange::Music);
    EXPECT_EQ(calls, 1);
}

} // namespace
