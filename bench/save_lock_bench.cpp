// Frames of real play (levels won by dragging, on the real save store) while
// another process holds the save's write lock, against the same play with the
// save free. The game's thread must not wait for the lock: the goal is the
// same frame p99 either way. Arg 0: save free; 1: lock held by another process.
// A second pair keeps the analytics log in the same save, as the app does.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "level/Manager.h"
#include "platform/store/SqliteAnalytics.h"
#include "platform/store/SqliteStore.h"
#include "scenes/BuildList.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/Player.h"
#include "tests/support/ShippedData.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::Harness;
using testing_support::Player;

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// Another program with the save's write lock, until it is stopped.
struct LockHolder {
    pid_t pid = -1;
    explicit LockHolder(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid = fork();
        if (pid == 0) {
            sqlite3* db = nullptr;
            char ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                              sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
                          ? 1
                          : 0;
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            for (;;) pause();
        }
        char ok = 0;
        if (pid < 0 || read(ready[0], &ok, 1) != 1 || ok != 1) stop();
        close(ready[0]);
        close(ready[1]);
    }
    bool holding() const { return pid > 0; }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~LockHolder() { stop(); }
};

// Plays levels frame by frame and times every frame.
struct Play {
    Harness h{1, 540, 960};
    Player player{h};
    std::vector<double> micros;

    void frame(std::vector<engine::InputEvent> events = {}) {
        const auto t0 = Clock::now();
        h.engine().frame(Harness::kStep, Harness::kStep, events);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    void frames(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) frame();
    }
    void pointer(engine::InputEvent::Type type, engine::Vec2 p) {
        engine::InputEvent e;
        e.type = type;
        e.position = p;
        frame({e});
    }
    void drag(engine::GameObject* from, engine::GameObject* to) {
        if (!from || !to) return;
        const engine::Vec2 a = Harness::screenPoint(from), b = Harness::screenPoint(to);
        pointer(engine::InputEvent::Type::PointerMove, a);
        pointer(engine::InputEvent::Type::PointerDown, a);
        for (int i = 1; i <= 8; ++i) pointer(engine::InputEvent::Type::PointerMove, a + (b - a) * (i / 8.0f));
        pointer(engine::InputEvent::Type::PointerUp, b);
    }
    // One level: the load, the board shown, every row linked, the win panel, next.
    void level() {
        h.engine().loadScene("Pictolink");
        frame();
        frames(1.3);
        if (player.activeSet() && !player.threeColumns()) {
            for (engine::GameObject* left : player.items("Left"))
                drag(Player::face(left), Player::face(player.partner("Right", left)));
        } else if (Manager::instance) {
            Manager::instance->WINORFAIL(); // a side game or a three-column board, done
        }
        frames(5);
        if (Manager::instance) Manager::instance->NextClick();
        frame();
    }
};

void SaveUnderHeldLock(benchmark::State& state, bool analyticsInSave) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pictolink-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return state.SkipWithError("no temporary folder");
    const std::filesystem::path dir = pattern;
    {
        Play play;
        const std::string path = (dir / "save.db").string();
        auto save = platform::SqliteStore::open(path, nullptr);
        std::unique_ptr<platform::SqliteAnalytics> analytics;
        engine::Analytics* before = engine::Services::analytics;
        if (analyticsInSave) {
            analytics = std::make_unique<platform::SqliteAnalytics>(save->database());
            analytics->setConsent(true);
            engine::Services::analytics = analytics.get();
        }
        engine::Services::store = save.get();
        GameConstants::resetForNewRun();
        scenes::registerScenes(play.h.engine(), testing_support::shippedData());
        play.level(); // warm
        play.micros.clear();
        std::unique_ptr<LockHolder> holder;
        if (state.range(0) == 1) {
            holder = std::make_unique<LockHolder>(path);
            if (!holder->holding()) return state.SkipWithError("could not take the lock");
        }
        const auto t0 = Clock::now();
        int levels = 0;
        for (auto _ : state) {
            play.level();
            ++levels;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.counters["frame_p50_us"] = percentile(play.micros, 0.5);
        state.counters["frame_p99_us"] = percentile(play.micros, 0.99);
        state.counters["frame_max_us"] = percentile(play.micros, 1.0);
        state.counters["levels_per_s"] = levels / seconds;
        state.counters["unsaved_at_end"] = static_cast<double>(save->unsavedCount());
        if (holder) holder->stop();
        // Once the lock goes, the writer thread stores everything.
        state.counters["saved_after_release"] = save->waitUntilSaved(10000) ? 1 : 0;
        engine::Services::analytics = before;
        GameConstants::resetForNewRun();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void SaveUnderHeldLockStoreOnly(benchmark::State& state) { SaveUnderHeldLock(state, false); }
void SaveUnderHeldLockWithAnalytics(benchmark::State& state) { SaveUnderHeldLock(state, true); }
BENCHMARK(SaveUnderHeldLockStoreOnly)->Arg(0)->Arg(1)->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveUnderHeldLockWithAnalytics)->Arg(0)->Arg(1)->Iterations(12)->Unit(benchmark::kMillisecond);

} // namespace
