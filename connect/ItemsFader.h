#pragma once
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"

// Lowers the opacity of a set of images by one step per call.
class ItemsFader : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Image>> items;
    void fade();
    engine::Routine fading();
};
