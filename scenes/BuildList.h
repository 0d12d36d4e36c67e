#pragma once
// The game's build list: every scene, in the order the engine indexes them.
#include <functional>
#include <memory>

#include "engine/Engine.h"
#include "loaders/GameData.h"

namespace scenes {

struct GameOptions {
    int testingLevel = 0; // > 0: the puzzle scene plays this level instead of the stored one
    // When the data came without its boards and side games: loads them into it (once;
    // false when they cannot be). The puzzle scene asks before it is first built.
    std::function<bool()> playContent;
};

// What the scenes draw and play from the install, for the start-up check.
content::InstallNeeds installNeeds();

// Registers every scene of the build list on the engine, in order, built from
// the content loaded and checked at start-up, which they share for the run.
void registerScenes(engine::Engine& engine, std::shared_ptr<const content::GameData> data,
                    const GameOptions& options = {});

} // namespace scenes
