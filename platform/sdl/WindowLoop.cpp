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

// Waits as the pacing asked. A sleep ends at its deadline or at the first event,
// which stays queued for the next frame; the pause between moving frames does not.
void waitFor(const engine::FrameWait& wait, double now) {
    if (!wait.inputWakes) {
        if (now < wait.until) SDL_Delay(static_cast<Uint32>((wait.until - now) * 1000.0));
        return;
    }
    if (wait.until == engine::kNoDeadline) {
        SDL_WaitEvent(nullptr);
        return;
    }
    const double ms = std::ceil(std::clamp(wait.until - now, 0.0, 86400.0) * 1000.0);
    SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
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
        waitFor(pacing.endFrame(engine::FramePacing::outcomeOf(engine, plan), now), now);
    }
}

} // namespace platform
