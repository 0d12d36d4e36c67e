#pragma once
// Shows a place's mark only while nothing has been put there: the mark goes
// when the place's `filled` image is switched on, and comes back when it is off.
#include "engine/Engine.h"
#include "engine/UI.h"

class MarkUntilFilled : public engine::Behaviour {
public:
    engine::Ref<engine::Image> filled;
    engine::Ref<engine::GameObject> mark;
    void update() override;
};
