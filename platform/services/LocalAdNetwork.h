#pragma once
// The desktop build's ad network: house ads for the game's own shop items and
// side games. Loads take a random time within the settings' range and fill at
// the settings' rate; a shown ad may fail to show at the settings' rate.
// Rewarded ads run the settings' length and pay only when it has run out.
// What the player sees is the presenter's (engine::AdPresenter); without one,
// every show fails to show and banners stay off screen.
#include <map>
#include <memory>
#include <random>
#include <string>

#include "engine/Ads.h"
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

class LocalAdNetwork : public HouseAdNetwork {
public:
    // The presenter must outlive the network.
    LocalAdNetwork(HouseAdSettings settings, engine::AdPresenter* presenter, uint64_t seed);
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
    HouseAdSettings settings_;
    engine::AdPresenter* presenter_;
    std::mt19937_64 random_;
    // Held by the network, seen weakly by the presenter's callbacks: an ad on
    // screen after the network has gone reports to no one.
    std::shared_ptr<LocalAdNetwork*> self_;
};

} // namespace platform
