#include "state/StateStep.h"

#include <algorithm>

void StateStep::changed(StateChange change) {
    if (std::find(changed_.begin(), changed_.end(), change) == changed_.end()) changed_.push_back(change);
}

void StateStep::commit() {
    batch_.commit();
    // Taken first: a listener may start a step of its own.
    const std::vector<StateChange> told = std::move(changed_);
    changed_.clear();
    for (StateChange c : told) StateListeners::publish(c);
}
