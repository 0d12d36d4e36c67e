// The real scenes with the shipped content: a frame and a warm reload of the
// puzzle scene, the main menu's animated frame, the win panel's count-up and a
// drag drawn offscreen with SDL's software renderer. Each reports its p50 and
// p99 frame time in microseconds and the heap allocations per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "AllocCounter.h"
#include "connect/ItemHandler.h"
#include "engine/Engine.h"
#include "level/Manager.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/ShippedData.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::Harness;

constexpr int kWidth = 540, kHeight = 960; // the window size the game opens with

// Frame times and allocation counts of the measured frames.
struct Samples {
    std::vector<double> micros;
    std::vector<double> allocs;
    Samples() {
        micros.reserve(1 << 16);
        allocs.reserve(1 << 16);
    }
    template <class F>
    void measure(F&& frame) {
        static const bool trace = std::getenv("BENCH_TRACE_ALLOCATIONS") != nullptr;
        bench::traceAllocations = trace && micros.size() == 500;
        const uint64_t a0 = bench::allocationsSoFar();
        const auto t0 = Clock::now();
        frame();
        const auto t1 = Clock::now();
        const uint64_t a1 = bench::allocationsSoFar();
        bench::traceAllocations = false;
        if (micros.size() < micros.capacity()) {
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            allocs.push_back(static_cast<double>(a1 - a0));
        }
    }
    static double percentile(std::vector<double> v, double p) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
        return v[i];
    }
    void report(benchmark::State& state) const {
        state.counters["p50_us"] = percentile(micros, 0.5);
        state.counters["p99_us"] = percentile(micros, 0.99);
        state.counters["allocs_p50"] = percentile(allocs, 0.5);
        state.counters["allocs_max"] = allocs.empty() ? 0 : *std::max_element(allocs.begin(), allocs.end());
    }
};

// The game's scenes on the headless harness, in a 540 x 960 screen.
struct Game {
    Harness h{1, kWidth, kHeight};
    bool ready = false;
    explicit Game(int level = 1) {
        GameConstants::resetForNewRun();
        scenes::registerScenes(h.engine(), testing_support::shippedData(), {level});
        ready = true; // the shipped data throws on its own when it does not load
    }
    ~Game() { GameConstants::resetForNewRun(); }
    void frame() {
        static const std::vector<engine::InputEvent> none;
        h.engine().frame(Harness::kStep, Harness::kStep, none);
    }
};

// The software renderer offscreen, redrawing only what changed, like the window.
struct Screen {
    platform::OffscreenRenderer renderer{kWidth, kHeight};
    bool ready = false;
    Screen() {
        std::string error;
        ready = renderer.init(error);
        if (!ready) std::fprintf(stderr, "bench: %s\n", error.c_str());
        renderer.setRedrawChangesOnly(true);
    }
};

int countObjects(const engine::GameObject& g, bool activeOnly) {
    if (activeOnly && !g.activeInHierarchy()) return 0;
    int n = 1;
    for (auto& c : g.children()) n += countObjects(*c, activeOnly);
    return n;
}

void countScene(benchmark::State& state, Harness& h) {
    int all = 0, active = 0;
    if (engine::Scene* s = h.engine().activeScene())
        for (auto& r : s->roots()) {
            all += countObjects(*r, false);
            active += countObjects(*r, true);
        }
    state.counters["objects"] = all;
    state.counters["active"] = active;
}

// A headless engine frame of the puzzle scene on a board waiting for input.
void PuzzleSceneFrame(benchmark::State& state) {
    Game g;
    if (!g.ready) return state.SkipWithError("content did not load");
    g.h.engine().setRenderer(nullptr);
    g.h.load("Pictolink");
    g.h.advance(2);
    Samples s;
    for (auto _ : state)
        s.measure([&] {
            g.frame();
            benchmark::DoNotOptimize(g.h.engine().drawList().items.size());
        });
    s.report(state);
    countScene(state, g.h);
}
BENCHMARK(PuzzleSceneFrame)->Unit(benchmark::kMicrosecond);

// A warm reload of level 1: the load, its first frame and its first present.
void PuzzleSceneReload(benchmark::State& state) {
    Game g;
    Screen screen;
    if (!g.ready || !screen.ready) return state.SkipWithError("set-up failed");
    g.h.engine().setRenderer(&screen.renderer);
    g.h.load("Pictolink");
    g.h.advance(1);
    Samples s;
    for (auto _ : state)
        s.measure([&] {
            g.h.engine().loadScene("Pictolink");
            g.frame();
            g.h.engine().present();
        });
    s.report(state);
}
BENCHMARK(PuzzleSceneReload)->Unit(benchmark::kMicrosecond);

