#pragma once
// The house ads as the game runs them: our own ad network set up as
// content/ads.json says, playing through the game's presenter, whose cards
// offer the material of the same data (scenes/HouseAdCreatives.h).
#include <cstdint>
#include <memory>

#include "loaders/GameData.h"
#include "platform/services/LocalAdNetwork.h"
#include "ui/HouseAdPresenter.h"

namespace app {

struct HouseAds {
    // Declared first so it outlives the network, which draws through it.
    std::unique_ptr<ui::HouseAdPresenter> presenter;
    std::unique_ptr<platform::LocalAdNetwork> network;
};

// Both keep the data for as long as they run.
HouseAds houseAdNetwork(std::shared_ptr<const content::GameData> data, uint64_t seed);

} // namespace app
