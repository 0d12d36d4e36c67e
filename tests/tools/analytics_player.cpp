// Plays levels of the real puzzle scene headless, as a player would, with the
// game's own outbox and uploads pointed at a collector (the environment names
// it, as for the game). Used by the ingestion tests and the benchmark.
//
// usage: pictolink_analytics_player --save DIR [--levels N] [--seed N]
//            [--interval-ms MS] [--backoff-ms MS] [--drain-ms MS] [--fail-every N]
//            [--pace-ms MS]   (real time each level takes at least, for tests that
//                              break the collector while a run plays)
// Prints one JSON line: install id, events recorded, events still waiting,
// the last answer.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "level/Manager.h"
#include "loaders/AnalyticsContent.h"
#include "loaders/GameData.h"
#include "platform/services/AnalyticsRun.h"
#include "platform/services/CurlPost.h"
#include "platform/store/SqliteStore.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/Player.h"

int main(int argc, char** argv) {
    std::string saveDir;
    int levels = 5, failEvery = 3;
    uint32_t seed = 1;
    int64_t intervalMs = 200, backoffMs = 200, drainMs = 20000, paceMs = 0;
    // Flags and values come in pairs, so a last flag without a value is ignored. A --fail-every of
    // 0 turns planned failures off.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const char* v = argv[i + 1];
        if (a == "--save")
            saveDir = v;
        else if (a == "--levels")
            levels = std::atoi(v);
        else if (a == "--seed")
            seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        else if (a == "--interval-ms")
            intervalMs = std::atoll(v);
        else if (a == "--backoff-ms")
            backoffMs = std::atoll(v);
        else if (a == "--drain-ms")
            drainMs = std::atoll(v);
        else if (a == "--fail-every")
            failEvery = std::atoi(v);
        else if (a == "--pace-ms")
            paceMs = std::atoll(v);
    }
    if (saveDir.empty()) {
        std::fprintf(stderr, "analytics player: --save DIR is needed\n");
        return 2;
    }
    engine::Log::setEnabled(false);
    std::string error;
    content::AnalyticsContent config;
    const auto data = content::loadGameData(PICTOLINK_SOURCE_DIR, scenes::installNeeds(), error);
    // The analytics settings are read only if the game data loaded, so error holds the message of
    // the step that failed.
    if (!data ||
        !content::loadAnalyticsContent(std::string(PICTOLINK_SOURCE_DIR) + "/content/analytics.json", config, error)) {
        std::fprintf(stderr, "analytics player: %s\n", error.c_str());
        return 2;
    }
    scenes::GameContent game = scenes::gameContent(*data);
    // The environment is applied after the file has been read, so that it can override the file's
    // settings.
    content::applyAnalyticsEnvironment(config);

    testing_support::Harness h(seed);
    auto save = platform::SqliteStore::open(saveDir + "/save.db", &error);
    // From here the store service is the database under --save, which stays on disk after the run.
    engine::Services::store = save.get();
    save->setInt("IsFirstTime", 1);
    GameConstants::resetForNewRun();

    platform::AnalyticsRunSettings settings;
    settings.collectorUrl = config.uploads() ? config.collectorUrl : "";
    settings.timing.intervalMs = intervalMs;
    settings.timing.backoffFirstMs = backoffMs;
    // The longest backoff follows the first one: the default 200 ms gives a ceiling of 1600 ms.
    settings.timing.backoffMaxMs = backoffMs * 8;
    platform::CollectorSettings collector{config.collectorUrl, config.caFile, platform::readTokenFile(config.tokenFile),
                                          5000};
    // The run works on the save's own database, so the save must stay open while the run is used.
    // Being declared later, the run is destroyed first.
    platform::AnalyticsRun run(save->database(), settings, std::make_unique<platform::CurlPost>(collector));
    run.outbox().setConsent(true);
    engine::Services::analytics = &run.outbox();

    // The builder captures game by reference and runs when the scene is loaded, so game must
    // outlive the level loop.
    h.engine().addScene("Pictolink", [&](engine::Scene& s) { scenes::buildPuzzleScene(s, game.puzzle); });
    testing_support::Player player(h);
    // Steps frame by frame so that the analytics run gets its turn after each one. 1.5 seconds
    // make 90 frames, played as fast as they compute and not in real time.
    auto advance = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            h.step();
            run.afterFrame(true);
        }
    };
    std::mt19937 rng(seed);
    for (int played = 0; played < levels; ++played) {
        h.load("Pictolink");
        advance(1.5);
        // About one level in three uses the hint. The draw comes from the seeded generator, so the
        // same seed repeats the choices; a hint button that is not shown is simply passed over.
        if (rng() % 3 == 0) player.tap("Canvas/BottomBar/Hint");
        advance(0.2);
        // With the default of 3, levels 2, 5, 8 and so on, counted from 0, are failed. The default
        // five levels therefore hold one planned failure.
        const bool fail = failEvery > 0 && played % failEvery == failEvery - 1;
        // The player returns false when no connect board is in play, and failBoard() also does on
        // three columns. The manager is then called directly instead of leaving the level
        // unplayed.
        if (!(fail ? player.failBoard() : player.solveBoard())) {
            if (Manager* m = Manager::instance.get()) m->WINORFAIL();
        }
        advance(3);
        // Real time passes here without game frames, while the uploads still get a turn every 10
        // ms. A pace of 500 ms gives 50 rounds on top of the time the level itself took.
        for (int64_t waited = 0; waited < paceMs; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            run.afterFrame(true);
        }
    }
    // Finishing comes before the counts are read, so pending reports what was left after the final
    // drain.
    run.finish(drainMs);
    const platform::AnalyticsUploader* up = run.uploader();
    // The result is empty when there is no uploader or it holds no answer, and the status is then
    // printed as -1.
    const auto& last = up ? up->lastResult() : std::nullopt;
    std::printf("{\"install_id\":\"%s\",\"recorded\":%lld,\"pending\":%lld,\"status\":%d,\"error\":\"%s\"}\n",
                run.outbox().installId().c_str(), static_cast<long long>(run.outbox().recorded()),
                static_cast<long long>(run.outbox().pending()), last ? last->status : -1,
                last ? last->error.c_str() : "");
    GameConstants::resetForNewRun();
    // Events still pending do not change the exit code; the caller has to look at the printed
    // counts.
    return 0;
}
