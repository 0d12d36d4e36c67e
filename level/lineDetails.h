#pragma once
#include "engine/Core.h"

// One reported connection, kept by the level controller.
struct lineDetails {
    engine::Ref<engine::GameObject> item1;
    engine::Ref<engine::GameObject> item2;
    engine::Ref<engine::GameObject> item3;
    engine::Ref<engine::GameObject> line;
    engine::Ref<engine::GameObject> line2;
    bool isMatched = false;
};
