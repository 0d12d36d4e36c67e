#pragma once
// The counter of one drop board: presents its entries one after another and
// reports the finished board to the level controller.
#include <vector>

#include "engine/Engine.h"

class MatchItemHandler : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> items;
    int count = 0;
    float time = 2;

    void UpdateItems();

private:
    engine::Routine updating();
};
