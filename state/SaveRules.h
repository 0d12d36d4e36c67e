#pragma once
// What the game knows about its save keys that the store cannot: the range a
// value may hold, and how a change made while the save could not be read
// joins the save once it can (coins by their change, the level and unlocks by
// the higher value, settings by the session's choice).
#include <cstdint>
#include <string>

#include "engine/Services.h"

namespace SaveKeys {

// Far beyond any player, and far enough below the 32-bit limit that the level
// code's own steps (the next level, the bar's base five on) cannot overflow.
inline constexpr int32_t MaxLevel = 1000000000;

engine::MergeRule mergeRule(const std::string& key);
// The value brought into the key's range: levels from 1, counts from 0.
int32_t validValue(const std::string& key, int32_t value);

} // namespace SaveKeys
