/*
 * Keeps reminders and their channels in two SQLite tables and shows the ones that fall due through
 * the desktop notifier. sendNotification() adds a row, and its channel has to be registered first.
 * poll() compares the clock with nextCheckMs_ and calls deliverDue(), which shows the due rows and
 * marks them or moves them on inside one write transaction. Code that changes the schedule must
 * also bring nextCheckMs_ up to date, or a reminder may come up to a minute late. Rows are taken
 * from the database through readRow(), which rejects damaged ones.
 */
#include "LocalNotifications.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace platform {

namespace {

// Later than any fire time a row may hold (year 9999); keeps the arithmetic
// of repeats far from overflow.
constexpr int64_t kLatestMs = 253402300799000;
// Shorter repeats would flood the desktop.
constexpr int64_t kShortestRepeatMs = engine::kMsPerSecond;
// How long to wait before asking the desktop again after it showed nothing.
constexpr int64_t kRetryMs = engine::kMsPerMinute;
// Someone else (the delivery timer) may change the schedule behind our back.
constexpr int64_t kRecheckMs = engine::kMsPerMinute;

// open() adds the semicolons and runs these together. IF NOT EXISTS lets it add one missing table
// without touching the other. The notification id is SQLite's rowid, which is why
// sendNotification() can read it back after the insert.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS notification_channels(id TEXT PRIMARY KEY, name TEXT NOT NULL, "
    "description TEXT NOT NULL, importance INTEGER NOT NULL, show_badge INTEGER NOT NULL, "
    "lights INTEGER NOT NULL, vibration INTEGER NOT NULL, bypass_dnd INTEGER NOT NULL, "
    "lock_screen_visibility INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS notifications(id INTEGER PRIMARY KEY, channel_id TEXT NOT NULL, "
    "title TEXT NOT NULL, text TEXT NOT NULL, large_icon TEXT NOT NULL, fire_at_ms INTEGER NOT NULL, "
    "repeat_ms INTEGER NOT NULL, delivered INTEGER NOT NULL DEFAULT 0, scheduled_at_ms INTEGER NOT NULL DEFAULT 0)",
};

// readRow() picks the columns by position, 0 to 7, so this order and its indexes must change
// together. The trailing space lets callers append WHERE, ORDER BY or LIMIT.
constexpr const char* kSelectRows =
    "SELECT id, channel_id, title, text, large_icon, fire_at_ms, repeat_ms, delivered FROM notifications ";

// Owns one prepared statement and finalizes it on leaving scope. When the SQL cannot be prepared
// the pointer stays null and the object tests false; callers check that before binding or
// stepping. Copying is off because two owners would finalize the same statement.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void text(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may go away before the
        // statement runs. The explicit size keeps any zero bytes inside it.
        sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    void integer(int index, int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    // For statements that return no rows: a result row counts as failure here, just as an error
    // does.
    bool run() { return sqlite3_step(stmt_) == SQLITE_DONE; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::string columnText(sqlite3_stmt* stmt, int column) {
    // The text is fetched before its size because fetching may convert the value, and the size has
    // to be that of the converted text. A NULL column becomes an empty string.
    const unsigned char* text = sqlite3_column_text(stmt, column);
    int size = sqlite3_column_bytes(stmt, column);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
}

// Keeps a log entry or a listing on one line: "a\nb" becomes "a b". The cast to unsigned matters
// where char is signed, since UTF-8 bytes from 0x80 up would otherwise be negative and be blanked
// too.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return text;
}

// The name comes from a schedule row and becomes part of a file path. With dots and slashes ruled
// out it cannot lead out of the icon folder.
bool safeIconName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::shared_ptr<sqlite3> memoryDatabase() {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite may hand back a handle even when opening fails, and it still has to be closed;
    // closing a null one does nothing.
    return std::shared_ptr<sqlite3>(raw, [](sqlite3* handle) { sqlite3_close_v2(handle); });
}

std::string repeatText(int64_t repeatMs) {
    if (repeatMs <= 0) return "once";
    int64_t minutes = repeatMs / engine::kMsPerMinute;
    // Whole minutes are split into days, hours and minutes; anything else is told in seconds.
    // 90000 ms is one minute and a remainder, so "every 90 s"; 93600000 ms is 1560 minutes, so
    // "every 1 day 2 h".
    if (minutes * engine::kMsPerMinute != repeatMs) return "every " + std::to_string(repeatMs / 1000) + " s";
    int64_t days = minutes / (24 * 60), hours = minutes / 60 % 24, rest = minutes % 60;
    std::string out = "every";
    if (days > 0) out += " " + std::to_string(days) + (days == 1 ? " day" : " days");
    if (hours > 0) out += " " + std::to_string(hours) + " h";
    if (rest > 0) out += " " + std::to_string(rest) + " min";
    return out;
}

} // namespace

