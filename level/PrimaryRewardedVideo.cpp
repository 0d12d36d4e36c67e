#include "level/PrimaryRewardedVideo.h"

#include "ads/AdsManager.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "level/Manager.h"
#include "level/PowerUpDisplay.h"
#include "menu/SoundManager.h"
#include "state/GameConstants.h"
#include "state/SaveKeys.h"
#include "state/Wallet.h"
#include "ui/Toast.h"

namespace {

Manager* levelController(int kind) {
    Manager* m = Manager::instance.get();
    if (!m)
        engine::Log::line("PrimaryRewardedVideo: kind " + std::to_string(kind) +
                          " reward without a level controller; nothing granted");
    return m;
}

} // namespace

void PrimaryRewardedVideo::showVideoForReward() {
    SoundManager::playClick();
    ShowRewardedVideo();
}

void PrimaryRewardedVideo::ShowRewardedVideo() {
    AdsManager* ads = AdsManager::Instance.get();
    if (!ads) engine::Log::line("PrimaryRewardedVideo: no ad manager; no video shown");
    // Nothing to watch: the player is told, and nothing is granted. The ad
    // manager is loading one meanwhile, so the button works again soon.
    if (!ads || !ads->ShowRewardedVideo(this)) Toast::say(kNoVideoText);
    if (Index == 2) {
        // The double reward can be asked for once, whether or not an ad was shown:
        // the button's picture goes, and with it the presses.
        if (auto* img = getComponent<engine::Image>()) {
            img->setEnabled(false);
            for (auto& child : gameObject().children()) child->setActive(false);
        }
    }
}

void PrimaryRewardedVideo::RewardAfterAd() {
    if (engine::Services::analytics) engine::Services::analytics->designEvent("Reward ad " + std::to_string(Index));
    if (Index == 0) {
        engine::KeyValueStore& s = *engine::Services::store;
        s.setInt(SaveKeys::LevelPoints, saturatingAdd(s.getInt(SaveKeys::LevelPoints, 0), 1000));
    } else if (Index == 1) {
        if (Manager* m = levelController(1)) {
            m->rewardedInterCalled = true;
            m->giveDoubleReward(100);
        }
    } else if (Index == 2) {
        if (Manager* m = levelController(2)) m->giveDoubleReward(m->rewardedInterCalled ? 200 : 100);
    } else if (Index == 3) {
        Wallet::earn(500);
    } else if (Index == 4) {
        if (Manager* m = levelController(4)) {
            if (m->hintClicked) GameConstants::UpdateHint(1);
            if (m->autoFillClicked) GameConstants::UpdateAutoFill(1);
            if (PowerUpDisplay* d = PowerUpDisplay::current.get()) d->GetPowerUpByWatchinVideo();
        }
    } else if (Index == 5) {
        if (Manager* m = Manager::instance.get()) m->skipLevel();
    } else if (Index == 6) {
        if (Manager* m = levelController(6)) {
            m->rewardedInterCalled = true;
            m->raisePay(200); // its own atomic write when the win is already stored
        }
    }
}
