#pragma once
// Runs configured actions when its object is activated and when it is deactivated.
#include <functional>
#include <vector>

#include "engine/Engine.h"

class OnEnableDisable : public engine::Behaviour {
public:
    std::vector<std::function<void()>> enable;
    std::vector<std::function<void()>> disable;

    void onEnable() override;
    void onDisable() override;
};
