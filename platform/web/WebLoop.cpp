#include "platform/web/WebLoop.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Services.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/web/PageLife.h"
#include "platform/web/ScreenReport.h"
#include "platform/web/WebBridge.h"
#include "platform/web/WebSave.h"

namespace platform::web {

namespace {

struct PageRun {
    engine::Engine& engine;
    engine::FramePacing pacing;
    const engine::RunPlan plan;
    SaveSync& saveSync;
    SdlPlatform sdl;
    std::unique_ptr<engine::PlatformHookup> hookup;
    std::vector<engine::InputEvent> events;
    bool sleeping = false;
    long sleepTimer = 0; // the page's timer that ends a sleep, 0 when none runs
    bool started = false;
    long awayTimer = 0; // the hidden page's timer for the app's own work
    std::vector<LaterStep> afterFirstPresent;
    size_t laterDone = 0; // how many of them have run
    bool stopped = false; // the game failed after its start: nothing runs any more

    PageRun(engine::Engine& e, engine::FramePacing p, engine::RunPlan r, SaveSync& s, std::vector<LaterStep> later)
        : engine(e), pacing(p), plan(std::move(r)), saveSync(s), afterFirstPresent(std::move(later)) {}

    // The page shows the failure over the game, whose loop and timers end here.
    void stop(const std::string& why) {
        stopped = true;
        sleeping = false;
        cancelSleepTimer();
        if (awayTimer) emscripten_clear_timeout(awayTimer);
        awayTimer = 0;
        emscripten_cancel_main_loop();
        pictolink_web_stopped(why.c_str());
    }

    // Until `until` on the page's clock (kNoDeadline: a day, then ask again), or
    // the first input. The loop stops and a timer of our own restarts it at the
    // deadline, on the next animation frame, so the frame that meets the deadline
    // is drawn in step with the display. (The loop's own timeout mode counts from
    // the start of its last timed run, so after animation frames it fires at once.)
    void sleepUntil(double until) {
        const double ms = std::ceil(std::clamp(until - sdl.now(), 0.0, 86400.0) * 1000.0);
        sleeping = true;
        emscripten_pause_main_loop();
        sleepTimer = emscripten_set_timeout(&PageRun::sleepEnds, std::max(1.0, ms), this);
    }
    static void sleepEnds(void* self) {
        auto* run = static_cast<PageRun*>(self);
        run->sleepTimer = 0;
        run->wake();
    }
    void cancelSleepTimer() {
        if (sleepTimer) emscripten_clear_timeout(sleepTimer);
        sleepTimer = 0;
    }

    void wake() {
        if (!sleeping || stopped) return;
        sleeping = false;
        cancelSleepTimer();
        // An animation frame now.
        emscripten_resume_main_loop();
    }

    // Input and window changes wake a still screen; SDL's own bookkeeping events do not.
    static int onEvent(void* self, SDL_Event* e) {
        switch (e->type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_WINDOWEVENT:
        case SDL_QUIT:
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: static_cast<PageRun*>(self)->wake(); break;
        default: break;
        }
        return 1;
    }

    // The page hidden: the game hears it go to the background (the desktop's pause
    // path) in a frame run now, as the browser may freeze the page right after;
    // then the loop stops and game time with it, until the page shows again.
    void away(bool hidden) {
        if (stopped) return;
        pushBackgroundEvent(hidden);
        if (hidden) {
            frame();
            // No sleep's timer restarts the loop while hidden.
            cancelSleepTimer();
            sleeping = false;
            emscripten_pause_main_loop();
            awayTimer = emscripten_set_timeout(&PageRun::awayTick, msToAwayTick(), this);
        } else {
            emscripten_clear_timeout(awayTimer);
            awayTimer = 0;
            pacing.skipAbsence(sdl.now());
            sleeping = true; // so wake() asks for an animation frame at once
            wake();
        }
    }

    // While hidden, the app's own work still runs when due (a reminder shows while
    // the player is away), at least this often: the browser's throttling of a
    // hidden page's timers and the clock moving on are both caught up with.
    static constexpr double kAwayTickMaxMs = 15000;
    double msToAwayTick() const {
        const double due = plan.secondsUntilDue ? plan.secondsUntilDue() * 1000.0 : kAwayTickMaxMs;
        return std::clamp(due, 1000.0, kAwayTickMaxMs);
    }
    static void awayTick(void* self) {
        auto* run = static_cast<PageRun*>(self);
        if (run->plan.whileAway) run->plan.whileAway();
        run->saveSync.afterFrame(); // a reminder shown is written as delivered
        run->awayTimer = emscripten_set_timeout(&PageRun::awayTick, run->msToAwayTick(), run);
    }