int64_t nextFireTime(int64_t fireTimeMs, int64_t repeatMs, int64_t nowMs) {
    if (repeatMs <= 0 || fireTimeMs > nowMs) return fireTimeMs;
    // Skips all missed repeats in one step, keeping the original rhythm. With a fire time of
    // 10000, a repeat of 4000 and now at 18000, it adds (8000 / 4000 + 1) * 4000 and gives 22000:
    // the one at exactly 18000 counts as past.
    return fireTimeMs + ((nowMs - fireTimeMs) / repeatMs + 1) * repeatMs;
}

std::string localTimeText(const engine::WallClock& clock, int64_t utcMs) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    engine::DateTime t = engine::localDateTime(clock, utcMs);
    int64_t offset = clock.utcOffsetSeconds(utcMs) / 60;
    char sign = offset < 0 ? '-' : '+';
    // The sign is taken off first because division and remainder would both come out negative:
    // -210 minutes prints as "-03:30".
    if (offset < 0) offset = -offset;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d (%s, UTC%c%02d:%02d)", t.date.year, t.date.month,
                  t.date.day, t.hour, t.minute, t.second, days[static_cast<int>(t.weekday)], sign,
                  static_cast<int>(offset / 60), static_cast<int>(offset % 60));
    return text;
}

LocalNotifications::LocalNotifications(std::shared_ptr<sqlite3> db, DesktopNotifier& notifier,
                                       const engine::WallClock& clock, Settings settings)
    : db_(std::move(db)), notifier_(notifier), clock_(clock), settings_(std::move(settings)) {
    // Either failure, no database or one whose tables do not fit, leads to a private in-memory
    // database. open() then runs again on that one and sets madeNow_ and hasScheduledAt_ for it.
    if (!db_ || !open(db_.get())) {
        if (db_) {
            engine::Log::line("notifications: the schedule in the save cannot be used (" + oneLine(openError_) +
                              "); this run keeps it in memory");
        }
        db_ = memoryDatabase();
        if (!db_ || !open(db_.get())) engine::Log::line("notifications: no schedule can be kept at all");
    }
    // A schedule made just now is empty: nothing to move on or to look at.
    if (madeNow_) {
        nextCheckMs_ = clock_.nowUtcMs() + kRecheckMs;
    } else {
        // The clock may have been set back since the last run, so the rows are corrected before
        // the first check time is taken from them.
        recomputeAfterClockJump(clock_.nowUtcMs());
        refreshNextCheck();
    }
}

LocalNotifications::~LocalNotifications() = default;

