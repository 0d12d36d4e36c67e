#pragma once
// Hides every child when its object is hidden, so they start hidden next time.
#include "engine/Engine.h"

class disableChilds : public engine::Behaviour {
public:
    void onDisable() override;
};
