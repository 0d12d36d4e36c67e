#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/store/SqliteStore.h"

namespace {

// A store in a fresh folder, removed afterwards.
struct BenchStore {
    std::filesystem::path dir;
    std::unique_ptr<platform::SqliteStore> store;
    BenchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pictolink-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
        store = platform::SqliteStore::open((dir / "save.db").string(), nullptr);
    }
    ~BenchStore() {
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// One synced write, as the game makes at every coin or level change.
void StoreDurableWrite(benchmark::State& state) {
    BenchStore bench;
    if (!bench.store) {
        state.SkipWithError("cannot open a store");
        return;
    }
    int32_t value = 0;
    for (auto _ : state) bench.store->setInt("Score", ++value);
}
BENCHMARK(StoreDurableWrite);

void StoreRead(benchmark::State& state) {
    BenchStore bench;
    if (!bench.store) {
        state.SkipWithError("cannot open a store");
        return;
    }
    bench.store->setInt("Score", 1234);
    for (auto _ : state) benchmark::DoNotOptimize(bench.store->getInt("Score", 0));
}
BENCHMARK(StoreRead);

// A won level's one step: the next level, its bar, the coins and two unlocks.
void StoreWinStep(benchmark::State& state) {
    BenchStore bench;
    int32_t level = 1;
    for (auto _ : state) {
        ++level;
        bench.store->setInts({{"levelNo", level},
                              {"levelIntervels", level + 5},
                              {"Score", level * 100},
                              {"music_2", 1},
                              {"currentMusic", 2}});
    }
}
BENCHMARK(StoreWinStep);

} // namespace
