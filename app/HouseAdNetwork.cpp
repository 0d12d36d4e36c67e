#include "HouseAdNetwork.h"

#include "scenes/HouseAdCreatives.h"

namespace app {

HouseAds houseAdNetwork(std::shared_ptr<const content::GameData> data, uint64_t seed) {
    const content::AdNetworkSettings& n = data->ads.network;
    platform::HouseAdSettings h;
    h.latencyMin = n.latencyMin;
    h.latencyMax = n.latencyMax;
    h.fillRate = n.fillRate;
    h.showFailureRate = n.showFailureRate;
    h.adLength = n.adLength;
    h.interstitialCloseDelay = n.interstitialCloseDelay;
    h.rewardType = n.rewardType;
    h.rewardAmount = n.rewardAmount;
    h.testUnits = {{engine::AdFormat::Banner, n.testBanner},
                   {engine::AdFormat::Interstitial, n.testInterstitial},
                   {engine::AdFormat::Rewarded, n.testRewarded},
                   {engine::AdFormat::RewardedInterstitial, n.testRewardedInterstitial}};
    HouseAds ads;
    ads.presenter = std::make_unique<ui::HouseAdPresenter>([data] { return scenes::houseAdCreatives(data->menu); });
    ads.network = std::make_unique<platform::LocalAdNetwork>(h, ads.presenter.get(), seed);
    return ads;
}

} // namespace app
