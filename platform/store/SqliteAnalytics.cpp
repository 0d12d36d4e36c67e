#include "SqliteAnalytics.h"

#include <chrono>

#include "SqliteUtil.h"

namespace platform {

int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

SqliteAnalytics::SqliteAnalytics(SaveDatabase db, MillisClock clock) : db_(std::move(db)), clock_(std::move(clock)) {
    if (!clock_) clock_ = wallClockMs;
    if (db_) {
        sqlite3_prepare_v3(db_.get(), "INSERT INTO events(status, name, timestamp_ms) VALUES(?1, ?2, ?3)", -1,
                           SQLITE_PREPARE_PERSISTENT, &insert_, nullptr);
    }
}

SqliteAnalytics::~SqliteAnalytics() { sqlite3_finalize(insert_); }

void SqliteAnalytics::setConsent(bool granted) {
    consented_ = granted;
    if (granted || !db_) return;
    char* error = nullptr;
    if (sqlite3_exec(db_.get(), "DELETE FROM events", nullptr, nullptr, &error) != SQLITE_OK) {
        engine::Log::failure(std::string("analytics: cannot drop the events kept without consent: ") +
                             (error ? error : "unknown error"));
    }
    sqlite3_free(error);
}

void SqliteAnalytics::progressionEvent(const std::string& status, const std::string& name) {
    if (!consented_) return;
    if (insert_ == nullptr) {
        engine::Log::line("analytics: cannot record \"" + name + "\": no events table");
        return;
    }
    StatementUse use(insert_);
    sqlite3_bind_text(insert_, 1, status.data(), static_cast<int>(status.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert_, 3, clock_());
    if (sqlite3_step(insert_) != SQLITE_DONE) {
        engine::Log::line("analytics: cannot record \"" + name + "\": " + sqlite3_errmsg(db_.get()));
    }
}

std::vector<engine::ProgressionEvent> SqliteAnalytics::events() const {
    std::vector<engine::ProgressionEvent> out;
    if (!db_) return out;
    Statement select(db_.get(), "SELECT status, name, timestamp_ms FROM events ORDER BY id");
    if (!select) return out;
    auto text = [&](int column) {
        const unsigned char* value = sqlite3_column_text(select.get(), column);
        int size = sqlite3_column_bytes(select.get(), column);
        return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value), size);
    };
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        engine::ProgressionEvent event;
        event.status = text(0);
        event.name = text(1);
        event.timestampMs = sqlite3_column_int64(select.get(), 2);
        out.push_back(std::move(event));
    }
    return out;
}

} // namespace platform
