#pragma once
// The one object through which the game loads and shows ads: a bottom banner
// with a fallback unit, three interstitial units tried in order, a rewarded
// video and a rewarded interstitial. It lives on an object that survives scene
// loads and publishes itself in Instance. Devices with 1024 MB of memory or
// less get no ads: every load and show does nothing there.
//
// Rewards are paid exactly once per show. Each rewarded show carries a ticket
// with the dispatcher of its request; the first earned-reward event pays it,
// any further event for the same show is logged and grants nothing, and a
// reward whose dispatcher's scene is gone is logged and grants nothing.
//
// A rewarded format that did not pay (closed early, failed to show, failed to
// load) is loaded again after a pause of real time that doubles with each miss
// in a row (1 s, 2 s, 4 s ... at most 60 s), so a reward button never goes dead
// for the rest of a run. A load that brings an ad starts the pause over.
#include <memory>
#include <string>

#include "ads/RewardedAdDispatcher.h"
#include "engine/Ads.h"
#include "engine/Engine.h"

class AdsManager : public engine::Behaviour {
public:
    // Settings (ad-network identifiers; the scene may override them).
    std::string AppId;
    std::string InterstitialId;
    std::string InterstitialId2;
    std::string InterstitialId3;
    std::string bannerId;
    std::string bannerId2;
    std::string RewardedAdId;
    std::string RewardedInterAdId;
    bool TestMode = false;
    // A first start asks nothing of the network (whose requests carry device
    // data) until the player has answered the consent dialog: the start-up
    // requests wait for consentAnswered() when this is set.
    bool waitForConsent = false;
    void consentAnswered();

    static engine::Ref<AdsManager> Instance;
    bool canCAllAds = false;

    std::shared_ptr<engine::InterstitialAd> interstitial, interstitial2, interstitial3;
    bool InterstitialAvailable1 = false, InterstitialAvailable2 = false, InterstitialAvailable3 = false;
    std::shared_ptr<engine::BannerView> bannerView, bannerView2;
    bool bannerAdAvailable = false, bannerAdAvailable2 = false;
    std::shared_ptr<engine::RewardedAd> rewardedAd;
    bool rewardBasedVideoAvailable1 = false;
    std::shared_ptr<engine::RewardedInterstitialAd> rewardedInterstitialAd;
    engine::Ref<RewardedAdDispatcher> primaryRewardedVideo;

    void awake() override;
    void start() override;

    // Used by the game.
    void ShowInterstitial();
    // Both return whether an ad was put up for the show; false means the player
    // got nothing to watch (and the caller should say so).
    bool ShowRewardedVideo(RewardedAdDispatcher* dispatcher);
    bool isRewardedInterAdAvailable() const { return rewardedInterstitialAd != nullptr; }
    bool ShowRewardedInterstitialAd(RewardedAdDispatcher* dispatcher);
    // A rewarded ad could be shown now (a loaded video, or a stored rewarded
    // interstitial not shown yet).
    bool rewardedAdReady() const;
    // The pause before the next reload of each rewarded format, in real seconds.
    double videoRetryDelay() const { return videoRetry_.delay; }
    double rewardedInterRetryDelay() const { return interRetry_.delay; }
    static constexpr double kFirstRetryDelay = 1, kLongestRetryDelay = 60;
    void loadRewardedInterAd();

    // Public actions.
    void InitializeAds();
    void RequestForAllInterstitials();
    void RequestForInterstitial1() { RequestInterstitial(); }
    void RequestForInterstitial2() { RequestInterstitial2(); }
    void RequestForInterstitial3() { RequestInterstitial3(); }
    void RequestInterstitial();
    void RequestInterstitial2();
    void RequestInterstitial3();
    void RequestInterstitalDelayed1();
    void RequestInterstitalDelayed2();
    void RequestInterstitalDelayed3();
    void ShowInterstitialAd1();
    void ShowInterstitialAd2();
    void ShowInterstitialAd3();
    void DestroyInterstitialAd();
    void DestroyInterstitialAd2();
    void DestroyInterstitialAd3();
    void ShowBanner();
    void ShowBanner1();
    void ShowBannerTwo();
    void ShowBanner2();
    void BottomShowBanner();
    void PreoloadCustomBanner(engine::AdSize adSize, engine::AdPosition adPosition, bool ShowInstant);
    void HideBanner();
    void HideCustomBanner();
    void ShowCustomBannerAfterLoaded();
    void DestroyBannerAd();
    void DestroyCustomBannerAd();
    void RequestRewardBasedVideo();
    void RequestRewardedInterstitial();
    engine::AdRequest AdRequestBuild() const { return {}; }

    // Device checks.
    float GetRamSizeSystem() const;
    bool IsValidSDK() const;
    int GetapiLevel() const;
    bool IsAndroid11() const;
    bool IsInternetAvailable() const;
    void MoreApps(const std::string& url) const;

    // One rewarded show and what it may still pay.
    struct RewardTicket {
        engine::Ref<RewardedAdDispatcher> dispatcher;
        bool paid = false;
    };

private:
    using Slot = std::shared_ptr<std::shared_ptr<RewardTicket>>;
    engine::AdNetwork* network() const;
    std::string unit(const std::string& setting, engine::AdFormat format) const;
    std::shared_ptr<engine::InterstitialAd> makeInterstitial(const std::string& setting, bool* available);
    std::shared_ptr<engine::BannerView> makeBanner(const std::string& setting, engine::AdSize size,
                                                   engine::AdPosition position, bool fallback);
    void payReward(const std::shared_ptr<RewardTicket>& ticket, const engine::Reward& reward, const char* source);

    engine::Routine LateActive();
    engine::Routine LateRequestVideoAd();
    engine::Routine RequestStepvise();
    engine::Routine DelayedRequest1();
    engine::Routine DelayedRequest2();
    engine::Routine DelayedRequest3();
    engine::Routine invokeAfter(double seconds, void (AdsManager::*action)());

    // One rewarded format's reload after a miss.
    struct Retry {
        double delay = kFirstRetryDelay;
        bool pending = false;
    };
    void retryRewarded(Retry& retry, void (AdsManager::*request)(), const char* what);
    engine::Routine retryAfter(Retry* retry, void (AdsManager::*request)());
    bool videoReady() const;

    void startAds();
    bool consentGiven_ = false, startPending_ = false;
    Slot videoTicket_; // filled when the current rewarded video is shown
    std::shared_ptr<engine::RewardedAd> shownVideo_;
    Retry videoRetry_, interRetry_;
    bool rewardedInterReady_ = false; // the stored rewarded interstitial has loaded and not been shown
};
