#include "scenes/GameContent.h"

#include "loaders/AdsContent.h"

#include "loaders/GiftContent.h"

namespace scenes {

namespace {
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

bool loadGameContent(const std::string& root, GameContent& out, std::string& error) {
    const std::string pictures = root + "/assets/pictures";
    GameContent c;
    if (!content::loadBoardContent(root + "/content/boards.json", pictures, c.puzzle.boards, error)) return false;
    if (!content::loadUiPictures(root + "/content/ui.json", pictures, c.puzzle.ui, error)) return false;
    content::ShopContent shop;
    if (!content::loadShopContent(root + "/content/wallpapers.json", root, shop, error)) return false;
    content::GiftContent gifts;
    if (!content::loadGiftContent(root + "/content/gifts.json", static_cast<int>(shop.tracks.size()),
                                  static_cast<int>(shop.wallpapers.size()), gifts, error))
        return false;
    if (!content::loadSideGameContent(root, c.puzzle.sideGameContent, error)) return false;
    c.puzzle.hasSideGames = true;
    content::AdsContent ads;
    if (!content::loadAdsContent(root + "/content/ads.json", ads, error)) return false;
    c.puzzle.adsManager = ads.manager;
    for (const auto& w : shop.wallpapers) {
        c.puzzle.wallpapers.push_back(w.picture);
        c.puzzle.wallpaperNames.push_back(w.name);
    }
    for (const auto& t : shop.tracks) c.puzzle.trackNames.push_back(t.name);
    c.puzzle.musicGifts = toGifts(gifts.musicGifts);
    c.puzzle.wallpaperGifts = toGifts(gifts.wallpaperGifts);
    c.puzzle.giftBarPoints = gifts.giftBarPoints;
    out = std::move(c);
    return true;
}

} // namespace scenes
