#pragma once
// Shows its object for disableTime seconds with its animation restarted, then hides it.
#include "engine/Engine.h"
#include "engine/UI.h"

class disabler : public engine::Behaviour {
public:
    float disableTime = 0;
    engine::Ref<engine::Animation> anim;

    void onEnable() override;

private:
    engine::Routine disableObject();
};
