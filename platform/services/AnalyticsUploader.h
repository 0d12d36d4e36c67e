#pragma once
// Sends the outbox to the collector: batches of at most 500 events every 30 s
// while the game runs and at once when it is paused or hidden, one request at
// a time. Events leave the outbox only when the collector answered 2xx; a
// network error, 429 or 5xx is tried again after an exponential back-off with
// jitter. The request itself (compression, TLS, the wait) runs off the frame,
// in an EventPost; poll() only looks at clocks and, when a batch is due, reads
// it from the outbox.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AnalyticsOutbox.h"

namespace platform {

// One POST of a batch at a time. start() hands over the body (JSON lines,
// uncompressed) and returns at once; finished() says, on a later call, how it
// ended. Both are called from the game's thread.
class EventPost {
public:
    struct Result {
        int status = 0;    // the HTTP status; 0 when no answer came (network, TLS, timeout)
        std::string error; // why, when status is 0
    };
    virtual ~EventPost() = default;
    virtual void start(std::string body) = 0;
    virtual std::optional<Result> finished() = 0;
    // Gives up a request in flight; finished() then reports nothing for it.
    virtual void cancel() = 0;
    // Blocks up to ms until the request in flight has finished (used only at
    // exit); a post that cannot block returns at once.
    virtual void waitFor(int64_t /*ms*/) {}
};

// Where and how a post goes.
struct CollectorSettings {
    std::string url;    // https only
    std::string caFile; // PEM file of the authority that signed the collector, empty for the system's
    std::string token;  // sent as "Authorization: Bearer <token>" when not empty
    int64_t timeoutMs = 20000;
};

// The collector's token, kept in a file of its own (never in the repository):
// its first line, trailing line ends and spaces dropped; empty, with a log
// line, when the file cannot be read. An empty path reads nothing.
std::string readTokenFile(const std::string& path);

struct UploadTiming {
    int batchMax = 500;
    int64_t intervalMs = 30000;
    int64_t backoffFirstMs = 2000;
    int64_t backoffMaxMs = 300000;
};

class AnalyticsUploader {
public:
    // random returns a fraction in [0, 1) for the jitter (a seeded source when empty).
    AnalyticsUploader(AnalyticsOutbox& outbox, EventPost& post, std::function<int64_t()> clockMs,
                      UploadTiming timing = {}, std::function<double()> random = {});

    // Called every frame; starts a batch when one is due, takes a finished one.
    void poll();
    // The game was paused or hidden: send what waits now, unless backing off.
    void flushSoon();
    // Ms until poll() has something to do; 0 while a request is in flight.
    int64_t msUntilNextCheck() const;
    // At exit: sends what waits, batch after batch, for at most ms, waiting
    // on the post in between. True when nothing is left.
    bool drain(int64_t ms);

    // The last result, for tests and the log.
    const std::optional<EventPost::Result>& lastResult() const { return last_; }
    int failures() const { return failures_; }
    bool inFlight() const { return !sent_.empty(); }

private:
    void send(int64_t now);
    void finish(const EventPost::Result& r, int64_t now);

    AnalyticsOutbox& outbox_;
    EventPost& post_;
    std::function<int64_t()> clock_;
    UploadTiming timing_;
    std::function<double()> random_;
    int64_t nextAt_;
    bool flush_ = false;
    int failures_ = 0;
    bool backingOff_ = false;
    std::vector<int64_t> sent_;
    std::optional<EventPost::Result> last_;
};

} // namespace platform
