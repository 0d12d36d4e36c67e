#pragma once
// The shipped content, loaded and checked the way the game does at start-up.
#include <memory>

#include "loaders/GameData.h"

namespace testing_support {

// Loaded once per process and shared; throws with the loader's line if the shipped files are bad.
std::shared_ptr<const content::GameData> shippedData();

} // namespace testing_support