// The main menu's pulse: a frame and its present, on the software renderer.
void MainMenuAnimatedFrame(benchmark::State& state) {
    Game g;
    Screen screen;
    if (!g.ready || !screen.ready) return state.SkipWithError("set-up failed");
    g.h.engine().setRenderer(&screen.renderer);
    g.h.load("MainMenu");
    g.h.advance(2);
    Samples s;
    long pixels = 0;
    for (auto _ : state)
        s.measure([&] {
            g.frame();
            g.h.engine().present();
            pixels += screen.renderer.lastRedrawnPixels();
        });
    s.report(state);
    state.counters["redrawn_px"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(MainMenuAnimatedFrame)->Unit(benchmark::kMicrosecond);

// The win panel counting the coins up, drawn with the software renderer.
void WinPanelCountUpFrame(benchmark::State& state) {
    Game g;
    Screen screen;
    if (!g.ready || !screen.ready) return state.SkipWithError("set-up failed");
    g.h.engine().setRenderer(&screen.renderer);
    Samples s;
    bool counting = false;
    for (auto _ : state) {
        if (!counting) {
            state.PauseTiming();
            g.h.load("Pictolink");
            g.h.advance(1.5);
            Manager::instance->startWinPanel();
            g.h.advance(3.05); // the panel comes in, and two seconds later the count starts
            counting = true;
            state.ResumeTiming();
        }
        s.measure([&] {
            g.frame();
            g.h.engine().present();
        });
        if (Manager::instance && Manager::instance->coinsCounted()) counting = false;
    }
    s.report(state);
}
BENCHMARK(WinPanelCountUpFrame)->Unit(benchmark::kMicrosecond);

// Dragging a line from the first item across the board, drawn with the software renderer.
void BoardDragFrame(benchmark::State& state) {
    Game g;
    Screen screen;
    if (!g.ready || !screen.ready) return state.SkipWithError("set-up failed");
    g.h.engine().setRenderer(&screen.renderer);
    g.h.load("Pictolink");
    g.h.advance(2);
    engine::GameObject* item = nullptr;
    for (const char* path : {"Canvas/Board/TwoColumns", "Canvas/Board/ThreeColumns"})
        if (engine::GameObject* set = g.h.find(path); set && set->activeInHierarchy())
            if (auto* handler = set->getComponentInChildren<ItemHandler>()) item = &handler->gameObject();
    if (!item) return state.SkipWithError("no board item to drag from");
    const engine::Vec2 from = Harness::screenPoint(item);
    std::vector<engine::InputEvent> down(1), move(1);
    down[0].type = engine::InputEvent::Type::PointerDown;
    down[0].position = from;
    move[0].type = engine::InputEvent::Type::PointerMove;
    g.h.engine().frame(Harness::kStep, Harness::kStep, down);
    Samples s;
    int i = 0;
    for (auto _ : state) {
        // Back and forth across the screen, a few pixels a frame.
        const float t = static_cast<float>(i++ % 240) / 240.0f;
        const float x = from.x + (t < 0.5f ? t : 1 - t) * 2 * (kWidth * 0.6f);
        move[0].position = {std::min(x, kWidth - 5.0f), from.y};
        s.measure([&] {
            g.h.engine().frame(Harness::kStep, Harness::kStep, move);
            g.h.engine().present();
        });
    }
    s.report(state);
}
BENCHMARK(BoardDragFrame)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// Resident memory over 500 new levels, measured by pictolink_memory_bench in a
// process of its own (here it would read the high-water mark of the benchmarks
// before it). Fails, saying why, when that process cannot measure.
void ResidentMemoryOverNewLevels(benchmark::State& state) {
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return state.SkipWithError("cannot find this program's folder to start pictolink_memory_bench");
    std::string cmd(self, static_cast<size_t>(n));
    cmd = cmd.substr(0, cmd.rfind('/') + 1) + "pictolink_memory_bench";
    for (auto _ : state) {
        FILE* child = popen(cmd.c_str(), "r");
        if (!child) return state.SkipWithError(("cannot start " + cmd).c_str());
        char line[256];
        int levels = 0;
        double first = 0, at20 = 0, last = 0;
        while (std::fgets(line, sizeof line, child)) {
            int level = 0;
            double rss = 0, textures = 0;
            if (std::sscanf(line, "level %d rss_MB %lf textures_MB %lf", &level, &rss, &textures) != 3) continue;
            ++levels;
            state.counters["rss_" + std::to_string(level) + "_MB"] = rss;
            if (level == 1) first = rss;
            if (level == 20) at20 = rss;
            last = rss;
            state.counters["textures_MB"] = textures;
        }
        const int status = pclose(child);
        if (status != 0 || levels == 0 || first <= 0)
            return state.SkipWithError("pictolink_memory_bench could not measure (see its message above)");
        state.counters["growth_after_20_MB"] = last - at20;
    }
}
BENCHMARK(ResidentMemoryOverNewLevels)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
