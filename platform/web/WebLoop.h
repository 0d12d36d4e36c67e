#pragma once
// The page's frame loop: the browser calls each frame. While anything moves,
// one frame per animation frame; on a still screen, one timer to the engine's
// pacing deadline and no animation frames, which the first input cancels.
#include <functional>
#include <string>
#include <vector>

#include "engine/FramePacing.h"

namespace engine {
class Engine;
}

namespace platform::web {

class SaveSync;

// Opens the canvas and hands the loop to the browser; the run outlives main,
// which returns as soon as this does. Returns 1 when the canvas or the first
// scene fails (the page says so), else 0. The page's canvas sets the size.
// afterFirstPresent's steps run once each, in turn, one at the start of each
// frame after the first present; when one returns false the page shows why and
// the game stops.
using LaterStep = std::function<bool(std::string& why)>;
int runInPage(engine::Engine& engine, engine::FramePacing pacing, const engine::RunPlan& plan,
              const std::string& assetsRoot, SaveSync& saveSync, std::vector<LaterStep> afterFirstPresent = {});

} // namespace platform::web
