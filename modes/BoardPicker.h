#pragma once
// Shows one of a side game's boards, drawn at random when the side game starts.
#include <vector>

#include "engine/Engine.h"

class BoardPicker : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> boards;
    void start() override;
};