// Makes missing tables, checks that existing ones have the needed columns, and finds out whether
// scheduling times can be stored. On false, openError_ holds the reason in most cases, and the
// constructor gives up this database.
bool LocalNotifications::open(sqlite3* db) {
    if (db == nullptr) return false;
    // How many of the schedule's tables the save holds. In a new save both are
    // made now, in one transaction: empty, and in this version's shape.
    int have = -1;
    {
        Stmt count(db,
                   "SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                   "AND name IN ('notifications', 'notification_channels')");
        if (count && sqlite3_step(count.get()) == SQLITE_ROW) have = sqlite3_column_int(count.get(), 0);
    }
    // Also taken when the count itself failed and have is still -1; creating the tables then
    // either works or yields the error to report.
    if (have != 2) {
        // A savepoint, so that it also nests inside a transaction already open.
        std::string make = "SAVEPOINT notifications_schema;";
        for (const char* sql : kSchema) make += std::string(sql) + ";";
        if (sqlite3_exec(db, (make + "RELEASE notifications_schema").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            // Copied before the rollback, whose own result would replace the message.
            openError_ = sqlite3_errmsg(db);
            // Autocommit being on means no transaction is left, so there is no savepoint to undo.
            // Otherwise just this savepoint is rolled back, and a transaction opened by the caller
            // stays open.
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK TO notifications_schema; RELEASE notifications_schema", nullptr, nullptr,
                             nullptr);
            return false;
        }
    }
    // True when neither table was there before. If one existed, its rows and its shape are
    // unknown, so the checks below still have to run.
    madeNow_ = have == 0;
    if (madeNow_) {
        // kSchema includes scheduled_at_ms, so fresh tables need no probing.
        hasScheduledAt_ = true;
        return true;
    }
    // Tables of the right name but another shape fail here.
    Stmt probe(db, (std::string(kSelectRows) + "LIMIT 0").c_str());
    Stmt channels(db,
                  "SELECT id, name, description, importance, show_badge, lights, vibration, bypass_dnd, "
                  "lock_screen_visibility FROM notification_channels LIMIT 0");
    if (!probe || !channels) {
        openError_ = sqlite3_errmsg(db);
        return false;
    }
    // A schedule from before the time of scheduling was kept gets its column
    // (old rows say 0: not known); a save that cannot take it works without.
    auto hasScheduledAt = [db] {
        // Preparing the query is the whole test: it fails when the column does not exist, and
        // nothing is stepped. It runs again after ALTER TABLE, so the flag reflects the table and
        // not the outcome of that call.
        return static_cast<bool>(Stmt(db, "SELECT scheduled_at_ms FROM notifications LIMIT 0"));
    };
    if (!hasScheduledAt())
        sqlite3_exec(db, "ALTER TABLE notifications ADD COLUMN scheduled_at_ms INTEGER NOT NULL DEFAULT 0", nullptr,
                     nullptr, nullptr);
    hasScheduledAt_ = hasScheduledAt();
    return true;
}

// Works on undelivered rows alone, and the typeof and range conditions keep damaged values out of
// the arithmetic. With now at 0 and a repeat of 1000, a fire time of 3500 goes back by 3499 / 1000
// = 3 intervals to 500, and one of 3000 by 2 intervals to 1000, so the result stays after now.
int LocalNotifications::recomputeAfterClockJump(int64_t now) {
    sqlite3* db = db_.get();
    int changed = 0;
    // A repeating one is due at most one interval from now: one further out was
    // moved on while the clock ran ahead. It goes back by whole intervals to the
    // first of its times after now (a Friday evening stays a Friday evening).
    Stmt repeating(db,
                   "UPDATE notifications SET fire_at_ms = fire_at_ms - ((fire_at_ms - ?1 - 1) / repeat_ms) * repeat_ms "
                   "WHERE delivered = 0 AND typeof(fire_at_ms) = 'integer' AND typeof(repeat_ms) = 'integer' "
                   "AND repeat_ms >= ?2 AND repeat_ms <= ?3 AND fire_at_ms <= ?3 AND fire_at_ms > ?1 + repeat_ms");
    if (repeating) {
        repeating.integer(1, now);
        repeating.integer(2, kShortestRepeatMs);
        repeating.integer(3, kLatestMs);
        if (repeating.run()) changed += sqlite3_changes(db);
    }
    // A one-time one scheduled at a time the clock has not reached again waits
    // its delay from now instead of from that time.
    if (hasScheduledAt_) {
        // The delay is kept: scheduled at 1000000 for 1600000, with the clock now at 400000, the
        // row moves to 400000 + 600000 = 1000000. Storing now as the new scheduling time stops the
        // next pass from moving it again. The minute of slack in ?2 lets small clock corrections
        // pass.
        Stmt once(db,
                  "UPDATE notifications SET fire_at_ms = ?1 + (fire_at_ms - scheduled_at_ms), scheduled_at_ms = ?1 "
                  "WHERE delivered = 0 AND repeat_ms = 0 AND typeof(fire_at_ms) = 'integer' "
                  "AND typeof(scheduled_at_ms) = 'integer' AND scheduled_at_ms > ?1 + ?2 "
                  "AND fire_at_ms >= scheduled_at_ms AND fire_at_ms <= ?3");
        if (once) {
            once.integer(1, now);
            once.integer(2, kRecheckMs);
            once.integer(3, kLatestMs);
            if (once.run()) changed += sqlite3_changes(db);
        }
    }
    if (changed > 0)
        engine::Log::line("notifications: the clock is behind the schedule; " + std::to_string(changed) +
                          (changed == 1 ? " reminder" : " reminders") + " recomputed from now");
    return changed;
}

// Registering a known id again overwrites its settings in the same row, so repeated calls add no
// duplicates. A failure is logged and not reported to the caller.
void LocalNotifications::registerChannel(const engine::NotificationChannel& channel) {
    Stmt upsert(db_.get(),
                "INSERT INTO notification_channels(id, name, description, importance, show_badge, lights, "
                "vibration, bypass_dnd, lock_screen_visibility) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
                "ON CONFLICT(id) DO UPDATE SET name = excluded.name, description = excluded.description, "
                "importance = excluded.importance, show_badge = excluded.show_badge, "
                "lights = excluded.lights, vibration = excluded.vibration, "
                "bypass_dnd = excluded.bypass_dnd, "
                "lock_screen_visibility = excluded.lock_screen_visibility");
    if (upsert) {
        upsert.text(1, channel.id);
        upsert.text(2, channel.name);
        upsert.text(3, channel.description);
        upsert.integer(4, static_cast<int>(channel.importance));
        upsert.integer(5, channel.canShowBadge);
        upsert.integer(6, channel.enableLights);
        upsert.integer(7, channel.enableVibration);
        upsert.integer(8, channel.canBypassDnd);
        upsert.integer(9, static_cast<int>(channel.lockScreenVisibility));
    }
    if (!upsert || !upsert.run()) {
        engine::Log::line("notifications: cannot register channel \"" + oneLine(channel.id) +
                          "\": " + oneLine(sqlite3_errmsg(db_.get())));
    }
}

// Returns the new row's id, or -1 after logging why nothing was scheduled. A fire time already in
// the past is accepted and falls due at the next poll().
int32_t LocalNotifications::sendNotification(const engine::Notification& n, const std::string& channelId) {
    auto refuse = [&](const std::string& why) {
        engine::Log::line("notifications: not scheduling \"" + oneLine(n.title) + "\": " + why);
        return -1;
    };
    if (n.fireTimeUtcMs < 0 || n.fireTimeUtcMs > kLatestMs) return refuse("fire time out of range");
    if (n.repeatIntervalMs < 0 || (n.repeatIntervalMs > 0 && n.repeatIntervalMs < kShortestRepeatMs))
        return refuse("repeat interval out of range");
    {
        // The block ends the lookup, and with it its read lock, before the insert runs.
        Stmt known(db_.get(), "SELECT 1 FROM notification_channels WHERE id = ?1");
        if (!known) return refuse(oneLine(sqlite3_errmsg(db_.get())));
        known.text(1, channelId);
        if (sqlite3_step(known.get()) != SQLITE_ROW) return refuse("no channel \"" + oneLine(channelId) + "\"");
    }
    // One statement, committed and synced before we return: a kill right after
    // scheduling loses nothing.
    Stmt insert(db_.get(),
                hasScheduledAt_
                    ? "INSERT INTO notifications(channel_id, title, text, large_icon, fire_at_ms, repeat_ms, "
                      "delivered, scheduled_at_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0, ?7)"
                    : "INSERT INTO notifications(channel_id, title, text, large_icon, fire_at_ms, repeat_ms, "
                      "delivered) VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0)");
    if (!insert) return refuse(oneLine(sqlite3_errmsg(db_.get())));
    insert.text(1, channelId);
    insert.text(2, n.title);
    insert.text(3, n.text);
    insert.text(4, n.largeIcon);
    insert.integer(5, n.fireTimeUtcMs);
    insert.integer(6, n.repeatIntervalMs);
    if (hasScheduledAt_) insert.integer(7, clock_.nowUtcMs());
    if (!insert.run()) return refuse(oneLine(sqlite3_errmsg(db_.get())));
    int64_t id = sqlite3_last_insert_rowid(db_.get());
    // An earlier reminder pulls the next check forward, so poll() does not sleep past it. A later
    // one needs nothing, as the check already planned will find it.
    if (n.fireTimeUtcMs < nextCheckMs_) nextCheckMs_ = n.fireTimeUtcMs;
    return id > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(id);
}

// Deletes delivered rows as well as waiting ones; the channels stay registered. The next check is
// then worked out anew, whether or not the delete worked.
void LocalNotifications::cancelAllNotifications() {
    if (sqlite3_exec(db_.get(), "DELETE FROM notifications", nullptr, nullptr, nullptr) != SQLITE_OK) {
        engine::Log::line("notifications: cannot cancel: " + oneLine(sqlite3_errmsg(db_.get())));
    }
    refreshNextCheck();
}

// Checks the stored type of each column as well as its range, because SQLite lets a column hold a
// value of another type than declared. out is filled in after the last check, so on false it is
// unchanged.
bool LocalNotifications::readRow(sqlite3_stmt* stmt, ScheduledNotification& out) {
    const int64_t id = sqlite3_column_int64(stmt, 0);
    auto damaged = [&](const char* field) {
        // insert() reports true just for an id not seen before, so a damaged row is logged once
        // per run although it is read again at each refresh.
        if (loggedDamaged_.insert(id).second) {
            engine::Log::line("notifications: skipping damaged schedule entry " + std::to_string(id) + " (" + field +
                              ")");
        }
        return false;
    };
    auto isText = [&](int column) { return sqlite3_column_type(stmt, column) == SQLITE_TEXT; };
    auto isInteger = [&](int column) { return sqlite3_column_type(stmt, column) == SQLITE_INTEGER; };
    if (!isInteger(0) || id < 1 || id > std::numeric_limits<int32_t>::max()) return damaged("id");
    if (!isText(1) || sqlite3_column_bytes(stmt, 1) == 0) return damaged("channel_id");
    if (!isText(2)) return damaged("title");
    if (!isText(3)) return damaged("text");
    if (!isText(4)) return damaged("large_icon");
    const int64_t fire = sqlite3_column_int64(stmt, 5);
    if (!isInteger(5) || fire < 0 || fire > kLatestMs) return damaged("fire_at_ms");
    const int64_t repeat = sqlite3_column_int64(stmt, 6);
    if (!isInteger(6) || repeat < 0 || (repeat > 0 && repeat < kShortestRepeatMs) || repeat > kLatestMs)
        return damaged("repeat_ms");
    const int64_t delivered = sqlite3_column_int64(stmt, 7);
    if (!isInteger(7) || (delivered != 0 && delivered != 1)) return damaged("delivered");
    out.id = static_cast<int32_t>(id);
    out.channelId = columnText(stmt, 1);
    out.notification.title = columnText(stmt, 2);
    out.notification.text = columnText(stmt, 3);
    out.notification.largeIcon = columnText(stmt, 4);
    out.notification.fireTimeUtcMs = fire;
    out.notification.repeatIntervalMs = repeat;
    out.delivered = delivered == 1;
    return true;
}

// Includes delivered one-time reminders. Ties in fire time are ordered by id; a failed query gives
// an empty list.
std::vector<ScheduledNotification> LocalNotifications::schedule() {
    std::vector<ScheduledNotification> out;
    Stmt select(db_.get(), (std::string(kSelectRows) + "ORDER BY fire_at_ms, id").c_str());
    if (!select) return out;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        ScheduledNotification row;
        if (readRow(select.get(), row)) out.push_back(std::move(row));
    }
    return out;
}

