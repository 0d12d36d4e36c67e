#pragma once
#include "engine/Core.h"

// One music or wallpaper milestone.
struct Gifts {
    engine::Ref<engine::GameObject> gift;
    int levelsToUnlock = 1;
    int progressionLvls = 1;
    int giftId = 0;
    bool alreadyGiven = false;
};
