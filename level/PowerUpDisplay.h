#pragma once
// The power-up counter display as the reward dispatch sees it: a video watched
// for a power-up closes the power-up panel through it. The connection board's
// HintsAndAutoFillManager is the one display; it publishes itself in current.
#include "engine/Engine.h"

class PowerUpDisplay : public engine::Behaviour {
public:
    static engine::Ref<PowerUpDisplay> current;
    virtual void GetPowerUpByWatchinVideo() = 0;
};
