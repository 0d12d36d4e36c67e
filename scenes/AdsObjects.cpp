#include "scenes/AdsObjects.h"

#include "ads/AdsManager.h"
#include "ads/AdsManager_new.h"
#include "ui/UiKit.h"

namespace scenes {

AdsManager* buildAdsManager(engine::Scene& s, const content::AdsManagerSettings& settings) {
    if (AdsManager::Instance) return nullptr;
    auto* ads = s.createObject("AdsManager")->addComponent<AdsManager>();
    ads->AppId = settings.AppId;
    ads->InterstitialId = settings.InterstitialId;
    ads->InterstitialId2 = settings.InterstitialId2;
    ads->InterstitialId3 = settings.InterstitialId3;
    ads->bannerId = settings.bannerId;
    ads->bannerId2 = settings.bannerId2;
    ads->RewardedAdId = settings.RewardedAdId;
    ads->RewardedInterAdId = settings.RewardedInterAdId;
    ads->TestMode = settings.TestMode;
    return ads;
}

void buildAlternativeAds(engine::Scene& s, engine::GameObject* canvas, const content::AdsManagerNewSettings& settings) {
    namespace pal = ui::palette;
    auto* ads = s.createObject("AdsManager_new")->addComponent<AdsManager_new>();
    ads->UsePrimary = settings.UsePrimary;
    ads->UseSecondary = settings.UseSecondary;
    ads->testPrimary = settings.testPrimary;
    ads->appID = settings.appID;
    ads->bannerID_simple_android = settings.bannerID_simple_android;
    ads->bannerID_adoptive_android = settings.bannerID_adoptive_android;
    ads->bannerID_MedRec_android = settings.bannerID_MedRec_android;
    ads->interstitialID_android = settings.interstitialID_android;
    ads->rewardedID_android = settings.rewardedID_android;
    ads->secondaryAppID_android = settings.secondaryAppID_android;
    ads->secondaryGameID = settings.secondaryGameID;
    ads->secondaryRewardedPlacement = settings.secondaryRewardedPlacement;

    // The manager outlives the scene, so the buttons reach it through its published instance.
    auto with = [](auto fn) {
        return [fn] {
            if (AdsManager_new* m = AdsManager_new::ins.get()) fn(*m);
        };
    };
    engine::GameObject* row = ui::node(s, canvas, "AdButtons", {0, -800}, {1080, 130});
    ui::button(s, row, "MedRec", "BOX AD", {-350, 0}, {320, 120}, pal::blue, pal::blueDark, with([](AdsManager_new& m) {
                   m.ShowSimpleOrMedRecBanner(engine::AdSize::MediumRectangle(), engine::AdPosition::Center);
               }),
               "", 40);
    ui::button(s, row, "Interstitial", "FULL AD", {0, 0}, {320, 120}, pal::purple, pal::purpleDark,
               with([](AdsManager_new& m) { m.ShowInterstitial(); }), "", 40);
    ui::button(s, row, "Rewarded", "VIDEO", {350, 0}, {320, 120}, pal::green, pal::greenDark,
               with([](AdsManager_new& m) { m.ShowRewarded(RewardType::Time); }), "", 40);
}

} // namespace scenes
