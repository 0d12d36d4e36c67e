#pragma once
// Brings every value the game's rules call invalid into range, one log line per key.
#include <map>
#include <string>

#include "engine/Services.h"

namespace platform {

inline void bringIntoRange(std::map<std::string, int32_t>& values, const engine::SaveRules& rules) {
    if (!rules.valid) return;
    for (auto& [key, value] : values) {
        const int32_t valid = rules.valid(key, value);
        if (valid == value) continue;
        std::string name;
        for (char c : key) name += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        engine::Log::line("save store: \"" + name + "\" holds " + std::to_string(value) +
                          ", which cannot be right; using " + std::to_string(valid));
        value = valid;
    }
}

} // namespace platform
