// Pictolink: reads the flags, opens the save, registers the scenes and runs the
// frame loop in a window or headless.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/Services.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessRenderer.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlUrlOpener.h"
#include "platform/services/DbusNotifier.h"
#include "platform/services/LocalDeviceInfo.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/MemoryAnalytics.h"
#include "platform/store/DataDir.h"
#include "platform/store/SqliteAnalytics.h"
#include "platform/store/SqliteStore.h"
#include "scenes/BuildList.h"
#include "state/SaveKeys.h"

namespace {

constexpr const char* kUsage =
    "usage: pictolink [options]\n"
    "  --headless           no window or sound: fixed 1/60 s steps as fast as possible\n"
    "  --screenshot FILE    write a PNG of the screen at --at seconds, then exit\n"
    "  --at SECONDS         game time of the screenshot (default 2)\n"
    "  --quit-after SECONDS exit after this much game time\n"
    "  --data-dir DIR       folder of the save (default ~/.local/share/pictolink)\n"
    "  --assets DIR         folder that holds assets/ and content/ (default the source tree)\n"
    "  --scene NAME         start at this scene instead of the first one\n"
    "  --seed N             seed of the random source\n"
    "  --level N            play level N in the puzzle scene, for trying a level out; winning or\n"
    "                       skipping it stores N + 1 as the save's level (use a scratch --data-dir)\n"
    "  --fullscreen         fill the screen\n"
    "  --size WxH           window size (headless: screenshot size, default 1080x1920)\n"
    "  --notifications      print the scheduled notifications and exit\n"
    "  --deliver-notifications  show the notifications that are due and exit (for a timer)\n"
    "  --help               show this text\n";

constexpr double kStep = 1.0 / 60.0;
constexpr double kMaxDt = 0.1;      // a long stall must not make the game jump
constexpr int kStillFrames = 6;     // unchanged frames before the loop slows down
constexpr Uint32 kIdleSleepMs = 50; // frame interval of a still screen
constexpr Uint32 kIdleSliceMs = 5;  // how often a still screen looks for new events

struct Options {
    bool headless = false;
    std::string screenshot;
    double at = 2;
    std::optional<double> quitAfter;
    std::string dataDir;
    std::string assets = PICTOLINK_SOURCE_DIR;
    std::string scene;
    std::optional<uint64_t> seed;
    int level = 0;
    bool fullscreen = false;
    std::optional<std::pair<int, int>> size;
    bool listNotifications = false;
    bool deliverNotifications = false;
};

bool parseSeconds(std::string_view text, double& out) {
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || errno != 0 || !std::isfinite(v) || v < 0) return false;
    out = v;
    return true;
}

