/*
 * Runs the offer as a routine started on each enable. Both ways out reset the shared ad counter,
 * turn to the ad manager if there is one, pass control to the level controller and hide this
 * object last; the countdown ends in showWin, declining in startWinPanel.
 */
#include "level/rewardedInterHandler.h"

#include "ads/AdsManager.h"
#include "level/Manager.h"
#include "level/PrimaryRewardedVideo.h"
#include "menu/SoundManager.h"
#include "state/GameConstants.h"

void rewardedInterHandler::onEnable() { startRoutine(startCounter()); }

engine::Routine rewardedInterHandler::startCounter() {
    // Five texts, each followed by a wait of 1, so the ad is asked for after the "1" has had its
    // turn.
    for (int n = 5; n >= 1; --n) {
        if (counterText) counterText->text = "AD STARTING IN " + std::to_string(n) + "...";
        co_await wait(1);
    }
    GameConstants::rewardedInterAdCounter = 0;
    if (AdsManager* ads = AdsManager::Instance.get()) {
        // A stored rewarded interstitial that was shown already is being
        // loaded again; the video stands in for it meanwhile.
        if (!ads->isRewardedInterAdAvailable() || !ads->ShowRewardedInterstitialAd(primaryRewardedVideo.get())) {
            // Also reached when an available ad failed to show; a load is requested only if none
            // is available now.
            if (!ads->isRewardedInterAdAvailable()) ads->loadRewardedInterAd();
            ads->ShowRewardedVideo(primaryRewardedVideo.get());
        }
    }
    if (Manager* m = Manager::instance.get()) m->showWin();
    gameObject().setActive(false);
}

void rewardedInterHandler::onNoClick() {
    GameConstants::rewardedInterAdCounter = 0;
    SoundManager::playClick();
    if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowInterstitial();
    if (Manager* m = Manager::instance.get()) m->startWinPanel();
    gameObject().setActive(false);
}
