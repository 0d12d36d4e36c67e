#pragma once
// The power-up panel shows the one power-up being bought, and names it: on
// each opening it keeps the icon of the power-up the player asked for (the
// card's "HintIcon" or "AutoIcon"), centred, and says which one ran out.
#include "engine/Engine.h"

class PowerUpChoice : public engine::Behaviour {
public:
    void onEnable() override;
};
