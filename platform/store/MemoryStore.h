#pragma once
#include <map>
#include <string>

#include "engine/Services.h"

namespace platform {

// A store that lives only as long as the object: for tests and as a fallback
// when no save file can be opened.
class MemoryStore : public engine::KeyValueStore {
public:
    using engine::KeyValueStore::getInt;
    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    bool hasKey(const std::string& key) override;

    const std::map<std::string, int32_t>& values() const { return values_; }

private:
    std::map<std::string, int32_t> values_;
};

} // namespace platform
