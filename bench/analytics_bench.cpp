// What play analytics cost the game's thread: recording one event, and the
// frame that sends a batch (reading 500 events and writing their lines) and the
// one that clears them after the collector's 2xx. The network and compression
// run on the upload thread and are not here.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/services/AnalyticsOutbox.h"
#include "platform/store/SqliteStore.h"

namespace {

struct BenchOutbox {
    std::filesystem::path dir;
    std::unique_ptr<platform::SqliteStore> store;
    std::unique_ptr<platform::AnalyticsOutbox> outbox;
    BenchOutbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pictolink-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
        store = platform::SqliteStore::open((dir / "save.db").string(), nullptr);
        outbox = std::make_unique<platform::AnalyticsOutbox>(store->database(), [] { return int64_t{1}; });
        outbox->setConsent(true);
    }
    ~BenchOutbox() {
        outbox.reset();
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void fill(int n) {
        for (int i = 0; i < n; ++i) outbox->progressionEvent("start", " Level " + std::to_string(i) + " Start");
    }
};

// One event kept durably, as at every level start and end.
void AnalyticsRecordEvent(benchmark::State& state) {
    BenchOutbox b;
    for (auto _ : state) b.outbox->progressionEvent("start", " Level 12 Complete");
}
BENCHMARK(AnalyticsRecordEvent);

// The frame that starts an upload: 500 events read and turned into the body.
void AnalyticsBuildBatchOf500(benchmark::State& state) {
    BenchOutbox b;
    b.fill(500);
    for (auto _ : state) {
        std::string body;
        for (const auto& e : b.outbox->batch(500)) body += b.outbox->jsonLine(e, 2) + "\n";
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(AnalyticsBuildBatchOf500)->Unit(benchmark::kMillisecond);

// The frame that takes the 2xx: 500 events deleted in one transaction.
void AnalyticsClearBatchOf500(benchmark::State& state) {
    BenchOutbox b;
    for (auto _ : state) {
        state.PauseTiming();
        b.fill(500);
        std::vector<int64_t> seqs;
        for (const auto& e : b.outbox->batch(500)) seqs.push_back(e.seq);
        state.ResumeTiming();
        b.outbox->remove(seqs);
    }
}
BENCHMARK(AnalyticsClearBatchOf500)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
