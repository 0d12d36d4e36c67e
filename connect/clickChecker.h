#pragma once
#include "engine/Core.h"

// The selection of one column.
class clickChecker : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> itemSelected;
};
