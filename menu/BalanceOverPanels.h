#pragma once
// Keeps the coin balance in sight, over the shade, while one of its panels
// (the store, the shop) is open: it moves its object on top, to the bottom
// edge and a little smaller, and puts it back when they close.
#include <vector>

#include "engine/Engine.h"

class BalanceOverPanels : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> panels;
    void update() override;

private:
    bool raised_ = false;
    engine::Vec3 home_;
    int index_ = 0;
};