std::vector<engine::NotificationChannel> LocalNotifications::channels() {
    std::vector<engine::NotificationChannel> out;
    Stmt select(db_.get(),
                "SELECT id, name, description, importance, show_badge, lights, vibration, bypass_dnd, "
                "lock_screen_visibility FROM notification_channels ORDER BY id");
    if (!select) return out;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        sqlite3_stmt* s = select.get();
        engine::NotificationChannel c;
        c.id = columnText(s, 0);
        c.name = columnText(s, 1);
        c.description = columnText(s, 2);
        int importance = sqlite3_column_int(s, 3);
        // Casting an unlisted number would give an enum value that no code expects, so
        // out-of-range values become Default here and Private below.
        c.importance = importance >= 0 && importance <= 4 ? static_cast<engine::NotificationImportance>(importance)
                                                          : engine::NotificationImportance::Default;
        c.canShowBadge = sqlite3_column_int(s, 4) != 0;
        c.enableLights = sqlite3_column_int(s, 5) != 0;
        c.enableVibration = sqlite3_column_int(s, 6) != 0;
        c.canBypassDnd = sqlite3_column_int(s, 7) != 0;
        int visibility = sqlite3_column_int(s, 8);
        c.lockScreenVisibility = visibility >= -1 && visibility <= 1
                                     ? static_cast<engine::LockScreenVisibility>(visibility)
                                     : engine::LockScreenVisibility::Private;
        out.push_back(std::move(c));
    }
    return out;
}

