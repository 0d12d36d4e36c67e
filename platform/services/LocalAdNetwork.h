#pragma once
// The desktop build's ad network: house ads for the game's own shop items and
// side games, drawn in the window over everything else and marked "Ad". Loads
// take a random time within the settings' range and fill at the settings' rate;
// a shown ad may fail to show at the settings' rate. Rewarded ads count down
// their length and pay only when the countdown has run out.
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/Core.h"
#include "platform/services/HouseAdNetwork.h"

namespace platform {

struct HouseAdSettings {
    double latencyMin = 0.3, latencyMax = 1.2; // real seconds a load takes
    double fillRate = 1.0;                     // share of loads that bring an ad; the rest fail with "No fill"
    double showFailureRate = 0.0;              // share of shows that fail to show
    double adLength = 5.0;                     // seconds a rewarded ad runs before it pays
    double interstitialCloseDelay = 2.0;       // seconds before an interstitial can be closed
    std::string rewardType = "reward";
    double rewardAmount = 1;
    std::map<engine::AdFormat, std::string> testUnits;
};

// What a house ad shows: built from the game's own material by the app.
struct HouseAdCreative {
    std::string headline;
    std::string body;
    std::string picture;      // a picture name of the game
    bool widePicture = false; // a wallpaper: fills the card's top instead of sitting as an icon
    std::string action;       // the call to action on its button
};

class LocalAdNetwork : public HouseAdNetwork {
public:
    using Creatives = std::function<std::vector<HouseAdCreative>()>;
    LocalAdNetwork(HouseAdSettings settings, Creatives creatives, uint64_t seed);
    ~LocalAdNetwork() override;

    std::string testUnit(engine::AdFormat format) const override;
    const HouseAdSettings& settings() const { return settings_; }

protected:
    void planLoad(engine::AdFormat format, const std::string& adUnit,
                  std::function<void(const engine::AdError*)> done) override;
    bool present(const std::shared_ptr<Show>& show) override;
    void dismissed(const std::shared_ptr<Show>& show) override;
    void bannersChanged() override;

private:
    engine::GameObject* overlay(); // the root drawn over everything, made on first use
    HouseAdCreative pick();

    HouseAdSettings settings_;
    Creatives creatives_;
    std::mt19937_64 random_;
    int nextCreative_ = 0;
    engine::Ref<engine::GameObject> root_, banners_, screen_;
};

} // namespace platform
