#pragma once
// The names under which the game keeps its progress in the save store. Saved
// games on players' phones use these exact strings: never change one.
#include <string>

namespace SaveKeys {

inline constexpr const char* Score = "Score";
inline constexpr const char* Hints = "Hints";
inline constexpr const char* AutoFill = "autoFill";
inline constexpr const char* Music = "music";
inline constexpr const char* Sound = "sound";
inline constexpr const char* Vibration = "vibration";
inline constexpr const char* FirstTimeAds = "firstTimeAds";
inline constexpr const char* FirstTimeHint = "firstTimeHint";
inline constexpr const char* CurrentWallpaper = "currentwallpaper";
inline constexpr const char* CurrentMusic = "currentMusic";
inline constexpr const char* Game3x3No = "Game3x3No";
inline constexpr const char* Game3x3x3No = "Game3x3x3No";
inline constexpr const char* LevelNo = "levelNo";
inline constexpr const char* LevelIntervals = "levelIntervels";
inline constexpr const char* IsFirstTime = "IsFirstTime";
// 0 once the player has switched analytics off in the settings (default 1):
// play events are recorded only with this and "IsFirstTime" both 1.
inline constexpr const char* Analytics = "analytics";
// 1 once the reminder notifications have been scheduled (on the first pause).
inline constexpr const char* IsFirstTime1 = "isFirstTime1";
// Points paid by the reward of kind 0.
inline constexpr const char* LevelPoints = "LevelPoints";

// One flag per unlocked item: "wallpaper_<index>" and "music_<index>".
inline constexpr const char* WallpaperUnlockedPrefix = "wallpaper_";
inline constexpr const char* MusicUnlockedPrefix = "music_";

inline std::string wallpaperUnlocked(int index) { return WallpaperUnlockedPrefix + std::to_string(index); }
inline std::string musicUnlocked(int index) { return MusicUnlockedPrefix + std::to_string(index); }

} // namespace SaveKeys
