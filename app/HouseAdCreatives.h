#pragma once
// The house ads' material: the game's own shop items the player has not yet
// unlocked, its power-up and coin bundles, and its side games.
#include <vector>

#include "loaders/MenuContent.h"
#include "platform/services/LocalAdNetwork.h"

namespace app {

// Asked afresh at every ad, so an item unlocked meanwhile is no longer offered.
std::vector<platform::HouseAdCreative> houseAdCreatives(const content::MenuContent& menu);

} // namespace app
