#pragma once
// The house ads' material: the game's own shop items the player has not yet
// unlocked, its power-up and coin bundles, and its side games.
#include <cstdint>
#include <memory>
#include <vector>

#include "loaders/GameData.h"
#include "loaders/MenuContent.h"
#include "platform/services/LocalAdNetwork.h"

namespace app {

// Asked afresh at every ad, so an item unlocked meanwhile is no longer offered.
std::vector<platform::HouseAdCreative> houseAdCreatives(const content::MenuContent& menu);

// The house-ad network as content/ads.json sets it up, offering the material of
// the same data; it keeps the data for as long as it runs.
std::unique_ptr<platform::LocalAdNetwork> houseAdNetwork(std::shared_ptr<const content::GameData> data, uint64_t seed);

} // namespace app
