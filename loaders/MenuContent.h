#pragma once
// What the consent scene and the main menu read from content/: the web
// addresses (settings.json), the store's bundles (store.json), the shop's
// wallpapers and tracks, and the UI pictures.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace content {

struct MenuSettings {
    std::string privacyPolicyUrl;
    std::string termsUrl;
    std::string moreGamesUrl;
    std::string storeHost; // scheme and host only, e.g. "https://play.google.com"
};

enum class BundleKind { Coins, Hints, AutoFill };

struct StoreBundle {
    std::string name;
    std::string picture;
    int32_t amount = 0;
    std::string price; // shown as written, e.g. "$0.99"
    BundleKind kind = BundleKind::Coins;
};

// One wallpaper or track of the shop, by its index.
struct ShopItem {
    std::string name;
    std::string picture;   // wallpaper picture, or the track's icon
    int32_t price = 0;     // coins
    std::string clip;      // tracks: the clip previews play
    std::string thumbnail; // wallpapers: the picture's small copy, drawn in previews
};

struct MenuContent {
    MenuSettings settings;
    std::vector<StoreBundle> bundles;
    std::vector<ShopItem> wallpapers;
    std::vector<ShopItem> tracks;
    std::map<std::string, std::string> ui; // role -> picture

    // The picture content/ui.json names for a role (start-up checks that every role is there).
    std::string uiPicture(const std::string& role) const;
};

// Loads content/settings.json, content/store.json, content/ui.json and the
// shop entries (content/wallpapers.json) under root. On bad data returns false, leaves out untouched
// and sets error to one line naming the file, the entry and the field, e.g.
// "content/store.json: bundles[2].amount: expected a whole number above 0".
bool loadMenuContent(const std::string& root, MenuContent& out, std::string& error);

// The two files of this loader on their own, for tests of their checks.
bool loadMenuSettings(const std::string& path, MenuSettings& out, std::string& error);
bool loadStoreBundles(const std::string& path, const std::string& picturesDir, std::vector<StoreBundle>& out,
                      std::string& error);

} // namespace content
