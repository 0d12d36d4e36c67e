// Pictolink: reads the flags, opens the save, registers the scenes and hands the
// run to the window's, the page's or the headless driver.
#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Flags.h"
#include "HouseAdNetwork.h"
#include "engine/Engine.h"
#include "engine/FramePacing.h"
#include "engine/Services.h"
#include "loaders/AnalyticsContent.h"
#include "loaders/GameData.h"
#include "platform/headless/HeadlessLoop.h"
#include "platform/sdl/AssetCheck.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlUrlOpener.h"
#include "platform/sdl/WindowLoop.h"
#include "platform/services/AnalyticsRun.h"
#include "platform/services/DbusNotifier.h"
#include "platform/services/LateAnalytics.h"
#include "platform/services/LateNotifications.h"
#include "platform/services/LocalDeviceInfo.h"
#include "platform/services/LocalNotifications.h"
#include "platform/store/DataDir.h"
#include "platform/store/LateSaveStore.h"
#include "platform/store/SqliteStore.h"
#include "scenes/BuildList.h"
#include "state/SaveKeys.h"
#ifndef __EMSCRIPTEN__
#include "platform/services/CurlPost.h"
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/web/BrowserNotifier.h"
#include "platform/web/FetchPost.h"
#include "platform/web/WebBridge.h"
#include "platform/web/WebDeviceInfo.h"
#include "platform/web/WebLateFiles.h"
#include "platform/web/WebLoop.h"
#include "platform/web/WebSave.h"
#endif

namespace {

using app::kUsage;
using app::Options;

// The services the game talks to, alive for the whole run.
struct AppServices {
    std::unique_ptr<platform::SqliteStore> save;
    std::unique_ptr<platform::AnalyticsRun> analytics;
    std::unique_ptr<platform::SdlUrlOpener> headlessUrls;
    app::HouseAds ads;
#ifdef __EMSCRIPTEN__
    std::unique_ptr<platform::web::WebDeviceInfo> device;
    platform::web::SaveSync saveSync;
    std::unique_ptr<platform::web::BrowserNotifier> desktop;
    // A first visit's save, its reminders and its outbox are made on the frame
    // after the first present, or at once when something needs them sooner:
    // until then these stand for them.
    std::unique_ptr<platform::LateSaveStore> lateSave;
    std::unique_ptr<platform::LateAnalytics> lateAnalytics;
    std::unique_ptr<platform::LateNotifications> lateNotifications;
#else
    std::unique_ptr<platform::LocalDeviceInfo> device;
    std::unique_ptr<platform::DbusNotifier> desktop;
#endif
    std::unique_ptr<platform::LocalNotifications> notifications;
    std::string savePath;
    std::string assets;

