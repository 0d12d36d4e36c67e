#pragma once
// The window's frame loop: events, a frame, the present, then the wait the
// engine's pacing asks for (SDL's event wait on a still screen, so input ends
// it at once).
#include "engine/FramePacing.h"

namespace engine {
class Engine;
}

namespace platform {

class SdlPlatform;

// Runs the plan in the open window until the game quits or the plan's end. Returns
// the exit code: 1 when the first scene or the screenshot fails, else 0.
int runWindow(SdlPlatform& sdl, engine::Engine& engine, engine::FramePacing pacing, const engine::RunPlan& plan);

} // namespace platform
