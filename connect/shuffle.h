#pragma once
#include <vector>

#include "engine/Engine.h"

// Reorders a column's items and, on one column, activates the rows in use.
class shuffle : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> childrens;
    bool is3x3 = false;
    std::vector<engine::Ref<engine::GameObject>> object1Childs;
    std::vector<engine::Ref<engine::GameObject>> object2Childs;
    std::vector<engine::Ref<engine::GameObject>> object3Childs;
    void start() override;

private:
    engine::Routine shuffling();
    engine::Routine enabling();
    void dealUnsolved();
};
