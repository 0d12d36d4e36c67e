#include "MemoryStore.h"

#include "ValueRanges.h"

namespace platform {

int32_t MemoryStore::getInt(const std::string& key, int32_t defaultValue) {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void MemoryStore::setInt(const std::string& key, int32_t value) {
    values_[key] = value;
    ++writeSteps_;
    if (recording_) steps_.push_back({key});
}

void MemoryStore::setInts(const engine::KeyValues& values) {
    for (const engine::KeyValue& kv : values) values_[kv.key] = kv.value;
    ++writeSteps_;
    if (recording_) {
        steps_.emplace_back();
        for (const engine::KeyValue& kv : values) steps_.back().insert(kv.key);
    }
}

std::set<std::string> MemoryStore::stepOf(const std::string& key) const {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        if (it->count(key)) return *it;
    return {};
}

void MemoryStore::setRules(engine::SaveRules rules) { bringIntoRange(values_, rules); }

bool MemoryStore::hasKey(const std::string& key) { return values_.count(key) != 0; }

} // namespace platform
