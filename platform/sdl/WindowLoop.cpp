#include "platform/sdl/WindowLoop.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/Engine.h"
#include "engine/Services.h"
#include "platform/sdl/SdlPlatform.h"

namespace platform {

namespace {

// Waits as the pacing asked, in SDL's event wait either way: a sleep on a still
// screen ends at its deadline or at the first event; between the frames of
// something moving, a press, a key or a window change ends the wait at once
// (the frame that shows it starts then) while pointer moves keep the pace.
void waitFor(SdlPlatform& sdl, const engine::FrameWait& wait, double now) {
    if (wait.inputWakes && wait.until == engine::kNoDeadline) {
        sdl.waitForEvent(engine::kNoDeadline, true);
        return;
    }
    const double seconds = std::clamp(wait.until - now, 0.0, 86400.0);
    if (seconds <= 0) return;
    sdl.waitForEvent(seconds, wait.inputWakes);
}

} // namespace

int runWindow(SdlPlatform& sdl, engine::Engine& engine, engine::FramePacing pacing, const engine::RunPlan& plan) {
    engine::PlatformHookup hookup(engine, sdl.audio(), sdl.renderer());
    engine.setScreenSize(sdl.width(), sdl.height());
    engine::Services::urls = &sdl.urls();
    struct ResetUrls {
        ~ResetUrls() { engine::Services::urls = nullptr; }
    } resetUrls;

    if (!engine::startScene(engine, plan)) return 1;
    std::vector<engine::InputEvent> events;
    pacing.start(sdl.now(), plan.endAt);
    for (;;) {
        events.clear();
        sdl.pollEvents(events);
        const engine::FrameTimes t = pacing.beginFrame(sdl.now());
        engine.frame(t.dt, t.realDt, events);
        if (plan.afterFrame) plan.afterFrame();
        if (engine.quitRequested()) return 0;
        engine.present();

        if (pacing.runOver()) {
            if (plan.wantsShot(pacing.gameTime()) && !sdl.saveScreenshot(plan.screenshot)) {
                std::fprintf(stderr, "pictolink: cannot write the screenshot %s\n", plan.screenshot.c_str());
                return 1;
            }
            return 0;
        }
        const double now = sdl.now();
        waitFor(sdl, pacing.endFrame(engine::FramePacing::outcomeOf(engine, plan), now), now);
    }
}

} // namespace platform
