#pragma once
// The headless run: no window, no sound, fixed steps as fast as the machine goes,
// the screenshot drawn from the last draw list.
#include <string>

#include "engine/FramePacing.h"

namespace engine {
class Engine;
}

namespace platform {

struct HeadlessScreen {
    std::string assetsRoot; // where the pictures and fonts are
    int width = 1080, height = 1920;
};

// Runs fixed steps up to the plan's end (which a headless run must have: nothing
// else would end it). Returns 1 when the first scene or the screenshot fails, else 0.
int runHeadless(engine::Engine& engine, engine::FramePacing pacing, const engine::RunPlan& plan,
                const HeadlessScreen& screen);

} // namespace platform
