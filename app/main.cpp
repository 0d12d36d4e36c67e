// Pictolink: reads the flags, opens the save, registers the scenes and runs the
// frame loop in a window or headless.
#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "HouseAdCreatives.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "loaders/AdsContent.h"
#include "loaders/MenuContent.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessRenderer.h"
#include "platform/sdl/AssetCheck.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlUrlOpener.h"
#include "platform/services/DbusNotifier.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/LocalDeviceInfo.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/MemoryAnalytics.h"
#include "platform/store/DataDir.h"
#include "platform/store/SqliteAnalytics.h"
#include "platform/store/SqliteStore.h"
#include "scenes/BuildList.h"
#include "state/SaveKeys.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/web/BrowserNotifier.h"
#include "platform/web/PageLife.h"
#include "platform/web/ScreenReport.h"
#include "platform/web/WebBridge.h"
#include "platform/web/WebDeviceInfo.h"
#include "platform/web/WebSave.h"
#endif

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
    "  --renderer KIND      auto (default), software or gpu\n"
    "  --size WxH           window size (headless: screenshot size, default 1080x1920)\n"
    "  --device-memory MB   play as a device with this much memory (1024 or less: no ads)\n"
    "  --log-focus          print each move of the keyboard focus (for scripted keyboard play)\n"
    "  --notifications      print the scheduled notifications and exit\n"
    "  --deliver-notifications  show the notifications that are due and exit (for a timer)\n"
    "  --help               show this text\n";

constexpr double kStep = 1.0 / 60.0;
constexpr double kMaxDt = 0.1;                       // a long stall must not make the game jump
constexpr int kStillFrames = 6;                      // unchanged frames before the loop sleeps
[[maybe_unused]] constexpr Uint32 kIdleSleepMs = 50; // the browser's tick on a still screen

