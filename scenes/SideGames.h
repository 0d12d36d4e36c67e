#pragma once
// The side games of every fifth level: the colour game, the three drop boards,
// the connection game and the memory cards, each a root under the puzzle
// screen's board area that the level controller activates.
#include <functional>

#include "engine/Engine.h"
#include "loaders/SideGameContent.h"

class Manager;

namespace scenes {

struct SideGameRoots {
    engine::GameObject *colorGame = nullptr, *dropTheEmoji = nullptr, *dropByTheme = nullptr,
                       *EmojiConnection = nullptr, *placeEmoji = nullptr, *memoryGame = nullptr;
};

using ConnectionBoardBuilder = std::function<engine::GameObject*(engine::Scene&, engine::GameObject* parent)>;

// Creates the six roots (inactive) under boardArea. EmojiConnection is left
// null when there is no connection board builder or it builds nothing, so the
// level controller never activates an empty screen.
SideGameRoots buildSideGames(engine::Scene& s, engine::GameObject* boardArea, const content::SideGameContent& c,
                             ConnectionBoardBuilder buildConnectionBoard);

// Stores the roots in the level controller's mode fields (absent roots are left untouched).
void assignSideGames(Manager& m, const SideGameRoots& roots);

// Layout facts the tests and screenshots rely on.
inline constexpr float kBoardWidth = 1000, kBoardHeight = 1200;

} // namespace scenes
