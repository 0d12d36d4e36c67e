#pragma once
#include <cstdint>
#include <functional>

#include "SqliteStore.h"

namespace platform {

// Milliseconds since the Unix epoch; replaceable so tests see fixed times.
using MillisClock = std::function<int64_t()>;
int64_t wallClockMs();

// Progression events kept in the save database's events table, in the order
// they were sent, once the player has consented (whether or not initialize()
// was called: a local log has nothing to wait for).
class SqliteAnalytics : public engine::Analytics {
public:
    explicit SqliteAnalytics(SaveDatabase db, MillisClock clock = wallClockMs);
    ~SqliteAnalytics() override;
    SqliteAnalytics(const SqliteAnalytics&) = delete;
    SqliteAnalytics& operator=(const SqliteAnalytics&) = delete;

    void initialize() override { initialized_ = true; }
    bool initialized() const override { return initialized_; }
    void progressionEvent(const std::string& status, const std::string& name) override;
    std::vector<engine::ProgressionEvent> events() const override;
    void setConsent(bool granted) override;
    bool consented() const override { return consented_; }

private:
    SaveDatabase db_;
    MillisClock clock_;
    sqlite3_stmt* insert_ = nullptr;
    bool initialized_ = false;
    bool consented_ = false;
};

} // namespace platform
