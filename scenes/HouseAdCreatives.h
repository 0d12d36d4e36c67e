#pragma once
// The house ads' material: the game's own shop items the player has not yet
// unlocked, its power-up and coin bundles, and its side games: the content the
// house-ad presenter (ui/HouseAdPresenter.h) puts on its cards.
#include <vector>

#include "loaders/MenuContent.h"
#include "ui/HouseAdPresenter.h"

namespace scenes {

// Asked afresh at every ad, so an item unlocked meanwhile is no longer offered.
std::vector<ui::HouseAdCreative> houseAdCreatives(const content::MenuContent& menu);

} // namespace scenes
