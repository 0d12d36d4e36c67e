#pragma once
// The game's build list: every scene, in the order the engine indexes them.
#include <string>

#include "engine/Engine.h"

namespace scenes {

struct GameOptions {
    std::string assetsRoot; // folder that holds assets/ and content/
    int testingLevel = 0;   // > 0: the puzzle scene plays this level instead of the stored one
};

// Registers every scene of the build list on the engine, in order; loads and
// checks the content files first. On bad data returns false with one clear
// line naming the file and what is wrong, and registers nothing.
bool registerScenes(engine::Engine& engine, const GameOptions& options, std::string& error);

} // namespace scenes
