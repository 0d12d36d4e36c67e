#pragma once
// content/ads.json: how the house-ad network behaves (load latency, fill rate,
// ad length, the test units of each format) and the ad-unit settings of the two
// ad managers.
#include <string>

namespace content {

struct AdNetworkSettings {
    double latencyMin = 0.3, latencyMax = 1.2;
    double fillRate = 1, showFailureRate = 0;
    double adLength = 5, interstitialCloseDelay = 2;
    std::string rewardType = "reward";
    double rewardAmount = 1;
    std::string testBanner, testInterstitial, testRewarded, testRewardedInterstitial;
};

struct AdsManagerSettings {
    std::string AppId, InterstitialId, InterstitialId2, InterstitialId3, bannerId, bannerId2, RewardedAdId,
        RewardedInterAdId;
    bool TestMode = false;
};

struct AdsManagerNewSettings {
    bool UsePrimary = true, UseSecondary = false, testPrimary = false;
    std::string appID, bannerID_simple_android, bannerID_adoptive_android, bannerID_MedRec_android,
        interstitialID_android, rewardedID_android, secondaryAppID_android, secondaryGameID, secondaryRewardedPlacement;
};

struct AdsContent {
    AdNetworkSettings network;
    AdsManagerSettings manager;
    AdsManagerNewSettings alternative;
};

// Reads and checks the file. On bad data returns false with one line naming the
// file, the entry and the field.
bool loadAdsContent(const std::string& path, AdsContent& out, std::string& error, const std::string& shownAs = "");

} // namespace content