// An empty result means the notification goes out without an icon. The error_code forms are used
// so that a file system error does not throw in the middle of a delivery.
std::string LocalNotifications::iconPath(const std::string& name) const {
    if (!safeIconName(name) || settings_.iconDir.empty()) return {};
    std::string path = settings_.iconDir + "/" + name + ".png";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    return std::filesystem::absolute(path, ec).string();
}

// Takes the write lock, corrects the schedule, collects the due rows, then shows and records them
// one by one. Each way out sets nextCheckMs_, so a failure is retried after a minute and not on
// every frame.
int LocalNotifications::deliverDue() {
    sqlite3* db = db_.get();
    const int64_t now = clock_.nowUtcMs();
    // The delivery timer may run while the game does: whoever holds the write
    // lock shows a notification and moves it on before the other one looks.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        engine::Log::line("notifications: cannot read the schedule now: " + oneLine(sqlite3_errmsg(db)));
        nextCheckMs_ = now + kRetryMs;
        return 0;
    }
    // Has to come before the query: a one-time row scheduled with no delay becomes due at now and
    // is picked up in this same pass.
    recomputeAfterClockJump(now);
    std::vector<ScheduledNotification> due;
    {
        // The rows are copied out and the query finalized before any is updated, so the updates do
        // not change a result that is still being read.
        Stmt select(
            db,
            (std::string(kSelectRows) + "WHERE delivered = 0 AND fire_at_ms <= ?1 ORDER BY fire_at_ms, id").c_str());
        if (select) {
            select.integer(1, now);
            while (sqlite3_step(select.get()) == SQLITE_ROW) {
                ScheduledNotification row;
                if (readRow(select.get(), row)) due.push_back(std::move(row));
            }
        }
    }
    // Read once for the whole batch, and not at all when nothing is due. A row whose channel is
    // not found keeps the default importance.
    std::vector<engine::NotificationChannel> known =
        due.empty() ? std::vector<engine::NotificationChannel>{} : channels();
    int shown = 0;
    std::string failure;
    for (const ScheduledNotification& row : due) {
        DesktopNotification d;
        d.appName = settings_.appName;
        d.title = row.notification.title;
        d.text = row.notification.text;
        d.iconPath = iconPath(row.notification.largeIcon);
        for (const auto& c : known) {
            if (c.id == row.channelId) d.importance = c.importance;
        }
        failure = notifier_.show(d);
        // Stops at the first refusal but still reaches the COMMIT, so the notifications shown
        // before it stay recorded. This row and the later ones keep their fire times.
        if (!failure.empty()) break;
        ++shown;
        // A repeating row gets a new fire time and stays undelivered; a one-time row keeps its
        // fire time and is marked. nextFireTime() is given the time taken at the start, so the
        // whole batch is measured against the same moment.
        Stmt update(db, row.notification.repeatIntervalMs > 0 ? "UPDATE notifications SET fire_at_ms = ?2 WHERE id = ?1"
                                                              : "UPDATE notifications SET delivered = 1 WHERE id = ?1");
        if (update) {
            update.integer(1, row.id);
            update.integer(2, nextFireTime(row.notification.fireTimeUtcMs, row.notification.repeatIntervalMs, now));
        }
        if (!update || !update.run()) {
            // Retried later rather than shown again every frame.
            failure = "cannot record the delivery of \"" + row.notification.title + "\": " + sqlite3_errmsg(db);
            break;
        }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        failure = std::string("cannot record the delivery: ") + sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (!failure.empty()) {
        // Said once: a desktop without notifications would otherwise fill the log.
        if (failure != lastFailure_) {
            size_t waiting = due.size() - static_cast<size_t>(shown);
            engine::Log::line("notifications: nothing shown: " + oneLine(failure) + "; " + std::to_string(waiting) +
                              (waiting == 1 ? " notification stays" : " notifications stay") + " scheduled");
        }
        lastFailure_ = failure;
        nextCheckMs_ = now + kRetryMs;
        return shown;
    }
    // Forgetting the last failure after a good pass means the same problem is logged again if it
    // returns.
    lastFailure_.clear();
    refreshNextCheck();
    return shown;
}