struct Options {
    bool headless = false;
    std::string screenshot;
    double at = 2;
    std::optional<double> quitAfter;
#ifdef __EMSCRIPTEN__
    // The page's files: the data bundle and the folder kept in the browser's storage.
    std::string dataDir = platform::web::kSaveDir;
    std::string assets = "/game";
#else
    std::string dataDir;
    std::string assets = PICTOLINK_SOURCE_DIR;
#endif
    std::string scene;
    std::optional<uint64_t> seed;
    int level = 0;
    bool fullscreen = false;
    std::string renderer = "auto";
    std::optional<std::pair<int, int>> size;
    std::optional<int> deviceMemory;
    bool listNotifications = false;
    bool deliverNotifications = false;
    bool logFocus = false;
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
        } else if (arg == "--log-focus") {
            o.logFocus = true;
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
        } else if (arg == "--renderer") {
            if (!value(v) || (v != "auto" && v != "software" && v != "gpu"))
                return bad("--renderer needs auto, software or gpu");
            o.renderer = v;
        } else if (arg == "--device-memory") {
            uint64_t mb = 0;
            if (!value(v) || !parseUnsigned(v, mb) || mb > 16u * 1024 * 1024)
                return bad("--device-memory needs a number of megabytes");
            o.deviceMemory = static_cast<int>(mb);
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
    std::unique_ptr<platform::SdlUrlOpener> headlessUrls;
    std::unique_ptr<platform::LocalAdNetwork> ads;
    content::MenuContent adMaterial;
#ifdef __EMSCRIPTEN__
    std::unique_ptr<platform::web::WebDeviceInfo> device;
    std::unique_ptr<platform::web::SaveSync> saveSync;
    std::unique_ptr<platform::web::BrowserNotifier> desktop;
#else
    std::unique_ptr<platform::LocalDeviceInfo> device;
    std::unique_ptr<platform::DbusNotifier> desktop;
#endif
    std::unique_ptr<platform::LocalNotifications> notifications;

    void open(const std::string& dataDir, const std::string& assets) {
        const std::string path = platform::savePath(dataDir);
        std::string note;
        // Never null: a save that cannot be written right now plays on in memory and says so.
        save = platform::SqliteStore::open(path, &note);
        if (!note.empty()) engine::Log::failure(note);
        engine::Services::store = save.get();
#ifdef __EMSCRIPTEN__
        // The file is in memory until the page's storage has a copy.
        saveSync = std::make_unique<platform::web::SaveSync>(save->database());
        if (!save->database()) platform::web::noteStorageRefused();
        // A committed step reaches the browser's storage now, not a frame later; a
        // level won (the stored level goes up) lets the page ask to keep the save.
        save->onCommitted([this, level = save->getInt(SaveKeys::LevelNo, 1)]() mutable {
            saveSync->afterCommit();
            const int now = save->getInt(SaveKeys::LevelNo, 1);
            if (now > level) pictolink_web_won();
            level = now;
        });
#endif
        if (save->database()) {
            analytics = std::make_unique<platform::SqliteAnalytics>(save->database());
        } else {
            analytics = std::make_unique<platform::MemoryAnalytics>(platform::wallClockMs);
        }
        // Nothing is recorded for a player who has not said yes; the consent scene asks.
        analytics->setConsent(save->getInt(SaveKeys::IsFirstTime, 0) != 0);
        engine::Services::analytics = analytics.get();
#ifdef __EMSCRIPTEN__
        device = std::make_unique<platform::web::WebDeviceInfo>("com.pictolink.game", "Pictolink");
        desktop = std::make_unique<platform::web::BrowserNotifier>();
#else
        device = std::make_unique<platform::LocalDeviceInfo>("com.pictolink.game", "Pictolink");
        desktop = std::make_unique<platform::DbusNotifier>();
#endif
        engine::Services::device = device.get();
        notifications = std::make_unique<platform::LocalNotifications>(
            save->database(), *desktop, *engine::Services::clock,
            platform::LocalNotifications::Settings{device->productName(), assets + "/assets/notifications"});
        engine::Services::notifications = notifications.get();
    }
    // The house-ad network, from content/ads.json; false with one line on bad data.
    bool openAds(const std::string& assets, uint64_t seed, std::string& error) {
        content::AdsContent settings;
        if (!content::loadAdsContent(assets + "/content/ads.json", settings, error)) return false;
        if (!content::loadMenuContent(assets, adMaterial, error)) return false;
        const content::AdNetworkSettings& n = settings.network;
        platform::HouseAdSettings h;
        h.latencyMin = n.latencyMin;
        h.latencyMax = n.latencyMax;
        h.fillRate = n.fillRate;
        h.showFailureRate = n.showFailureRate;
        h.adLength = n.adLength;
        h.interstitialCloseDelay = n.interstitialCloseDelay;
        h.rewardType = n.rewardType;
        h.rewardAmount = n.rewardAmount;
        h.testUnits = {{engine::AdFormat::Banner, n.testBanner},
                       {engine::AdFormat::Interstitial, n.testInterstitial},
                       {engine::AdFormat::Rewarded, n.testRewarded},
                       {engine::AdFormat::RewardedInterstitial, n.testRewardedInterstitial}};
        ads = std::make_unique<platform::LocalAdNetwork>(
            h, [this] { return app::houseAdCreatives(adMaterial); }, seed);
        engine::Services::ads = ads.get();
        return true;
    }
    ~AppServices() {
        engine::Services::reset();
        ads.reset();
    }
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

#ifdef __EMSCRIPTEN__
// The browser runs the frames: one per animation frame while anything moves. A
// still screen switches to a slow timer that requests no animation frames, and
// the first input switches back at once. The run outlives main, which returns
// as soon as the loop is set up.
struct WebRun {
    engine::Engine& engine;
    platform::SdlPlatform sdl;
    std::unique_ptr<PlatformHookup> hookup;
    std::vector<engine::InputEvent> events;
    engine::DrawList shown;
    int stillFrames = 0;
    double last = 0;
    bool idle = false;
    bool started = false;

    platform::LocalNotifications& notifications;
    platform::web::SaveSync& saveSync;

    WebRun(engine::Engine& e, platform::LocalNotifications& n, platform::web::SaveSync& sync)
        : engine(e), notifications(n), saveSync(sync) {}

    void setIdle(bool on) {
        if (on == idle) return;
        idle = on;
        if (on) {
            emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, static_cast<int>(kIdleSleepMs));
        } else {
            // Drop the pending slow tick and ask for an animation frame now.
            emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
            emscripten_pause_main_loop();
            emscripten_resume_main_loop();
        }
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
        case SDL_RENDER_DEVICE_RESET: static_cast<WebRun*>(self)->setIdle(false); break;
        default: break;
        }
        return 1;
    }

    // The page hidden: the game hears it go to the background in a frame run now
    // (the browser may freeze the page right after), then its loop and time stop.
    void away(bool hidden) {
        platform::web::pushBackgroundEvent(hidden);
        if (hidden) {
            frameNow();
            emscripten_pause_main_loop();
        } else {
            last = sdl.now();
            setIdle(false);
            emscripten_resume_main_loop();
        }
    }

    void step() {
        // A write waits for the page's storage before the game goes on.
        if (platform::web::syncPending()) return;
        frameNow();
    }

    void frameNow() {
        if (!started) {
            started = true;
            pictolink_web_started();
        }
        events.clear();
        sdl.pollEvents(events);
        const double now = sdl.now();
        const double realDt = now - last;
        last = now;
        const double dt = std::min(realDt, kMaxDt);
        engine.frame(dt, realDt, events);
        notifications.poll();
        // Whatever the frame wrote reaches the page's storage before the next one runs.
        saveSync.afterFrame();
        if (engine.quitRequested()) {
            emscripten_cancel_main_loop();
            pictolink_web_leave();
            return;
        }
        engine.present();
        if (engine.drawList() == shown) {
            ++stillFrames;
        } else {
            shown = engine.drawList();
            stillFrames = 0;
        }
        setIdle(stillFrames >= kStillFrames && !engine.pointerPressed() && !platform::web::syncPending());
    }
};

