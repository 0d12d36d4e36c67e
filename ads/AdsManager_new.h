#pragma once
// A second, self-contained ad manager: one interstitial, one rewarded video
// (whose reward is only logged) and three banner kinds placed where the caller
// asks. It hides its last banner and pauses the recorded audio channels when
// the app loses focus or is paused, and brings both back afterwards. Nothing
// in the game calls it; the sample scene holds one to show it working.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Ads.h"
#include "engine/Engine.h"
#include "engine/UI.h"

enum class RewardType : int32_t {
    Time = 0,
    Fuel = 1,
    CarPurchase = 2,
    RimPurchase = 3,
    SpoilerPurchase = 4,
    ScoopPurchase = 5,
    ExhaustPurchase = 6
};

class AdsManager_new : public engine::Behaviour {
public:
    static engine::Ref<AdsManager_new> ins;
    bool UsePrimary = false;
    bool UseSecondary = false;
    bool testPrimary = false;
    std::string appID;
    std::string bannerID_simple_android;
    std::string bannerID_adoptive_android;
    std::string bannerID_MedRec_android;
    std::string interstitialID_android;
    std::string rewardedID_android;
    std::shared_ptr<engine::BannerView> bannerView_simple;
    std::shared_ptr<engine::BannerView> bannerView_adoptive;
    std::shared_ptr<engine::BannerView> bannerView_MidRec;
    std::shared_ptr<engine::InterstitialAd> interstitial;
    std::shared_ptr<engine::RewardedAd> rewardedAd;
    std::string secondaryAppID_android, secondaryGameID, secondaryRewardedPlacement;
    static RewardType rewardType;
    std::optional<engine::AdSize> lastBannerShown;
    engine::AdPosition lastBannerShownPosition = engine::AdPosition::Bottom;
    std::vector<engine::Ref<engine::AudioChannel>> allAudioChannels;

    void start() override;
    void onApplicationFocus(bool focused) override;
    void onApplicationPause(bool paused) override;

    void ShowSimpleOrMedRecBanner(engine::AdSize adSize, engine::AdPosition adPosition);
    void HideSimpleOrMedRecBanner(engine::AdSize adSize);
    void ShowAdoptiveBanner(engine::AdPosition adPosition);
    void HideAdoptiveBanner();
    void ShowBanner();
    void HideBanner();
    void RequestSimpleBanner(engine::AdPosition adPosition);
    void RequestMedRecBanner(engine::AdPosition adPosition);
    void RequestAdoptiveBanner(engine::AdPosition adPosition);
    void RequestInterstitial();
    void RequestRewardBasedVideo();
    void ShowInterstitial();
    void ShowRewarded(RewardType type);
    void ShowRewarded_Primary_or_Secondary(RewardType type);
    void ShowRewarded_Secondary_or_Primary(RewardType type);
    void DestroyBanner();
    void DestroyInterstitial();
    void CheckIF_TestAds();
    void GetAllAudio();

    // The secondary network's callbacks: nothing to do.
    void OnSecondaryAdsReady() {}
    void OnSecondaryAdsDidError() {}
    void OnSecondaryAdsDidStart() {}

private:
    std::shared_ptr<engine::BannerView> makeBanner(const std::string& unit, engine::AdSize size,
                                                   engine::AdPosition position, const char* kind);
    void bannerAndAudio(bool show);
};
