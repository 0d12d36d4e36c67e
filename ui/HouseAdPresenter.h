#pragma once
// How our own ad network's house ads look: the game implements the engine's
// AdPresenter with its own kit and colours, so an ad looks like part of the
// game. A full-screen ad is a card with the creative over a night backdrop,
// marked "Ad", with its close button (after the network's delay on an
// interstitial), and on a rewarded ad a countdown, a progress bar and a
// question before an early close. Banners are strips of the same card. All of
// it hangs under "HouseAds", an object of the persistent scene drawn last.
#include <functional>
#include <string>
#include <vector>

#include "engine/Ads.h"
#include "engine/Engine.h"
#include "state/StateListeners.h"
#include "ui/AdLead.h"

namespace ui {

// What a house ad shows.
struct HouseAdCreative {
    std::string headline;
    std::string body;
    std::string picture;      // a picture name of the game
    bool widePicture = false; // a wallpaper: fills the card's top instead of sitting as an icon
    std::string action;       // the call to action on its button
    AdLead lead;              // where the call to action leads
    std::string thumbnail;    // the picture's small copy, for the banners; empty: the picture
};

class HouseAdPresenter : public engine::AdPresenter {
public:
    // Asked afresh at every ad and banner, which take the creatives in turn.
    using Creatives = std::function<std::vector<HouseAdCreative>()>;
    explicit HouseAdPresenter(Creatives creatives);
    ~HouseAdPresenter() override;

    bool showFullScreen(const engine::AdShowing& ad) override;
    void hideFullScreen() override;
    void showBanners(const std::vector<engine::AdBannerSlot>& banners) override;

private:
    engine::GameObject* overlay(); // the root drawn over everything, made on first use
    HouseAdCreative pick();
    // A banner whose item the player has just unlocked (bought, or won as a
    // gift: the coins move either way) is drawn again with an offer still open.
    void dropUnlockedOffers();

    std::vector<engine::AdBannerSlot> shownBanners_;
    std::vector<std::string> bannerHeadlines_;
    StateListeners::Subscription unlocks_;

    Creatives creatives_;
    int nextCreative_ = 0;
    engine::Ref<engine::GameObject> root_, banners_, screen_;
};

} // namespace ui
