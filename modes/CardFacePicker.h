#pragma once
// Draws the memory board's four face pictures from a larger pool before the deal.
#include <string>
#include <vector>

#include "engine/Engine.h"

class memoryGameManager;

class CardFacePicker : public engine::Behaviour {
public:
    std::vector<std::string> pool;
    int count = 4;
    engine::Ref<memoryGameManager> manager;
    void start() override;
};
