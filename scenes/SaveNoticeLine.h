#pragma once
// The line that tells the player their progress cannot be saved right now.
#include "engine/Engine.h"

namespace scenes {

// Added last, so it is drawn over every panel; it takes no touches. The strip
// sits at y (canvas units) with the given width: each scene puts it where it
// hides nothing the player needs.
engine::GameObject* buildSaveNotice(engine::Scene& s, engine::GameObject* canvas, float y = 742, float width = 1000);

} // namespace scenes
