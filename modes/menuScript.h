#pragma once
// One action for a restart control (0) and a quit control (1).
#include "engine/Engine.h"

class menuScript : public engine::Behaviour {
public:
    void triggerMenu(int trigger);
};
