#pragma once
// Every content file the game reads, loaded and checked once at start.
#include <string>

#include "scenes/PuzzleScene.h"

namespace scenes {

struct GameContent {
    PuzzleContent puzzle;
};

// Loads content/*.json under root. On bad data returns false with one line
// naming the file, the entry and the field.
bool loadGameContent(const std::string& root, GameContent& out, std::string& error);

} // namespace scenes