// Sets the next check to the earliest fire time among the readable undelivered rows, or to a
// minute from now if that is sooner. An overdue row leaves it in the past, which makes the next
// poll() deliver at once.
void LocalNotifications::refreshNextCheck() {
    const int64_t now = clock_.nowUtcMs();
    nextCheckMs_ = now + kRecheckMs;
    // Through readRow, so that a damaged row never looks due.
    Stmt select(db_.get(), (std::string(kSelectRows) + "WHERE delivered = 0").c_str());
    if (!select) return;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        ScheduledNotification row;
        if (readRow(select.get(), row) && row.notification.fireTimeUtcMs < nextCheckMs_)
            nextCheckMs_ = row.notification.fireTimeUtcMs;
    }
}

int64_t LocalNotifications::msUntilNextCheck() const {
    // An overdue check gives 0. After the clock goes back the difference can be hours, and the
    // upper limit keeps a caller from waiting longer than a minute.
    return std::clamp<int64_t>(nextCheckMs_ - clock_.nowUtcMs(), 0, kRecheckMs);
}

void LocalNotifications::poll() {
    // A next check further away than any wait it is set to means the clock went back: look now.
    const int64_t now = clock_.nowUtcMs();
    // If the clock is set back an hour, the check lies about 3600000 ms ahead, more than the 60000
    // allowed, and deliverDue() runs so that it can correct the schedule. Without the second
    // condition poll() would stay idle for that hour.
    if (now < nextCheckMs_ && nextCheckMs_ - now <= std::max(kRecheckMs, kRetryMs)) return;
    deliverDue();
}

std::string LocalNotifications::describe() {
    std::vector<ScheduledNotification> rows = schedule();
    if (rows.empty()) return "No notifications are scheduled.\n";
    const int64_t now = clock_.nowUtcMs();
    std::string out;
    for (const ScheduledNotification& row : rows) {
        const engine::Notification& n = row.notification;
        std::string when;
        if (row.delivered) {
            when = "shown (was due " + localTimeText(clock_, n.fireTimeUtcMs) + ")";
        } else {
            // Undelivered rows may be overdue, for instance after a refused delivery, and are then
            // listed as "due since" and not as "next".
            when = (n.fireTimeUtcMs <= now ? "due since " : "next ") + localTimeText(clock_, n.fireTimeUtcMs);
        }
        // Channel, title and text pass through oneLine() so that a line break inside them cannot
        // split an entry.
        out += "[" + oneLine(row.channelId) + "] \"" + oneLine(n.title) + "\": \"" + oneLine(n.text) + "\"; " + when +
               "; " + repeatText(n.repeatIntervalMs) + "\n";
    }
    return out;
}

} // namespace platform
