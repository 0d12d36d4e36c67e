#pragma once
#include <functional>
#include <vector>

#include "engine/Engine.h"

// Activates one content set of a board kind when its root is activated.
class RandomGenerator : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> objects1;
    bool threeByThree = false;
    bool isColorGame = false;
    // Content sets made on demand: with many authored boards the scene builds
    // only the one it plays. Used when objects1 is empty.
    int setCount = 0;
    std::function<engine::GameObject*(int index)> makeSet;
    void start() override;

private:
    engine::Routine generate();
    engine::Routine generateColorGame();
};