    void open(const std::string& dataDir, const std::string& assetsRoot) {
        savePath = platform::savePath(dataDir);
        assets = assetsRoot;
#ifdef __EMSCRIPTEN__
        // After the page's read of its storage: nothing there is a first visit,
        // whose first frame reads only defaults and so needs no SQLite yet.
        if (platform::SqliteStore::freshAt(savePath)) {
            openDevice();
            lateSave = std::make_unique<platform::LateSaveStore>([this] { makeSave(); });
            lateAnalytics = std::make_unique<platform::LateAnalytics>([this] { makeSave(); });
            lateNotifications = std::make_unique<platform::LateNotifications>([this] { makeSave(); });
            engine::Services::store = lateSave.get();
            engine::Services::analytics = lateAnalytics.get();
            engine::Services::notifications = lateNotifications.get();
            return;
        }
#endif
        openSave();
        engine::Services::store = save.get();
        openDevice();
        openNotifications();
        engine::Services::notifications = notifications.get();
    }
    void openSave() {
        std::string note;
        // Never null: a save that cannot be written right now plays on in memory and says so.
        save = platform::SqliteStore::open(savePath, &note);
        if (!note.empty()) engine::Log::failure(note);
#ifdef __EMSCRIPTEN__
        // The file is in memory until the page's storage has a copy.
        saveSync.watch(save->database());
        if (!save->database()) platform::web::noteStorageRefused();
        // A committed step reaches the browser's storage now, not a frame later; a
        // level won (the stored level goes up) lets the page ask to keep the save.
        save->onCommitted([this, level = save->getInt(SaveKeys::LevelNo, 1)]() mutable {
            saveSync.afterCommit();
            const int now = save->getInt(SaveKeys::LevelNo, 1);
            if (now > level) pictolink_web_won();
            level = now;
        });
#endif
    }
    void openDevice() {
#ifdef __EMSCRIPTEN__
        device = std::make_unique<platform::web::WebDeviceInfo>("com.pictolink.game", "Pictolink");
        desktop = std::make_unique<platform::web::BrowserNotifier>();
#else
        device = std::make_unique<platform::LocalDeviceInfo>("com.pictolink.game", "Pictolink");
        desktop = std::make_unique<platform::DbusNotifier>();
#endif
        engine::Services::device = device.get();
    }
    // The reminders' schedule, in the save.
    void openNotifications() {
        notifications = std::make_unique<platform::LocalNotifications>(
            save->database(), *desktop, *engine::Services::clock,
            platform::LocalNotifications::Settings{device->productName(), assets + "/assets/notifications"});
    }
#ifdef __EMSCRIPTEN__
    // A first visit's save and everything on it, now; once.
    void makeSave() {
        if (save) return;
        openSave();
        // The store first: the rules the game gave go to the save before anything reads it.
        lateSave->attach(*save);
        openNotifications();
        lateNotifications->attach(*notifications);
        makeAnalytics();
        lateAnalytics->attach(analytics->outbox());
        pictolink_web_mark("save-made");
    }
#endif
    // The save now, wherever it stands.
    void needSave() {
#ifdef __EMSCRIPTEN__
        if (lateSave) lateSave->open();
#endif
    }
    // The outbox in the save; uploads only when content/analytics.json (or the
    // environment) names a collector. A bad file is said once and sends nothing.
    void openAnalytics() {
#ifdef __EMSCRIPTEN__
        if (lateAnalytics) return; // made with the save
#endif
        makeAnalytics();
        engine::Services::analytics = &analytics->outbox();
    }
    void makeAnalytics() {
        content::AnalyticsContent c;
        std::string error;
        if (!content::loadAnalyticsContent(assets + "/content/analytics.json", c, error)) {
            engine::Log::failure(error + " (no play events are sent)");
            c.enabled = false;
        }
        content::applyAnalyticsEnvironment(c);
        platform::AnalyticsRunSettings a;
        a.outboxCap = c.outboxCap;
        a.timing.batchMax = c.batchMax;
        a.timing.intervalMs = int64_t{c.intervalSeconds} * 1000;
        std::unique_ptr<platform::EventPost> post;
        if (c.uploads()) {
            a.collectorUrl = c.collectorUrl;
            platform::CollectorSettings collector{c.collectorUrl, c.caFile, platform::readTokenFile(c.tokenFile)};
#ifdef __EMSCRIPTEN__
            post = std::make_unique<platform::web::FetchPost>(collector);
#else
            post = std::make_unique<platform::CurlPost>(collector);
#endif
        }
        analytics = std::make_unique<platform::AnalyticsRun>(save->database(), a, std::move(post));
        // Nothing is recorded for a player who has not said yes (to the dialog,
        // and not withdrawn in the settings); the consent scene asks.
        analytics->outbox().setConsent(save->getInt(SaveKeys::IsFirstTime, 0) != 0 &&
                                       save->getInt(SaveKeys::Analytics, 1) != 0);
#ifdef __EMSCRIPTEN__
        platform::web::flushAnalyticsOnHide(analytics->uploader());
#endif
    }
    // The reminders' and the uploads' next work, before the save is made: none.
    int64_t msUntilNextCheck() const {
        if (!notifications || !analytics) return INT64_MAX;
        return std::min(notifications->msUntilNextCheck(), analytics->msUntilNextCheck());
    }
    void afterFrame(bool focused) {
        if (notifications) notifications->poll();
        if (analytics) analytics->afterFrame(focused);
    }
    // The house ads, set up and stocked from the content loaded at start-up.
    void openAds(std::shared_ptr<const content::GameData> data, uint64_t seed) {
        ads = app::houseAdNetwork(std::move(data), seed);
        engine::Services::ads = ads.network.get();
    }
    ~AppServices() {
        // What the run recorded gets one last, short chance to go out.
        if (analytics) analytics->finish(2000);
        engine::Services::reset();
        ads.network.reset();
        ads.presenter.reset();
    }
};

#ifdef __EMSCRIPTEN__
// The boards and the side games, read once at the first ask: the puzzle scene's first
// build or the frame after the first present, whichever comes first.
struct PlayContentLoad {
    std::shared_ptr<content::GameData> data;
    std::string root;
    std::string error;
    bool tried = false;
    bool load() {
        if (!tried) {
            tried = true;
            if (content::loadPlayContent(root, *data, error))
                pictolink_web_mark("play-content");
            else
                std::fprintf(stderr, "pictolink: %s\n", error.c_str());
        }
        return data->hasPlayContent;
    }
};
#endif

// What the drivers run: the first scene, and when the run ends by itself.
engine::RunPlan runPlan(const Options& o) {
    engine::RunPlan plan;
    plan.scene = o.scene;
    plan.screenshot = o.screenshot;
    plan.shotAt = o.at;
    // A --quit-after before --at ends the run without a screenshot.
    if (!o.screenshot.empty()) plan.endAt = o.at;
    if (o.quitAfter) plan.endAt = plan.endAt < 0 ? *o.quitAfter : std::min(plan.endAt, *o.quitAfter);
    return plan;
}

#ifndef __EMSCRIPTEN__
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

#endif
} // namespace

