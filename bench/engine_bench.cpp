// Engine costs on the headless platform: a busy frame, many routines, a scene load.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "tests/support/Harness.h"

namespace {

using engine::GameObject;
using engine::Scene;
using testing_support::Harness;

// Turns slowly, so every frame really has something new to draw.
struct Spinner : engine::Behaviour {
    void update() override { gameObject().localRotation += 1.0f; }
};

// One component shared by all the routines started on it, so ticks is their combined total. Each
// routine awaits before it counts, so starting one adds nothing, and the loop has no exit, so the
// number of live routines stays constant through the run.
struct Ticker : engine::Behaviour {
    long ticks = 0;
    engine::Routine everyFrame() {
        for (;;) {
            co_await nextFrame();
            ++ticks;
        }
    }
};

constexpr int kImages = 300, kTexts = 60, kSpinners = 24;

// A board-sized scene: rows of pictures in cards, labels and a few moving parts.
void buildBusyScene(Scene& s) {
    GameObject* canvas = s.createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
    auto* bg = canvas->addComponent<engine::Image>();
    bg->picture = "#rect";
    for (int i = 0; i < kImages; ++i) {
        GameObject* g = s.createObject("Item" + std::to_string(i), canvas);
        // Fifteen to a row, 70 apart across and 90 down; the integer division picks the row. Item
        // 17 is column 2, row 1, at x = 140 - 490 = -350 and y = 90 - 900 = -810. The 300 items
        // fill 20 rows, with x from -490 to 490.
        g->localPosition = {static_cast<float>(i % 15) * 70 - 490, static_cast<float>(i / 15) * 90 - 900, 0};
        g->size = {64, 64};
        auto* img = g->addComponent<engine::Image>();
        // A third of the items (100) use the first picture name and the other 200 share the
        // second.
        img->picture = i % 3 == 0 ? "#round:20" : "1f41d";
        // The first 24 items turn: the whole first row and nine of the second.
        if (i < kSpinners) g->addComponent<Spinner>();
    }
    for (int i = 0; i < kTexts; ++i) {
        GameObject* g = s.createObject("Label" + std::to_string(i), canvas);
        // One column down the middle, over the pictures: 30 apart and 28 high, from y = -900 to
        // 870 for the last label.
        g->localPosition = {0, static_cast<float>(i) * 30 - 900, 0};
        g->size = {600, 28};
        g->addComponent<engine::Text>()->text = "Level " + std::to_string(i);
    }
}

void EngineFrameOfBusyScene(benchmark::State& state) {
    Harness h;
    h.engine().addScene("Busy", buildBusyScene);
    h.engine().loadScene("Busy");
    // The load is carried out before the timed loop, so the frames measured do not include
    // building the scene.
    h.engine().applyPendingLoad();
    const std::vector<engine::InputEvent> none;
    for (auto _ : state) {
        h.engine().frame(Harness::kStep, Harness::kStep, none);
        // Reading the list's size through DoNotOptimize keeps the compiler from treating the
        // result as unused.
        benchmark::DoNotOptimize(h.engine().drawList().items.size());
    }
    // 300 pictures, 60 labels and the canvas that holds them: 361. The count is worked out from
    // the constants, so an object added to the scene builder must be added here as well.
    state.counters["objects"] = kImages + kTexts + 1;
    state.counters["drawItems"] = static_cast<double>(h.engine().drawList().items.size());
}
BENCHMARK(EngineFrameOfBusyScene)->Unit(benchmark::kMicrosecond);

void EngineTenThousandRoutinesResumed(benchmark::State& state) {
    constexpr int kRoutines = 10000;
    Harness h;
    h.engine().addScene("Routines", [](Scene& s) { s.createObject("Ticker")->addComponent<Ticker>(); });
    h.engine().loadScene("Routines");
    h.engine().applyPendingLoad();
    auto* ticker = h.find("Ticker")->getComponent<Ticker>();
    // All started on the one Ticker before timing begins, so the loop below measures resuming
    // them, not creating them.
    for (int i = 0; i < kRoutines; ++i) ticker->startRoutine(ticker->everyFrame());
    const std::vector<engine::InputEvent> none;
    for (auto _ : state) h.engine().frame(Harness::kStep, Harness::kStep, none);
    // Makes the reported rate routines per second rather than frames per second. The counter after
    // it divides the shared total by the iterations: 100 frames should leave 1,000,000 ticks,
    // which reads as 10000.
    state.SetItemsProcessed(state.iterations() * kRoutines);
    // Should read 10000: every routine resumed once per frame.
    state.counters["resumesPerFrame"] =
        benchmark::Counter(static_cast<double>(ticker->ticks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(EngineTenThousandRoutinesResumed)->Unit(benchmark::kMicrosecond);

void EngineLoadBusyScene(benchmark::State& state) {
    Harness h;
    // Registered once, outside the timing; the loop then loads the same scene by name again and
    // again.
    h.engine().addScene("Busy", buildBusyScene);
    for (auto _ : state) {
        // Each load replaces the previous copy, so the old one's teardown is counted too.
        h.engine().loadScene("Busy");
        // Carries out the requested load inside the iteration, so the cost of building the scene
        // falls within the timed part. No frame is run, so updating and drawing are left out.
        h.engine().applyPendingLoad();
        benchmark::DoNotOptimize(h.engine().activeScene());
    }
    state.counters["objects"] = kImages + kTexts + 1;
}
BENCHMARK(EngineLoadBusyScene)->Unit(benchmark::kMicrosecond);

} // namespace
