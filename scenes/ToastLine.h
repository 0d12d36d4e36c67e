#pragma once
// The short line that tells the player why a button did nothing (ui/Toast).
#include "engine/Engine.h"

namespace scenes {

// Added with the save notice, after every panel, so it is drawn over them; it takes no touches.
engine::GameObject* buildToast(engine::Scene& s, engine::GameObject* canvas);

} // namespace scenes