#ifdef __EMSCRIPTEN__
int runGame(int argc, char** argv);

// A start that fails says so on the page instead of leaving it loading.
int main(int argc, char** argv) {
    const int code = runGame(argc, argv);
    if (code != 0) pictolink_web_failed("");
    return code;
}

int runGame(int argc, char** argv) {
    pictolink_web_mark("main");
#else
int main(int argc, char** argv) {
#endif
#if defined(__GLIBC__)
    // Picture buffers come and go with the levels; a fixed threshold keeps the
    // big ones mapped on their own, so freeing them gives the memory back.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    Options options;
    if (const app::FlagsRead read = app::readFlags(argc, argv, options); read.exitCode) {
        std::fputs(read.out.c_str(), stdout);
        std::fputs(read.error.c_str(), stderr);
        return *read.exitCode;
    }

    if (options.seed) {
        engine::Random::seed(*options.seed);
    } else {
        engine::Random::seed((static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
    }

#ifndef __EMSCRIPTEN__
    const bool listingOnly = options.listNotifications || options.deliverNotifications;
    // Outlives the engine, whose scenes still talk to its sound while they end.
    std::optional<platform::SdlPlatform> window;
    if (!options.headless && !listingOnly) {
        window.emplace();
        if (!openWindow(*window, options)) return 1;
    }
#endif
#ifndef __EMSCRIPTEN__
    // A picture, sound or font that cannot be decoded is a broken install: say which, now.
    // Files that passed before (same sizes and times) are not decoded again. The page's
    // data bundle is packed from the source tree, whose files the tests decode; in the
    // browser its files get new times at every start, so a record could never spare the work.
    std::string checkError;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string checkRecord = cache && cache[0] == '/' ? std::string(cache) + "/pictolink/assets-decoded"
                                    : home && home[0] == '/' ? std::string(home) + "/.cache/pictolink/assets-decoded"
                                                             : std::string();
    if (!listingOnly && !platform::checkAssetsDecode(options.assets, checkError, checkRecord)) {
        std::fprintf(stderr, "pictolink: %s\n", checkError.c_str());
        return 1;
    }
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
    if (options.listNotifications || options.deliverNotifications) services.needSave();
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

#ifdef __EMSCRIPTEN__
    pictolink_web_mark("save-open");
#endif
    if (options.deviceMemory) services.device->setMemoryMB(*options.deviceMemory);

    std::string error;
#ifdef __EMSCRIPTEN__
    // The page streams part of the assets after the first frame: they count as installed.
    platform::web::expectLateFiles(options.assets);
#endif
#ifdef __EMSCRIPTEN__
    // The page's first frame is the consent screen or the menu: the boards and the side
    // games, which only the puzzle plays, are read on the frame after it.
    const content::ContentLoad contentLoad = content::ContentLoad::AllButPlay;
#else
    const content::ContentLoad contentLoad = content::ContentLoad::Everything;
#endif
    auto data = content::loadGameData(options.assets, scenes::installNeeds(), error, contentLoad);
    if (!data) {
        std::fprintf(stderr, "pictolink: %s\n", error.c_str());
        return 1;
    }
    scenes::GameOptions gameOptions{options.level};
#ifdef __EMSCRIPTEN__
    pictolink_web_mark("content");
    auto playContent = std::make_shared<PlayContentLoad>(PlayContentLoad{data, options.assets});
    gameOptions.playContent = [playContent] { return playContent->load(); };
#endif
    services.openAnalytics();
    services.openAds(data, options.seed.value_or(0x5eed));
    scenes::registerScenes(engine, data, gameOptions);
#ifdef __EMSCRIPTEN__
    pictolink_web_mark("scenes");
#endif
    if (!options.scene.empty() && engine.sceneIndex(options.scene) < 0) {
        std::fprintf(stderr, "pictolink: --scene: no scene named '%s'\n%s", options.scene.c_str(), kUsage);
        return 2;
    }

    engine::RunPlan plan = runPlan(options);
    if (options.headless) {
        // Headless runs never open a browser; the refusal is logged like any other.
        services.headlessUrls = std::make_unique<platform::SdlUrlOpener>([](const std::string& url) {
            engine::Log::line("headless: not opening " + url);
            return false;
        });
        engine::Services::urls = services.headlessUrls.get();
        // Without a window nothing would ever end the run, so it stops at --at at the latest.
        if (plan.endAt < 0) plan.endAt = options.at;
        platform::HeadlessScreen screen{options.assets};
        if (options.size) std::tie(screen.width, screen.height) = *options.size;
        return platform::runHeadless(engine, engine::FramePacing{}, plan, screen);
    }
    plan.secondsUntilDue = [&services] { return static_cast<double>(services.msUntilNextCheck()) / 1000.0; };
#ifdef __EMSCRIPTEN__
    plan.afterFrame = [&] { services.afterFrame(engine.focused()); };
    plan.whileAway = [&services] {
        if (services.notifications) services.notifications->poll();
    };
    // The frames after the first present: a first visit's save, then the play content.
    std::vector<platform::web::LaterStep> later;
    if (services.lateSave) {
        later.push_back([&services](std::string&) {
            services.needSave();
            return true;
        });
    }
    later.push_back([playContent](std::string& why) {
        if (playContent->load()) return true;
        why = playContent->error;
        return false;
    });
    return platform::web::runInPage(engine, engine::FramePacing{}, plan, options.assets, services.saveSync,
                                    std::move(later));
#else
    std::string focusLine;
    plan.afterFrame = [&, logging = options.logFocus] {
        if (logging) logFocus(engine, focusLine);
        services.afterFrame(engine.focused());
    };
    return platform::runWindow(*window, engine, engine::FramePacing{}, plan);
#endif
}
