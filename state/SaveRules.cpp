#include "state/SaveRules.h"

#include <algorithm>

#include "state/SaveKeys.h"

namespace SaveKeys {

namespace {

bool startsWith(const std::string& key, const char* prefix) { return key.rfind(prefix, 0) == 0; }

bool isOneOf(const std::string& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

bool isCount(const std::string& key) {
    return isOneOf(key, {Score, Hints, AutoFill, Game3x3No, Game3x3x3No, LevelPoints});
}

} // namespace

engine::MergeRule mergeRule(const std::string& key) {
    if (isCount(key)) return engine::MergeRule::Change;
    if (isOneOf(key, {LevelNo, LevelIntervals, FirstTimeAds, FirstTimeHint, IsFirstTime, IsFirstTime1}) ||
        startsWith(key, WallpaperUnlockedPrefix) || startsWith(key, MusicUnlockedPrefix))
        return engine::MergeRule::Higher;
    return engine::MergeRule::Latest;
}

int32_t validValue(const std::string& key, int32_t value) {
    if (key == LevelNo) return std::clamp(value, 1, MaxLevel);
    // The bar's base is five past a multiple of five, never below the first block's.
    if (key == LevelIntervals) return std::clamp(value, 5, MaxLevel + 5);
    // The selections' readers already skip an index outside their tables.
    if (isCount(key)) return std::max(value, 0);
    return value;
}

} // namespace SaveKeys
