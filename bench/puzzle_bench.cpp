// A level load of the puzzle scene with the shipped boards and with twenty
// thousand of them: the second should cost no more than the first.
#include <benchmark/benchmark.h>

#include <string>

#include "scenes/GameContent.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/ShippedData.h"

namespace {

void PuzzleLevelLoad(benchmark::State& state) {
    scenes::GameContent content = scenes::gameContent(*testing_support::shippedData());
    auto& boards = content.puzzle.boards.twoColumn;
    const auto authored = boards;
    while (boards.size() < static_cast<size_t>(state.range(0)))
        boards.insert(boards.end(), authored.begin(), authored.end());
    testing_support::Harness h;
    h.store().setInt("levelNo", 2);
    h.engine().addScene("Pictolink", [&content](engine::Scene& s) { scenes::buildPuzzleScene(s, content.puzzle); });
    for (auto _ : state) {
        GameConstants::resetForNewRun();
        h.load("Pictolink");
        h.advance(0.2); // the board is drawn and built
    }
    state.counters["boards"] = static_cast<double>(boards.size());
}
BENCHMARK(PuzzleLevelLoad)->Arg(40)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