bool parseUnsigned(std::string_view text, uint64_t& out) {
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool parseSize(std::string_view text, std::pair<int, int>& out) {
    size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    uint64_t w = 0, h = 0;
    if (!parseUnsigned(text.substr(0, x), w) || !parseUnsigned(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    out = {static_cast<int>(w), static_cast<int>(h)};
    return true;
}

// Fills options from argv. Returns 0 to run, or the exit code to end with.
int parseArgs(int argc, char** argv, Options& o) {
    auto bad = [](const std::string& why) {
        std::fprintf(stderr, "pictolink: %s\n%s", why.c_str(), kUsage);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--notifications") {
            o.listNotifications = true;
        } else if (arg == "--deliver-notifications") {
            o.deliverNotifications = true;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--screenshot") {
            if (!value(v) || v.empty()) return bad("--screenshot needs a file name");
            o.screenshot = v;
        } else if (arg == "--at") {
            if (!value(v) || !parseSeconds(v, o.at)) return bad("--at needs a number of seconds");
        } else if (arg == "--quit-after") {
            double s = 0;
            if (!value(v) || !parseSeconds(v, s)) return bad("--quit-after needs a number of seconds");
            o.quitAfter = s;
        } else if (arg == "--data-dir") {
            if (!value(v) || v.empty()) return bad("--data-dir needs a folder");
            o.dataDir = v;
        } else if (arg == "--assets") {
            if (!value(v) || v.empty()) return bad("--assets needs a folder");
            o.assets = v;
        } else if (arg == "--scene") {
            if (!value(v) || v.empty()) return bad("--scene needs a scene name");
            o.scene = v;
        } else if (arg == "--seed") {
            uint64_t seed = 0;
            if (!value(v) || !parseUnsigned(v, seed)) return bad("--seed needs a whole number");
            o.seed = seed;
        } else if (arg == "--level") {
            uint64_t level = 0;
            if (!value(v) || !parseUnsigned(v, level) || level == 0 || level > 1000000)
                return bad("--level needs a level number from 1");
            o.level = static_cast<int>(level);
        } else if (arg == "--size") {
            std::pair<int, int> size;
            if (!value(v) || !parseSize(v, size)) return bad("--size needs WIDTHxHEIGHT, for example 540x960");
            o.size = size;
        } else {
            return bad("unknown option '" + std::string(arg) + "'");
        }
    }
    return 0;
}

// The services the game talks to, alive for the whole run.
struct AppServices {
    std::unique_ptr<platform::SqliteStore> save;
    std::unique_ptr<engine::Analytics> analytics;
    std::unique_ptr<platform::LocalDeviceInfo> device;
    std::unique_ptr<platform::SdlUrlOpener> headlessUrls;
    std::unique_ptr<platform::DbusNotifier> desktop;
    std::unique_ptr<platform::LocalNotifications> notifications;

    void open(const std::string& dataDir, const std::string& assets) {
        const std::string path = platform::savePath(dataDir);
        std::string note;
        // Never null: a save that cannot be written right now plays on in memory and says so.
        save = platform::SqliteStore::open(path, &note);
        if (!note.empty()) engine::Log::failure(note);
        engine::Services::store = save.get();
        if (save->database()) {
            analytics = std::make_unique<platform::SqliteAnalytics>(save->database());
        } else {
            analytics = std::make_unique<platform::MemoryAnalytics>(platform::wallClockMs);
        }
        // Nothing is recorded for a player who has not said yes; the consent scene asks.
        analytics->setConsent(save->getInt(SaveKeys::IsFirstTime, 0) != 0);
        engine::Services::analytics = analytics.get();
        device = std::make_unique<platform::LocalDeviceInfo>("com.pictolink.game", "Pictolink");
        engine::Services::device = device.get();
        desktop = std::make_unique<platform::DbusNotifier>();
        notifications = std::make_unique<platform::LocalNotifications>(
            save->database(), *desktop, *engine::Services::clock,
            platform::LocalNotifications::Settings{device->productName(), assets + "/assets/notifications"});
        engine::Services::notifications = notifications.get();
    }
    ~AppServices() { engine::Services::reset(); }
};

// Unhooks the platform from the engine before the platform goes away: the
// scene's audio channels still talk to the backend when the engine tears down.
struct PlatformHookup {
    engine::Engine& engine;
    PlatformHookup(engine::Engine& e, engine::AudioBackend& audio, engine::Renderer& renderer) : engine(e) {
        engine.setAudio(&audio);
        engine.setRenderer(&renderer);
    }
    ~PlatformHookup() {
        engine.setAudio(nullptr);
        engine.setRenderer(nullptr);
    }
    PlatformHookup(const PlatformHookup&) = delete;
};

bool startScene(engine::Engine& engine, const std::string& name) {
    return name.empty() ? engine.loadScene(0) : engine.loadScene(name);
}

// A --quit-after before --at ends the run without a screenshot.
bool wantsShot(const Options& o, double gameTime) { return !o.screenshot.empty() && gameTime + 1e-9 >= o.at; }

// When the run should end by itself, in game seconds; negative when never.
double endTime(const Options& o) {
    double end = -1;
    if (!o.screenshot.empty()) end = o.at;
    if (o.quitAfter) end = end < 0 ? *o.quitAfter : std::min(end, *o.quitAfter);
    return end;
}

int runHeadless(engine::Engine& engine, const Options& o) {
    auto [w, h] = o.size.value_or(std::pair<int, int>{1080, 1920});
    platform::HeadlessAudio audio;
    platform::HeadlessRenderer renderer(o.assets);
    PlatformHookup hookup(engine, audio, renderer);
    engine.setScreenSize(w, h);
    // Without a window nothing would ever end the run, so it stops at --at at the latest.
    double end = endTime(o);
    if (end < 0) end = o.at;

    if (!startScene(engine, o.scene)) return 1;
    const std::vector<engine::InputEvent> none;
    // Whole steps up to the first one at or past the end, so --at 2.001 still gets its screenshot.
    // At least one, which applies the scene load.
    const long frames = std::max(1L, static_cast<long>(std::ceil(end / kStep - 1e-6)));
    for (long i = 0; i < frames && !engine.quitRequested(); ++i) {
        engine.frame(kStep, kStep, none);
        engine.present();
    }
    if (wantsShot(o, static_cast<double>(frames) * kStep) && !engine.quitRequested()) {
        if (!renderer.renderPng(o.screenshot, engine.drawList())) {
            std::fprintf(stderr, "pictolink: cannot write the screenshot %s\n", o.screenshot.c_str());
            return 1;
        }
    }
    return 0;
}

// Sleeps up to ms but returns as soon as an event waits, so a still screen
// costs next to nothing and still answers a touch at once.
void idleUntilEvent(Uint32 ms) {
    for (Uint32 slept = 0; slept < ms; slept += kIdleSliceMs) {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
        SDL_Delay(kIdleSliceMs);
    }
}

int runWindow(engine::Engine& engine, const Options& o, platform::LocalNotifications& notifications) {
    platform::SdlOptions so;
    if (o.size) {
        so.width = o.size->first;
        so.height = o.size->second;
    }
    so.fullscreen = o.fullscreen;
    so.assetsRoot = o.assets;
    platform::SdlPlatform sdl;
    std::string error;
    if (!sdl.init(so, error)) {
        std::fprintf(stderr, "pictolink: %s\n", error.c_str());
        return 1;
    }
    PlatformHookup hookup(engine, sdl.audio(), sdl.renderer());
    engine.setScreenSize(sdl.width(), sdl.height());
    engine::Services::urls = &sdl.urls();
    struct ResetUrls {
        ~ResetUrls() { engine::Services::urls = nullptr; }
    } resetUrls;

    if (!startScene(engine, o.scene)) return 1;
    const double end = endTime(o);
    std::vector<engine::InputEvent> events;
    engine::DrawList shown;
    int stillFrames = 0;
    double gameTime = 0;
    double last = sdl.now();
    for (;;) {
        events.clear();
        sdl.pollEvents(events);
        const double now = sdl.now();
        const double realDt = now - last;
        last = now;
        const double dt = std::min(realDt, kMaxDt);
        engine.frame(dt, realDt, events);
        gameTime += dt;
        // Also while minimised: the loop keeps turning at the idle pace.
        notifications.poll();
        if (engine.quitRequested()) return 0;
        engine.present();

        if (end >= 0 && gameTime + 1e-9 >= end) {
            if (wantsShot(o, gameTime) && !sdl.saveScreenshot(o.screenshot)) {
                std::fprintf(stderr, "pictolink: cannot write the screenshot %s\n", o.screenshot.c_str());
                return 1;
            }
            return 0;
        }

        if (engine.drawList() == shown) {
            ++stillFrames;
        } else {
            shown = engine.drawList();
            stillFrames = 0;
        }
        const bool still = stillFrames >= kStillFrames && !engine.pointerPressed();
        if (still) {
            idleUntilEvent(kIdleSleepMs);
        } else {
            // About 60 frames a second even when vsync is off or the frame was skipped as unchanged.
            const double spent = sdl.now() - now;
            if (spent < kStep) SDL_Delay(static_cast<Uint32>((kStep - spent) * 1000.0));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (int code = parseArgs(argc, argv, options); code != 0) return code < 0 ? 0 : code;

    if (options.seed) {
        engine::Random::seed(*options.seed);
    } else {
        engine::Random::seed((static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
    }

    AppServices services;
    services.open(options.dataDir.empty() ? platform::defaultDataDir() : options.dataDir, options.assets);
    if (options.listNotifications) {
        std::fputs(services.notifications->describe().c_str(), stdout);
        return 0;
    }
    if (options.deliverNotifications) {
        // Whatever the desktop says, the schedule stays as it should: a failure is a log line.
        int shown = services.notifications->deliverDue();
        std::printf("pictolink: %d notification%s shown\n", shown, shown == 1 ? "" : "s");
        return 0;
    }

    engine::Engine engine;
    std::string error;
    scenes::GameOptions game{options.assets, options.level};
    if (!scenes::registerScenes(engine, game, error)) {
        std::fprintf(stderr, "pictolink: %s\n", error.c_str());
        return 1;
    }
    if (!options.scene.empty() && engine.sceneIndex(options.scene) < 0) {
        std::fprintf(stderr, "pictolink: --scene: no scene named '%s'\n%s", options.scene.c_str(), kUsage);
        return 2;
    }

    if (options.headless) {
        // Headless runs never open a browser; the refusal is logged like any other.
        services.headlessUrls = std::make_unique<platform::SdlUrlOpener>([](const std::string& url) {
            engine::Log::line("headless: not opening " + url);
            return false;
        });
        engine::Services::urls = services.headlessUrls.get();
        return runHeadless(engine, options);
    }
    return runWindow(engine, options, *services.notifications);
}
