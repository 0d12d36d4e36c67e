// Many installs at once through the game's real upload code: each install has
// its own outbox (in memory), uploader and HTTPS post, records its events and
// sends them to the collector the environment names. Runs a wave of installs
// at a time on 127.0.0.1 and reports events per second and the upload
// latency; make bench-analytics runs it against the local stack.
//
// usage: pictolink_analytics_load [--installs N] [--events N] [--concurrent N] [--batch N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loaders/AnalyticsContent.h"
#include "platform/services/AnalyticsOutbox.h"
#include "platform/services/AnalyticsUploader.h"
#include "platform/services/CurlPost.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock milliseconds for the outbox and uploader. Latencies use the steady clock instead,
// which a change of system time cannot bend.
int64_t wallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Times each request from start to answer.
class TimedPost : public platform::EventPost {
public:
    explicit TimedPost(const platform::CollectorSettings& s) : inner_(s) {}
    void start(std::string body) override {
        // Only one start time is kept, so each request must finish before the next one starts for
        // its latency to be right.
        began_ = Clock::now();
        inner_.start(std::move(body));
    }
    std::optional<Result> finished() override {
        auto r = inner_.finished();
        // An empty result means the request is still running. Any answer adds a latency, whatever
        // its outcome.
        if (r) latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began_).count());
        return r;
    }
    void cancel() override { inner_.cancel(); }
    void waitFor(int64_t ms) override { inner_.waitFor(ms); }
    std::vector<double> latenciesMs;

private:
    platform::CurlPost inner_;
    Clock::time_point began_;
};

} // namespace

int main(int argc, char** argv) {
    int installs = 10000, events = 200, concurrent = 32, batch = 500;
    // Arguments are read as flag and value pairs. An unknown flag is skipped with its value, and a
    // last flag without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (a == "--installs")
            installs = v;
        else if (a == "--events")
            events = v;
        else if (a == "--concurrent")
            concurrent = v;
        else if (a == "--batch")
            batch = v;
    }
    content::AnalyticsContent config;
    content::applyAnalyticsEnvironment(config);
    // Exit code 2 means the collector was not configured; 1 is kept for installs that did not
    // finish.
    if (config.collectorUrl.empty()) {
        std::fprintf(stderr, "analytics load: set PICTOLINK_ANALYTICS_URL (and _CA_FILE, _TOKEN_FILE)\n");
        return 2;
    }
    const platform::CollectorSettings collector{config.collectorUrl, config.caFile,
                                                platform::readTokenFile(config.tokenFile), 30000};

    std::atomic<int> next{0};
    std::atomic<long long> sent{0}, failed{0};
    std::mutex mutex;
    std::vector<double> latencies;
    const auto began = Clock::now();
    auto worker = [&] {
        std::vector<double> mine;
        // The shared atomic counter gives each install number to one worker. With 3 installs and 2
        // workers, 0, 1 and 2 are handed out, then each worker draws a number past the end and
        // stops.
        for (int n = next++; n < installs; n = next++) {
            platform::AnalyticsOutbox outbox(nullptr, wallMs);
            outbox.setConsent(true);
            for (int e = 0; e < events; ++e) {
                // Three events share a level: 0, 1 and 2 are the start, completion and failure of
                // level 1, and 3 starts level 2. The default 200 events end with level 67
                // complete.
                const int level = 1 + e / 3;
                const char* end = e % 3 == 0 ? " Start" : e % 3 == 1 ? " Complete" : " Failed";
                outbox.progressionEvent("start", " Level " + std::to_string(level) + end);
            }
            TimedPost post(collector);
            platform::UploadTiming timing;
            timing.batchMax = batch;
            timing.backoffFirstMs = 100;
            timing.backoffMaxMs = 2000;
            platform::AnalyticsUploader uploader(outbox, post, wallMs, timing);
            // An install that does not drain in time counts as failed, but what it did get out
            // still counts as sent: 200 events with 50 pending add 150.
            if (!uploader.drain(120000)) ++failed;
            sent += events - outbox.pending();
            mine.insert(mine.end(), post.latenciesMs.begin(), post.latenciesMs.end());
        }
        // Each worker gathers latencies in its own vector and merges them once at the end, so the
        // lock is never taken while requests are being timed.
        std::lock_guard<std::mutex> lock(mutex);
        latencies.insert(latencies.end(), mine.begin(), mine.end());
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < concurrent; ++i) threads.emplace_back(worker);
    // All workers must be joined before the latencies are read below without the lock.
    for (auto& t : threads) t.join();
    // The time covers recording the events as well as sending them, so the rate is for the whole
    // run.
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::sort(latencies.begin(), latencies.end());
    // Needs the sorted vector. The index is the fraction of the size, cut down: 200 samples give
    // index 100 for the median. The min keeps the index inside the vector, and no samples give 0.
    auto pct = [&](double p) {
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1, static_cast<size_t>(p * latencies.size()))];
    };
    std::printf(
        "{\"installs\":%d,\"events_sent\":%lld,\"installs_unfinished\":%lld,\"seconds\":%.2f,"
        "\"events_per_second\":%.0f,\"requests\":%zu,\"p50_ms\":%.1f,\"p99_ms\":%.1f}\n",
        installs, static_cast<long long>(sent), static_cast<long long>(failed), seconds,
        static_cast<double>(sent) / seconds, latencies.size(), pct(0.5), pct(0.99));
    return failed == 0 ? 0 : 1;
}
