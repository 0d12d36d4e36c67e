#pragma once
#include <string>

#include "engine/Core.h"

// One music or wallpaper milestone.
struct Gifts {
    engine::Ref<engine::GameObject> gift;
    int levelsToUnlock = 1;
    int progressionLvls = 1;
    int giftId = 0;
    bool alreadyGiven = false;
};

// A wallpaper or track a milestone may unlock, as the shop lists it.
struct GiftItem {
    std::string name;
    bool free = false; // owned from the start
};
