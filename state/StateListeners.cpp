/*
 * Keeps the listeners in one map under rising ids, so map order is subscription order. A
 * Subscription holds its id, and resetting it erases the entry.
 */
#include "state/StateListeners.h"

#include <map>
#include <vector>

namespace {

std::map<uint64_t, StateListeners::Listener>& listeners() {
    // Never destroyed: subscriptions may end during the program's exit.
    static auto* all = new std::map<uint64_t, StateListeners::Listener>();
    return *all;
}

// Starts at 1 because id 0 marks an empty Subscription.
uint64_t g_nextId = 1;

} // namespace

StateListeners::Subscription& StateListeners::Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        reset();
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void StateListeners::Subscription::reset() {
    if (id_ != 0) listeners().erase(id_);
    id_ = 0;
}

StateListeners::Subscription StateListeners::subscribe(Listener listener) {
    const uint64_t id = g_nextId++;
    listeners().emplace(id, std::move(listener));
    return Subscription(id);
}

void StateListeners::publish(StateChange change) {
    // Listeners may change the map mid-loop, so the ids are copied first: with 1, 2, 3 held, if 1
    // ends 2, the lookup skips 2, and a new 4 waits.
    std::vector<uint64_t> ids;
    ids.reserve(listeners().size());
    for (const auto& [id, _] : listeners()) ids.push_back(id);
    for (uint64_t id : ids) {
        auto it = listeners().find(id);
        if (it == listeners().end()) continue;
        // A copy: the listener may end its own subscription while it runs.
        Listener call = it->second;
        call(change);
    }
}

size_t StateListeners::count() { return listeners().size(); }