WebRun* webRun = nullptr;

int runWeb(engine::Engine& engine, const Options& o, platform::LocalNotifications& notifications,
           platform::web::SaveSync& saveSync) {
    platform::SdlOptions so;
    so.assetsRoot = o.assets;
    // The page sizes the canvas; the window follows it.
    auto* run = new WebRun(engine, notifications, saveSync);
    std::string error;
    if (!run->sdl.init(so, error)) {
        std::fprintf(stderr, "pictolink: %s\n", error.c_str());
        pictolink_web_failed(error.c_str());
        return 1;
    }
    run->hookup = std::make_unique<PlatformHookup>(engine, run->sdl.audio(), run->sdl.renderer());
    engine.setScreenSize(run->sdl.width(), run->sdl.height());
    engine::Services::urls = &run->sdl.urls();
    if (!startScene(engine, o.scene)) return 1;
    SDL_AddEventWatch(&WebRun::onEvent, run);
    platform::web::onPageAway([run](bool hidden) { run->away(hidden); });
    webRun = run;
    run->last = run->sdl.now();
    emscripten_set_main_loop_arg([](void* self) { static_cast<WebRun*>(self)->step(); }, run, 0, 0);
    return 0;
}
#else
// Sleeps until an event arrives or the seconds have passed (infinity: until an
// event). The event stays queued for the next frame.
void sleepUntilEventOr(double seconds) {
    if (seconds == std::numeric_limits<double>::infinity()) {
        SDL_WaitEvent(nullptr);
        return;
    }
    const double ms = std::ceil(std::clamp(seconds, 0.0, 86400.0) * 1000.0);
    SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

// Opens the window first thing, so it shows while the save and the content load.
bool openWindow(platform::SdlPlatform& sdl, const Options& o) {
    platform::SdlOptions so;
    if (o.size) {
        so.width = o.size->first;
        so.height = o.size->second;
    }
    so.fullscreen = o.fullscreen;
    so.software = o.renderer == "software" || (o.renderer == "auto" && platform::preferSoftwareRenderer());
    so.assetsRoot = o.assets;
    so.deferAudio = true;
    std::string error;
    if (!sdl.init(so, error)) {
        std::fprintf(stderr, "pictolink: %s\n", error.c_str());
        return false;
    }
    sdl.presentBlank();
    return true;
}

// One line per move of the keyboard focus: its path, its tag and whether a picture is carried.
void logFocus(const engine::Engine& engine, std::string& last) {
    std::string now;
    if (const engine::GameObject* f = engine.keyboardFocus()) {
        for (const engine::GameObject* g = f; g; g = g->parent()) now = "/" + g->name + now;
        now += " [" + f->tag + "]";
        if (engine.keyboardCarried()) now += " carrying";
    }
    if (now == last) return;
    last = now;
    std::printf("focus: %s\n", now.empty() ? "-" : now.c_str());
    std::fflush(stdout);
}

int runWindow(platform::SdlPlatform& sdl, engine::Engine& engine, const Options& o,
              platform::LocalNotifications& notifications) {
    PlatformHookup hookup(engine, sdl.audio(), sdl.renderer());
    engine.setScreenSize(sdl.width(), sdl.height());
    engine::Services::urls = &sdl.urls();
    struct ResetUrls {
        ~ResetUrls() { engine::Services::urls = nullptr; }
    } resetUrls;

    if (!startScene(engine, o.scene)) return 1;
    const double end = endTime(o);
    std::vector<engine::InputEvent> events;
    uint64_t shown = 0;
    int stillFrames = 0;
    bool slept = false;
    double gameTime = 0;
    double last = sdl.now();
    std::string focusLine;
    for (;;) {
        events.clear();
        sdl.pollEvents(events);
        const double now = sdl.now();
        const double realDt = now - last;
        last = now;
        // A long stall must not make the game jump, but a sleep on a still screen
        // was asked for: its time passes in full, so timed waits end on time.
        const double dt = slept ? realDt : std::min(realDt, kMaxDt);
        slept = false;
        engine.frame(dt, realDt, events);
        gameTime += dt;
        if (o.logFocus) logFocus(engine, focusLine);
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

        const uint64_t revision = engine.drawRevision();
        if (revision == shown) {
            ++stillFrames;
        } else {
            shown = revision;
            stillFrames = 0;
        }
        if (stillFrames >= kStillFrames && !engine.pointerPressed()) {
            // Nothing moves: sleep until input or the next timed change (a routine's
            // wait, an animation, a wake-up time, a notification falling due).
            double wait = engine.secondsUntilNextFrame();
            wait = std::min(wait, static_cast<double>(notifications.msUntilNextCheck()) / 1000.0);
            if (end >= 0) wait = std::min(wait, end - gameTime);
            if (wait > kStep) {
                sleepUntilEventOr(wait);
                slept = true;
                continue;
            }
        }
        // About 60 frames a second even when vsync is off or the frame was skipped as unchanged.
        const double spent = sdl.now() - now;
        if (spent < kStep) SDL_Delay(static_cast<Uint32>((kStep - spent) * 1000.0));
    }
}

#endif
} // namespace

