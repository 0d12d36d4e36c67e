/*
 * Drives the engine through a run plan on the headless backends. These are hooked up and the
 * screen size is set before the first scene starts; each step then runs a frame without input and
 * presents it. A requested quit ends the loop early and leaves out the screenshot.
 */
#include "platform/headless/HeadlessLoop.h"

#include <cstdio>
#include <vector>

#include "engine/Engine.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessRenderer.h"

namespace platform {

int runHeadless(engine::Engine& engine, engine::FramePacing pacing, const engine::RunPlan& plan,
                const HeadlessScreen& screen) {
    // Declared before hookup, which is given both, so they are destroyed after it.
    HeadlessAudio audio;
    HeadlessRenderer renderer(screen.assetsRoot);
    engine::PlatformHookup hookup(engine, audio, renderer);
    engine.setScreenSize(screen.width, screen.height);

    if (!engine::startScene(engine, plan)) return 1;
    const std::vector<engine::InputEvent> none;
    // Whole steps up to the first one at or past the end, so an end at 2.001 s still
    // gets its screenshot.
    const long frames = pacing.stepsToReach(plan.endAt);
    pacing.start(0, plan.endAt);
    for (long i = 0; i < frames && !engine.quitRequested(); ++i) {
        const engine::FrameTimes t = pacing.fixedStep();
        engine.frame(t.dt, t.realDt, none);
        engine.present();
    }
    // Asks about the time reached, not the planned end: with a step of 0.02, an end at 2.001 takes
    // 101 steps and gives 2.02.
    if (plan.wantsShot(static_cast<double>(frames) * pacing.settings().step) && !engine.quitRequested()) {
        if (!renderer.renderPng(plan.screenshot, engine.drawList())) {
            std::fprintf(stderr, "pictolink: cannot write the screenshot %s\n", plan.screenshot.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace platform
