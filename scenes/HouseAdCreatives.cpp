/*
 * Picks at most one locked wallpaper, one locked track and one power-up bundle, in that order, and
 * ends with a card for the side games. The result thus has one to four cards and is never empty.
 * What is locked is read from the saved values on each call, and nothing is kept between calls.
 */
#include "scenes/HouseAdCreatives.h"

#include "engine/Services.h"
#include "state/SaveKeys.h"

namespace scenes {

namespace {

// A key that was never saved reads as 0 and so counts as locked.
bool unlocked(const std::string& key) { return engine::Services::store->getInt(key, 0) == 1; }

} // namespace

std::vector<ui::HouseAdCreative> houseAdCreatives(const content::MenuContent& menu) {
    std::vector<ui::HouseAdCreative> out;
    // Index 0 of each shop list is owned from the start.
    for (size_t i = 1; i < menu.wallpapers.size(); ++i) {
        const auto& w = menu.wallpapers[i];
        if (unlocked(SaveKeys::wallpaperUnlocked(static_cast<int>(i)))) continue;
        out.push_back({w.name,
                       "A new wallpaper for your puzzles, " + std::to_string(w.price) + " coins in the shop",
                       w.picture,
                       true,
                       "See the shop",
                       {ui::AdLead::Kind::Wallpaper, static_cast<int>(i)},
                       w.thumbnail});
        // The first locked item is enough: with 1 and 2 unlocked, only 3 is offered, even if 4 is
        // locked too.
        break;
    }
    for (size_t i = 1; i < menu.tracks.size(); ++i) {
        const auto& t = menu.tracks[i];
        if (unlocked(SaveKeys::musicUnlocked(static_cast<int>(i)))) continue;
        out.push_back({t.name,
                       "New music to play along, " + std::to_string(t.price) + " coins in the shop",
                       t.picture,
                       false,
                       "Listen now",
                       {ui::AdLead::Kind::Track, static_cast<int>(i)}});
        break;
    }
    for (const auto& b : menu.bundles) {
        // Coin bundles are passed over, so the card shows the first bundle of another kind.
        if (b.kind == content::BundleKind::Coins) continue;
        out.push_back({b.name,
                       "Stuck on a board? Power up for " + b.price,
                       b.picture,
                       false,
                       "Get it",
                       {ui::AdLead::Kind::Store, 0}});
        break;
    }
    out.push_back({"Side games!", "Colouring, memory and drop games every fifth level", menu.uiPicture("games"), false,
                   "Play now"});
    return out;
}

} // namespace scenes
