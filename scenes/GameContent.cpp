/*
 * Copies the loaded game data, field by field, into the one structure the puzzle scene's builder
 * takes.
 */
#include "scenes/GameContent.h"

namespace scenes {

namespace {
// Keeps the order and length of the table; an empty table gives an empty list.
std::vector<Gifts> toGifts(const std::vector<content::Milestone>& table) {
    std::vector<Gifts> out;
    for (const auto& m : table) {
        Gifts g;
        g.levelsToUnlock = m.levelsToUnlock;
        g.progressionLvls = m.progressionLvls;
        g.giftId = m.giftId;
        out.push_back(g);
    }
    return out;
}
} // namespace

GameContent gameContent(const content::GameData& data) {
    GameContent c;
    c.puzzle.boards = data.boards;
    c.puzzle.ui = data.menu.ui;
    c.puzzle.sideGameContent = data.sideGames;
    c.puzzle.hasSideGames = true;
    c.puzzle.adsManager = data.ads.manager;
    for (const auto& w : data.menu.wallpapers) {
        c.puzzle.wallpapers.push_back(w.picture);
        // The flag is true for a free item: price 0 gives true, price 300 gives false. Both lists
        // grow in the same pass, so the same index means the same wallpaper in each.
        c.puzzle.wallpaperItems.push_back({w.name, w.price == 0});
    }
    for (const auto& t : data.menu.tracks) c.puzzle.trackItems.push_back({t.name, t.price == 0});
    c.puzzle.musicGifts = toGifts(data.gifts.musicGifts);
    c.puzzle.wallpaperGifts = toGifts(data.gifts.wallpaperGifts);
    c.puzzle.giftBarPoints = data.gifts.giftBarPoints;
    return c;
}

} // namespace scenes
