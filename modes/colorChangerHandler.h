#pragma once
// Counts the painted regions of the colour picture on screen.
#include <vector>

#include "engine/Engine.h"

class colorChangerHandler : public engine::Behaviour {
public:
    static engine::Ref<colorChangerHandler> instance;
    std::vector<engine::Ref<engine::GameObject>> colorObjects;
    int points = 0;

    void start() override;
    void updateStatus();
};
