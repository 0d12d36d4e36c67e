#pragma once
#include <vector>

#include "engine/Engine.h"

// Activates one content set of a board kind when its root is activated.
class RandomGenerator : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> objects1;
    bool threeByThree = false;
    bool isColorGame = false;
    void start() override;

private:
    engine::Routine generate();
    engine::Routine generateColorGame();
};
