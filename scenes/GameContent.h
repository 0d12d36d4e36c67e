#pragma once
// The loaded content as the scenes take it.
#include "loaders/GameData.h"
#include "scenes/PuzzleScene.h"

namespace scenes {

struct GameContent {
    PuzzleContent puzzle;
};

// The scenes' share of the data, mapped to the shapes their builders take.
GameContent gameContent(const content::GameData& data);

} // namespace scenes