    void step() {
        // A write waits for the page's storage before the game goes on.
        if (syncPending()) return;
        frame();
    }

    // After the first frame (whose present ends it), one step waits for each frame to come.
    bool laterPending() const { return started && laterDone < afterFirstPresent.size(); }

    void frame() {
        if (laterPending()) {
            std::string why;
            const LaterStep& next = afterFirstPresent[laterDone++];
            if (next && !next(why)) return stop(why);
        }
        const bool first = !started;
        if (first) {
            started = true;
            pictolink_web_started();
        }
        events.clear();
        sdl.pollEvents(events);
        const engine::FrameTimes t = pacing.beginFrame(sdl.now());
        engine.frame(t.dt, t.realDt, events);
        if (plan.afterFrame) plan.afterFrame();
        // Whatever the frame wrote reaches the page's storage before the next one runs.
        saveSync.afterFrame();
        if (engine.quitRequested()) {
            emscripten_cancel_main_loop();
            pictolink_web_leave(); // the game's own leave prompt: the page goes too
            return;
        }
        if (first) pictolink_web_mark("first-update");
        engine.present();
        if (first) pictolink_web_mark("first-present");
        engine::FrameOutcome outcome = engine::FramePacing::outcomeOf(engine, plan);
        // A sync under way is checked for on every animation frame, and the one-shot steps run on the next ones.
        outcome.keepAwake = outcome.keepAwake || syncPending() || laterPending();
        const engine::FrameWait wait = pacing.endFrame(outcome, sdl.now());
        if (wait.inputWakes) {
            sleepUntil(wait.until);
        } else {
            wake();
        }
    }
};

PageRun* pageRun = nullptr;

} // namespace

int runInPage(engine::Engine& engine, engine::FramePacing pacing, const engine::RunPlan& plan,
              const std::string& assetsRoot, SaveSync& saveSync, std::vector<LaterStep> afterFirstPresent) {
    SdlOptions so;
    so.assetsRoot = assetsRoot;
    auto* run = new PageRun(engine, pacing, plan, saveSync, std::move(afterFirstPresent));
    std::string error;
    if (!run->sdl.init(so, error)) {
        std::fprintf(stderr, "pictolink: %s\n", error.c_str());
        pictolink_web_failed(error.c_str());
        return 1;
    }
    // SDL listens for beforeunload only to send an event the game does not use;
    // the listener makes every reload and link wait for the page's busy main
    // thread before it starts (the page's own pagehide does the leaving work).
    emscripten_set_beforeunload_callback(nullptr, nullptr);
    pictolink_web_mark("window");
    run->hookup = std::make_unique<engine::PlatformHookup>(engine, run->sdl.audio(), run->sdl.renderer());
    engine.setScreenSize(run->sdl.width(), run->sdl.height());
    engine::Services::urls = &run->sdl.urls();
    if (!engine::startScene(engine, plan)) return 1;
    pictolink_web_mark("scene");
    SDL_AddEventWatch(&PageRun::onEvent, run);
    onPageAway([run](bool hidden) { run->away(hidden); });
    pageRun = run;
    run->pacing.start(run->sdl.now());
    emscripten_set_main_loop_arg([](void* self) { static_cast<PageRun*>(self)->step(); }, run, 0, 0);
    return 0;
}

} // namespace platform::web

// What the screen shows, for scripts that drive the page (Module.pictolinkScreen()).
extern "C" EMSCRIPTEN_KEEPALIVE const char* pictolink_screen() {
    static std::string report;
    using platform::web::pageRun;
    report = pageRun ? platform::web::screenReport(pageRun->engine.drawList()) : "{\"items\":[]}";
    return report.c_str();
}

// A value of the store, for scripts that drive the page (Module.pictolinkStoreInt(key)); -1 when absent.
extern "C" EMSCRIPTEN_KEEPALIVE int pictolink_store_int(const char* key) {
    return engine::Services::store ? engine::Services::store->getInt(key, -1) : -1;
}
