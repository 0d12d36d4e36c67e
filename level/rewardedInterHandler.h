#pragma once
// The panel that offers a rewarded interstitial before the win panel: it counts
// down from 5, then shows the ad (or the rewarded video in its place) and lets
// the win panel follow; the player may decline instead.
#include "engine/Engine.h"
#include "engine/UI.h"

class PrimaryRewardedVideo;

class rewardedInterHandler : public engine::Behaviour {
public:
    engine::Ref<engine::Text> counterText;
    engine::Ref<PrimaryRewardedVideo> primaryRewardedVideo;

    void onEnable() override;
    void onNoClick(); // the decline button

private:
    engine::Routine startCounter();
};