#ifdef __EMSCRIPTEN__
// What the screen shows, for scripts that drive the page (Module.pictolinkScreen()).
extern "C" EMSCRIPTEN_KEEPALIVE const char* pictolink_screen() {
    static std::string report;
    report = webRun ? platform::web::screenReport(webRun->engine.drawList()) : "{\"items\":[]}";
    return report.c_str();
}
#endif

#ifdef __EMSCRIPTEN__
int runGame(int argc, char** argv);

// A start that fails says so on the page instead of leaving it loading.
int main(int argc, char** argv) {
    const int code = runGame(argc, argv);
    if (code != 0) pictolink_web_failed("");
    return code;
}

int runGame(int argc, char** argv) {
#else
int main(int argc, char** argv) {
#endif
#if defined(__GLIBC__)
    // Picture buffers come and go with the levels; a fixed threshold keeps the
    // big ones mapped on their own, so freeing them gives the memory back.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    Options options;
    if (int code = parseArgs(argc, argv, options); code != 0) return code < 0 ? 0 : code;

    if (options.seed) {
        engine::Random::seed(*options.seed);
    } else {
        engine::Random::seed((static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
    }

    const bool listingOnly = options.listNotifications || options.deliverNotifications;
#ifndef __EMSCRIPTEN__
    // Outlives the engine, whose scenes still talk to its sound while they end.
    std::optional<platform::SdlPlatform> window;
    if (!options.headless && !listingOnly) {
        window.emplace();
        if (!openWindow(*window, options)) return 1;
    }
#endif
    std::string checkError;
    // A picture, sound or font that cannot be decoded is a broken install: say which, now.
    // Files that passed before (same sizes and times) are not decoded again.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string checkRecord = cache && cache[0] == '/' ? std::string(cache) + "/pictolink/assets-decoded"
                                    : home && home[0] == '/' ? std::string(home) + "/.cache/pictolink/assets-decoded"
                                                             : std::string();
    if (!listingOnly && !platform::checkAssetsDecode(options.assets, checkError, checkRecord)) {
        std::fprintf(stderr, "pictolink: %s\n", checkError.c_str());
        return 1;
    }
#ifndef __EMSCRIPTEN__
    // After the check, which opens a silent mixer of its own when no sound is open yet.
    if (window) window->startAudio();
#endif
    struct App {
        AppServices services;
        engine::Engine engine;
    };
#ifdef __EMSCRIPTEN__
    // The browser calls the frames after main has returned, so the game outlives it.
    App& app = *new App;
#else
    App app;
#endif
    AppServices& services = app.services;
    engine::Engine& engine = app.engine;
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

    if (options.deviceMemory) services.device->setMemoryMB(*options.deviceMemory);

    std::string error;
    if (!services.openAds(options.assets, options.seed.value_or(0x5eed), error)) {
        std::fprintf(stderr, "pictolink: %s\n", error.c_str());
        return 1;
    }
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
#ifdef __EMSCRIPTEN__
    return runWeb(engine, options, *services.notifications, *services.saveSync);
#else
    return runWindow(*window, engine, options, *services.notifications);
#endif
}
