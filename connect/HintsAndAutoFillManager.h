#pragma once
#include "engine/Engine.h"
#include "engine/UI.h"
#include "level/PowerUpDisplay.h"

// Shows the hint and auto-fill counts and sells one of either for coins.
class HintsAndAutoFillManager : public PowerUpDisplay {
public:
    engine::Ref<engine::Text> hintsAvailable;
    engine::Ref<engine::Text> autoFillAvailable;
    static engine::Ref<HintsAndAutoFillManager> instance;

    void awake() override;
    void UpdateHintText();
    void UpdateAutoFillText();
    void GetPowerUpByCoins();
    void GetPowerUpByWatchinVideo() override;

private:
    engine::Routine init();
};
