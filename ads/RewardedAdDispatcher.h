#pragma once
// What a reward button hands to the ad manager: the object told when the
// player has earned the reward of the ad it asked for.
#include "engine/Core.h"

class RewardedAdDispatcher : public engine::Behaviour {
public:
    virtual void RewardAfterAd() = 0;
};
