// The house ads advertise what the player can still get: a wallpaper or track
// once bought is never offered again, on the next ad shown.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/UI.h"
#include "platform/services/LocalAdNetwork.h"
#include "scenes/HouseAdCreatives.h"
#include "state/SaveKeys.h"
#include "tests/support/Harness.h"

namespace {

using testing_support::Harness;

// A creative counts as offering an item when its headline equals the item's name letter for
// letter. The checks below therefore pass the names straight from the loaded menu content.
bool offers(const std::vector<ui::HouseAdCreative>& all, const std::string& headline) {
    return std::any_of(all.begin(), all.end(), [&](auto& c) { return c.headline == headline; });
}

// The headline of the full-screen ad now showing.
std::string shownHeadline(Harness& h) {
    // No ad on screen means no such object, and the result is then an empty string. Callers that
    // go on to compare names have to rule that out first.
    engine::GameObject* g = h.find("HouseAds/FullScreen/Card/Face/Headline");
    return g ? g->getComponent<engine::Text>()->text : std::string();
}

TEST(HouseAdCreatives, OfferOnlyWhatIsStillLockedAtEveryAd) {
    Harness h{1, 540, 960};
    content::MenuContent menu;
    std::string error;
    ASSERT_TRUE(content::loadMenuContent(PICTOLINK_SOURCE_DIR, menu, error)) << error;
    // Index 0 is owned from the start, so the checks need wallpapers 1 and 2 and track 1. That
    // takes at least three wallpapers and two tracks.
    ASSERT_GE(menu.wallpapers.size(), 3u);
    ASSERT_GE(menu.tracks.size(), 2u);

    auto now = scenes::houseAdCreatives(menu);
    EXPECT_TRUE(offers(now, menu.wallpapers[1].name));
    EXPECT_TRUE(offers(now, menu.tracks[1].name));
    EXPECT_FALSE(offers(now, menu.wallpapers[0].name)) << "owned from the start";

    h.store().setInt(SaveKeys::wallpaperUnlocked(1), 1);
    h.store().setInt(SaveKeys::musicUnlocked(1), 1);
    // The list is a snapshot of what was locked at the time of the call, so it has to be built
    // again after the store changes.
    now = scenes::houseAdCreatives(menu);
    EXPECT_FALSE(offers(now, menu.wallpapers[1].name));
    EXPECT_TRUE(offers(now, menu.wallpapers[2].name)) << "the next one still locked";
    EXPECT_FALSE(offers(now, menu.tracks[1].name));

    // Through the network: every wallpaper and track bought between two ads, and
    // none of them shows in the ads after.
    platform::HouseAdSettings s;
    // With equal bounds each load takes exactly 0.1 s, so the 0.2 s advance in showOne is enough
    // for the ad to be ready.
    s.latencyMin = s.latencyMax = 0.1;
    // The presenter gets a function, not a finished list, so a purchase made between two ads can
    // change what the next one offers.
    ui::HouseAdPresenter presenter([&] { return scenes::houseAdCreatives(menu); });
    platform::LocalAdNetwork net(s, &presenter, 3);
    h.engine().addScene("S", [](engine::Scene& sc) { sc.createObject("Game"); });
    h.load("S");
    // Loads, shows and ends one interstitial. The headline is read after the step that builds the
    // card and before the tap on Action, which takes the card down.
    auto showOne = [&] {
        auto ad = net.createInterstitial("house/interstitial");
        ad->loadAd({});
        h.advance(0.2);
        ad->show();
        h.step();
        const std::string headline = shownHeadline(h);
        h.tap(h.find("HouseAds/FullScreen/Card/Face/Action"));
        h.step();
        return headline;
    };
    std::vector<std::string> before;
    for (int i = 0; i < 4; ++i) before.push_back(showOne());
    EXPECT_NE(std::find(before.begin(), before.end(), menu.wallpapers[2].name), before.end());
    // Starts at 1 because index 0 is already owned.
    for (size_t i = 1; i < menu.wallpapers.size(); ++i) h.store().setInt(SaveKeys::wallpaperUnlocked(int(i)), 1);
    for (size_t i = 1; i < menu.tracks.size(); ++i) h.store().setInt(SaveKeys::musicUnlocked(int(i)), 1);
    for (int i = 0; i < 4; ++i) {
        const std::string headline = showOne();
        // An empty headline differs from each item name, so without this check an ad that failed
        // to show would pass the loops below.
        ASSERT_FALSE(headline.empty());
        for (auto& item : menu.wallpapers) EXPECT_NE(headline, item.name);
        for (auto& item : menu.tracks) EXPECT_NE(headline, item.name);
    }
}

} // namespace
