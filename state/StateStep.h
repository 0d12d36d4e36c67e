#pragma once
// The writes of one player action, stored together (see engine::StoreBatch),
// and the changes they make, told to the listeners once all of it is stored.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Services.h"
#include "state/StateListeners.h"

class StateStep {
public:
    StateStep() : batch_(engine::Services::store) {}

    StateStep& set(const std::string& key, int32_t value) {
        batch_.set(key, value);
        return *this;
    }
    // The step's own value first, then the store's.
    int32_t get(const std::string& key, int32_t defaultValue) const { return batch_.get(key, defaultValue); }
    bool empty() const { return batch_.empty(); }

    // Published after the commit, each change once, in the order first named.
    void changed(StateChange change);
    // Stores everything in one step, then publishes what changed. The step is
    // empty afterwards.
    void commit();

private:
    engine::StoreBatch batch_;
    std::vector<StateChange> changed_;
};
