#pragma once
// Play events waiting on the device to be uploaded, in the save database.
//
// Every event recorded while the player consents gets this install's random id
// and the next number of its sequence, so (install id, sequence) names it
// everywhere: a batch sent twice is still one set of events to the collector.
// Nothing about the device or the player goes in: only what the game reports
// (name, status, level), the run's random session id and the device's clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Services.h"

struct sqlite3;

namespace platform {

// One event as it is uploaded.
struct OutboxEvent {
    int64_t seq = 0;
    std::string sessionId;
    std::string kind; // start, fail, complete, design, dropped
    std::string status;
    std::string name;
    int32_t level = 0;    // the level being played, 0 before the first one
    int64_t clientMs = 0; // the device's clock when it happened, ms since the epoch (UTC)
    int64_t dropped = 0;  // for kind "dropped": how many events the cap pushed out
};

class AnalyticsOutbox : public engine::Analytics {
public:
    // Oldest events go first once this many wait: about a month of daily play.
    static constexpr int64_t kDefaultCap = 10000;
    static constexpr int kSchemaVersion = 1;

    // db is the save database (tables made when missing); without one the
    // outbox lives in memory for the run. random gives the 64-bit words of the
    // install and session ids (the system's random device when empty).
    AnalyticsOutbox(std::shared_ptr<sqlite3> db, std::function<int64_t()> clockMs,
                    std::function<uint64_t()> random = {}, int64_t cap = kDefaultCap);
    ~AnalyticsOutbox() override;
    AnalyticsOutbox(const AnalyticsOutbox&) = delete;
    AnalyticsOutbox& operator=(const AnalyticsOutbox&) = delete;

    void initialize() override { initialized_ = true; }
    bool initialized() const override { return initialized_; }
    void progressionEvent(const std::string& status, const std::string& name) override;
    void designEvent(const std::string& name) override;
    std::vector<engine::ProgressionEvent> events() const override;
    // Withheld or withdrawn consent deletes every waiting event and forgets the
    // install id: a later yes starts a new install nobody can link to this one.
    void setConsent(bool granted) override;
    bool consented() const override { return consented_; }

    // The oldest waiting events, at most max. A count of events the cap pushed
    // out since the last batch comes first as an event of its own.
    std::vector<OutboxEvent> batch(int max);
    // Deletes the events whose sequence numbers are listed (the collector took them).
    void remove(const std::vector<int64_t>& seqs);
    int64_t pending() const;
    int64_t cap() const { return cap_; }
    // Empty until the first event after consent.
    std::string installId() const;
    // Sequence numbers this install has handed out (events recorded, dropped ones included).
    int64_t recorded() const { return haveInstall_ ? install_.nextSeq - 1 : 0; }
    const std::string& sessionId() const { return sessionId_; }

    // One event as a line of the upload body (JSON); sentMs is the device's
    // clock at sending, so the collector can tell how far off that clock is.
    std::string jsonLine(const OutboxEvent& e, int64_t sentMs) const;

private:
    struct Install {
        std::string id;
        int64_t nextSeq = 1;
        int64_t dropped = 0;
    };
    void record(const std::string& kind, const std::string& status, const std::string& name, int64_t dropped);
    bool loadInstall();
    bool saveInstall();
    void trim();
    std::string newId();

    std::shared_ptr<sqlite3> db_;
    std::function<int64_t()> clock_;
    std::function<uint64_t()> random_;
    int64_t cap_;
    std::string sessionId_;
    Install install_;
    bool haveInstall_ = false;
    bool mayHoldRows_ = true; // false while the tables made this run are untouched
    int32_t level_ = 0;
    bool initialized_ = false;
    bool consented_ = false;
    // Without a database: the events of this run only.
    std::vector<OutboxEvent> memory_;
};

} // namespace platform
