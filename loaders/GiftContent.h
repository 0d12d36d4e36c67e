#pragma once

#include <string>
#include <vector>

namespace content {

// One level gift: winning level progressionLvls grants giftId; the gift bar runs over the
// levelsToUnlock levels that end there.
struct Milestone {
    int levelsToUnlock, progressionLvls, giftId;
};

// picture is the game's picture name ("wallpapers/wp3"); in the file it sits under the key
// "image", because the Twemoji installer claims every "picture" key for emoji names.
// thumbnail is the picture's small copy for previews ("wallpapers/thumbs/wp3", made by
// tools/thumbnails), or the picture itself where the folder has none.
struct WallpaperEntry {
    std::string name, picture;
    int price;
    std::string thumbnail;
};

// clip is the sound name ("music/track2"), resolved under assets/audio/.
struct TrackEntry {
    std::string name, clip;
    int price;
};

struct GiftContent {
    std::vector<Milestone> musicGifts, wallpaperGifts;
    std::vector<float> giftBarPoints; // the five points of the coin gift bar
};

// Shop entries; index i is the index of the "wallpaper_"/"music_" keys. Entry 0 of each is
// the free default.
struct ShopContent {
    std::vector<WallpaperEntry> wallpapers;
    std::vector<TrackEntry> tracks;
};

// Loads and checks the gift milestones: each table ascending, its stretches positive and
// back to back from level 1, each giftId a valid index above 0 (index 0 is owned from the
// start) given once; five rising bar points ending at exactly 1. On failure returns false,
// leaves out untouched and sets error to one line naming the file, the entry and the field,
// e.g. "content/gifts.json: musicGifts[2].progressionLvls: ...".
bool loadGiftContent(const std::string& path, int trackCount, int wallpaperCount, GiftContent& out, std::string& error);

// The small copy of a picture: "wallpapers/wp3" -> "wallpapers/thumbs/wp3".
std::string thumbnailName(const std::string& picture);

// Loads and checks the shop entries. Every wallpaper must exist as
// <assetsRoot>/assets/<picture>.png and every track as <assetsRoot>/assets/audio/<clip>.ogg.
// Same failure contract as loadGiftContent.
bool loadShopContent(const std::string& path, const std::string& assetsRoot, ShopContent& out, std::string& error);

} // namespace content
