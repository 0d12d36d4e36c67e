#pragma once
// The line that tells the player their progress cannot be saved right now.
#include "engine/Engine.h"

namespace scenes {

// Added last, so it is drawn over every panel; it takes no touches.
engine::GameObject* buildSaveNotice(engine::Scene& s, engine::GameObject* canvas);

} // namespace scenes
