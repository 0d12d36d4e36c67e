#pragma once
#include "engine/Core.h"

// One point of the coin gift bar.
class giftPointVal : public engine::Behaviour {
public:
    float barVal = 0;
    bool isComplete = false;
    bool isGiftLevel = false;
};
