#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/Clock.h"
#include "engine/Services.h"
#include "platform/services/DbusNotifier.h"
#include "platform/services/LocalNotifications.h"
#include "platform/store/SqliteStore.h"

namespace {

using engine::kMsPerDay;
using engine::kMsPerHour;
using engine::kMsPerMinute;
using platform::DesktopNotification;
using platform::LocalNotifications;

// What the desktop was asked to show; answers with `failure` when set.
struct RecordingDesktop : platform::DesktopNotifier {
    std::vector<DesktopNotification> shown;
    std::string failure;
    int asked = 0;
    std::string show(const DesktopNotification& n) override {
        ++asked;
        if (!failure.empty()) return failure;
        shown.push_back(n);
        return {};
    }
};

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        engine::Log::setEnabled(true);
        engine::Log::setSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() { engine::Log::setSink({}); }
    int count(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};

int64_t utcMs(int y, int m, int d, int hh = 0, int mm = 0) { return engine::localMsOf({y, m, d}, hh, mm); }

engine::NotificationChannel channel(const std::string& id) {
    engine::NotificationChannel c;
    c.id = id;
    c.name = "Default Channel";
    c.description = "Generic notifications";
    c.importance = engine::NotificationImportance::High;
    return c;
}

engine::Notification note(const std::string& title, int64_t fireMs, int64_t repeatMs = 0) {
    engine::Notification n;
    n.title = title;
    n.text = title + " text";
    n.largeIcon = "icon_0";
    n.fireTimeUtcMs = fireMs;
    n.repeatIntervalMs = repeatMs;
    return n;
}

// A save on disk, opened the way the game opens it, with the service on top.
struct GameRun {
    std::unique_ptr<platform::SqliteStore> store;
    std::unique_ptr<LocalNotifications> service;
    std::string storeNote;
    GameRun(const std::string& path, platform::DesktopNotifier& desktop, const engine::WallClock& clock,
            const std::string& iconDir = {}) {
        store = platform::SqliteStore::open(path, &storeNote);
        service = std::make_unique<LocalNotifications>(store->database(), desktop, clock,
                                                       LocalNotifications::Settings{"Pictolink", iconDir});
    }
};

class NotificationServiceTest : public ::testing::Test {
protected:
    storetest::TempDir dir;
    std::string path = dir.file("save.db");
    RecordingDesktop desktop;
    // Thursday 2026-12-24 10:00 UTC, in a zone one hour east of UTC.
    engine::PinnedClock clock{utcMs(2026, 12, 24, 10), 3600};
};

TEST(Calendar, CivilDatesAndWeekdaysRoundTrip) {
    const struct {
        engine::CivilDate date;
        int64_t days;
        engine::Weekday weekday;
    } cases[] = {
        {{1970, 1, 1}, 0, engine::Weekday::Thursday},     {{1969, 12, 31}, -1, engine::Weekday::Wednesday},
        {{2000, 2, 29}, 11016, engine::Weekday::Tuesday}, {{2026, 12, 25}, 20812, engine::Weekday::Friday},
        {{2100, 3, 1}, 47541, engine::Weekday::Monday},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::daysFromCivil(c.date), c.days) << c.date.year << "-" << c.date.month << "-" << c.date.day;
        EXPECT_EQ(engine::civilFromDays(c.days), c.date) << c.days;
        EXPECT_EQ(engine::weekdayOfDays(c.days), c.weekday) << c.days;
    }
    EXPECT_EQ(engine::daysOfMs(-1), -1);
    EXPECT_EQ(engine::utcDateTime(utcMs(2026, 12, 25, 18, 30)).hour, 18);
}

// The system zone through TZ, with a clock change each way: 2026-03-29 02:00
// does not exist in Berlin, 2026-10-25 02:30 happens twice.
TEST(Calendar, LocalWallClockToUtcAcrossClockChanges) {
    const char* old = getenv("TZ");
    std::string saved = old != nullptr ? old : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    engine::SystemClock system;
    const struct {
        int64_t local;
        int64_t utc;
    } cases[] = {
        {utcMs(2026, 1, 10, 18), utcMs(2026, 1, 10, 17)},
        {utcMs(2026, 7, 10, 18), utcMs(2026, 7, 10, 16)},
        {utcMs(2026, 3, 29, 2, 30), utcMs(2026, 3, 29, 1, 30)},   // in the gap: read as 03:30 summer time
        {utcMs(2026, 10, 25, 2, 30), utcMs(2026, 10, 25, 0, 30)}, // twice: the earlier one
    };
    for (const auto& c : cases) EXPECT_EQ(engine::utcOfLocalMs(system, c.local), c.utc) << c.local;
    EXPECT_EQ(system.utcOffsetSeconds(utcMs(2026, 7, 1)), 7200);
    if (old != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(NotificationRepeat, MovesToTheFirstFireTimeAfterNow) {
    const int64_t week = 7 * kMsPerDay;
    EXPECT_EQ(platform::nextFireTime(1000, week, 500), 1000);         // not due yet
    EXPECT_EQ(platform::nextFireTime(1000, week, 1000), 1000 + week); // due exactly now
    EXPECT_EQ(platform::nextFireTime(1000, week, 1000 + 3 * week + 5), 1000 + 4 * week);
    EXPECT_EQ(platform::nextFireTime(1000, 0, 99999), 1000); // one-time
}

TEST_F(NotificationServiceTest, ScheduleSurvivesAReopenAndLeavesTheSaveUsable) {
    {
        GameRun run(path, desktop, clock);
        run.service->registerChannel(channel("24"));
        run.store->setInt("levelNo", 7);
        EXPECT_GT(run.service->sendNotification(note("Come back", clock.nowUtcMs() + 24 * kMsPerHour), "24"), 0);
        // No clean shutdown: the row must already be on disk.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM notifications", -1, &count, nullptr);
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(count, 0), 1);
        sqlite3_finalize(count);
        sqlite3_close(raw);
    }
    GameRun again(path, desktop, clock);
    EXPECT_EQ(again.storeNote, "") << "the schedule tables must not make the save look foreign";
    EXPECT_EQ(again.store->getInt("levelNo"), 7);
    auto rows = again.service->schedule();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].channelId, "24");
    EXPECT_EQ(rows[0].notification.title, "Come back");
    EXPECT_EQ(rows[0].notification.largeIcon, "icon_0");
    EXPECT_EQ(rows[0].notification.fireTimeUtcMs, clock.nowUtcMs() + 24 * kMsPerHour);
    auto channels = again.service->channels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].name, "Default Channel");
    EXPECT_EQ(channels[0].importance, engine::NotificationImportance::High);
}

TEST_F(NotificationServiceTest, ADueNotificationIsShownOnceAcrossTwoStarts) {
    {
        GameRun run(path, desktop, clock);
        run.service->registerChannel(channel("2"));
        run.service->sendNotification(note("Soon", clock.nowUtcMs() + 2 * kMsPerHour), "2");
        EXPECT_EQ(run.service->deliverDue(), 0);
    }
    clock.advance(5 * kMsPerHour); // the game was closed meanwhile
    for (int start = 0; start < 2; ++start) {
        GameRun run(path, desktop, clock);
        run.service->deliverDue();
        clock.advance(kMsPerMinute);
    }
    ASSERT_EQ(desktop.shown.size(), 1u);
    EXPECT_EQ(desktop.shown[0].title, "Soon");
    EXPECT_EQ(desktop.shown[0].text, "Soon text");
    EXPECT_EQ(desktop.shown[0].appName, "Pictolink");
    EXPECT_EQ(desktop.shown[0].importance, engine::NotificationImportance::High);
    GameRun last(path, desktop, clock);
    auto rows = last.service->schedule();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].delivered);
}

TEST_F(NotificationServiceTest, AWeeklyOneMissedForThreeWeeksIsShownOnceAndMovesToTheNextFriday) {
    const int64_t week = 7 * kMsPerDay;
    const int64_t friday18 = engine::utcOfLocalMs(clock, utcMs(2026, 12, 25, 18)); // 17:00 UTC
    {
        GameRun run(path, desktop, clock);
        run.service->registerChannel(channel("Friday"));
        run.service->sendNotification(note("Weekend", friday18, week), "Friday");
    }
    // Three Fridays pass with the game closed; it starts again on a Sunday.
    clock.set(friday18 + 2 * week + 2 * kMsPerDay);
    GameRun run(path, desktop, clock);
    EXPECT_EQ(run.service->deliverDue(), 1);
    EXPECT_EQ(run.service->deliverDue(), 0);
    EXPECT_EQ(desktop.shown.size(), 1u);
    auto rows = run.service->schedule();
    ASSERT_EQ(rows.size(), 1u);
    const int64_t next = rows[0].notification.fireTimeUtcMs;
    EXPECT_EQ(next, friday18 + 3 * week);
    engine::DateTime local = engine::localDateTime(clock, next);
    EXPECT_EQ(local.weekday, engine::Weekday::Friday);
    EXPECT_EQ(local.hour, 18);
    EXPECT_EQ(local.date, (engine::CivilDate{2027, 1, 15}));
    EXPECT_FALSE(rows[0].delivered);
}

// The clock jumps 30 days ahead and back: the weekly reminder shown meanwhile
// is due again on the coming Friday, and a one-time reminder scheduled while
// the clock was ahead waits its own delay from now, both in the running game
// and at the next start.
TEST_F(NotificationServiceTest, AClockThatJumpedAheadAndBackBringsTheScheduleBackToNow) {
    const int64_t week = 7 * kMsPerDay, start = clock.nowUtcMs();
    const int64_t friday18 = engine::utcOfLocalMs(clock, utcMs(2026, 12, 25, 18));
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "at the next start" : "while the game runs");
        storetest::TempDir own;
        clock.set(start);
        auto run = std::make_unique<GameRun>(own.file("save.db"), desktop, clock);
        run->service->registerChannel(channel("Friday"));
        run->service->registerChannel(channel("24"));
        run->service->sendNotification(note("Weekend", friday18, week), "Friday");
        clock.set(start + 30 * kMsPerDay);
        EXPECT_EQ(run->service->deliverDue(), 1);
        run->service->sendNotification(note("Come back", clock.nowUtcMs() + 24 * kMsPerHour), "24");
        clock.set(start + kMsPerHour);
        if (restart) {
            run.reset();
            run = std::make_unique<GameRun>(own.file("save.db"), desktop, clock);
        } else {
            run->service->poll();
        }
        auto rows = run->service->schedule();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].notification.title, "Come back");
        EXPECT_EQ(rows[0].notification.fireTimeUtcMs, start + 25 * kMsPerHour);
        EXPECT_EQ(rows[1].notification.title, "Weekend");
        EXPECT_EQ(rows[1].notification.fireTimeUtcMs, friday18);
        EXPECT_LE(run->service->msUntilNextCheck(), kMsPerMinute);
        // What is due a normal wait ahead stays as it is.
        clock.set(friday18 - kMsPerHour);
        run->service->poll();
        EXPECT_EQ(run->service->schedule()[1].notification.fireTimeUtcMs, friday18);
    }
}

TEST_F(NotificationServiceTest, AFireTimeAlreadyPastFiresAtTheNextCheckOnce) {
    GameRun run(path, desktop, clock);
    run.service->registerChannel(channel("Friday"));
    run.service->sendNotification(note("Late", clock.nowUtcMs() - kMsPerHour, 7 * kMsPerDay), "Friday");
    run.service->poll();
    run.service->poll();
    clock.advance(kMsPerMinute);
    run.service->poll();
    EXPECT_EQ(desktop.shown.size(), 1u);
}

TEST_F(NotificationServiceTest, PollShowsNothingEarlyAndAsksTheDesktopOnlyWhenDue) {
    GameRun run(path, desktop, clock);
    run.service->registerChannel(channel("channel_id"));
    run.service->sendNotification(note("Daily", clock.nowUtcMs() + 10 * 1000, kMsPerDay + kMsPerMinute), "channel_id");
    for (int i = 0; i < 9; ++i) {
        clock.advance(1000);
        run.service->poll();
    }
    EXPECT_EQ(desktop.asked, 0);
    clock.advance(1000);
    run.service->poll();
    EXPECT_EQ(desktop.asked, 1);
    for (int i = 0; i < 100; ++i) run.service->poll();
    EXPECT_EQ(desktop.asked, 1);
}

TEST_F(NotificationServiceTest, CancelAllEmptiesTheScheduleAndKeepsTheChannels) {
    GameRun run(path, desktop, clock);
    run.service->registerChannel(channel("24"));
    run.service->registerChannel(channel("Saturday"));
    run.service->sendNotification(note("A", clock.nowUtcMs() + kMsPerHour), "24");
    run.service->sendNotification(note("B", clock.nowUtcMs() + kMsPerHour, 7 * kMsPerDay), "Saturday");
    run.service->cancelAllNotifications();
    EXPECT_TRUE(run.service->schedule().empty());
    EXPECT_EQ(run.service->channels().size(), 2u);
    clock.advance(kMsPerDay);
    EXPECT_EQ(run.service->deliverDue(), 0);
    EXPECT_EQ(desktop.asked, 0);
    EXPECT_EQ(run.service->describe(), "No notifications are scheduled.\n");
}

TEST_F(NotificationServiceTest, RefusesWhatItCannotKeep) {
    LogCapture log;
    GameRun run(path, desktop, clock);
    run.service->registerChannel(channel("24"));
    EXPECT_EQ(run.service->sendNotification(note("No channel", clock.nowUtcMs()), "25"), -1);
    EXPECT_EQ(run.service->sendNotification(note("Flood", clock.nowUtcMs(), 5), "24"), -1);
    EXPECT_EQ(run.service->sendNotification(note("Never", -1), "24"), -1);
    EXPECT_TRUE(run.service->schedule().empty());
    EXPECT_EQ(log.count("not scheduling"), 3);
}

TEST_F(NotificationServiceTest, TwoProcessesDeliveringTogetherShowEachNotificationOnce) {
    // The game and the delivery timer each open the save.
    GameRun game(path, desktop, clock);
    RecordingDesktop timerDesktop;
    GameRun timer(path, timerDesktop, clock);
    game.service->registerChannel(channel("24"));
    game.service->sendNotification(note("One", clock.nowUtcMs() + kMsPerHour), "24");
    game.service->sendNotification(note("Two", clock.nowUtcMs() + kMsPerHour, kMsPerDay), "24");
    clock.advance(2 * kMsPerHour);
    EXPECT_EQ(timer.service->deliverDue(), 2);
    EXPECT_EQ(game.service->deliverDue(), 0);
    EXPECT_EQ(desktop.shown.size() + timerDesktop.shown.size(), 2u);
}

TEST_F(NotificationServiceTest, ADesktopThatShowsNothingKeepsTheScheduleAndSaysSoOnce) {
    LogCapture log;
    GameRun run(path, desktop, clock);
    run.service->registerChannel(channel("24"));
    run.service->sendNotification(note("Kept", clock.nowUtcMs() + kMsPerHour), "24");
    run.service->sendNotification(note("Kept too", clock.nowUtcMs() + kMsPerHour, kMsPerDay), "24");
    clock.advance(2 * kMsPerHour);
    desktop.failure = "no notification daemon on the session bus";
    for (int i = 0; i < 5; ++i) {
        run.service->poll();
        clock.advance(2 * kMsPerMinute);
    }
    EXPECT_EQ(log.count("nothing shown: no notification daemon on the session bus; 2 notifications stay"), 1)
        << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_LE(desktop.asked, 5) << "a failure waits before asking again";
    // The daemon comes back: each is shown once, the repeating one moved on.
    desktop.failure.clear();
    clock.advance(2 * kMsPerMinute);
    run.service->poll();
    ASSERT_EQ(desktop.shown.size(), 2u);
    auto rows = run.service->schedule();
    ASSERT_EQ(rows.size(), 2u);
}

TEST_F(NotificationServiceTest, NoSessionBusIsALogLineNotAnError) {
    LogCapture log;
    const char* old = getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string saved = old != nullptr ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str(), 1);
    platform::DbusNotifier dbus;
    {
        auto store = platform::SqliteStore::open(path, nullptr);
        LocalNotifications service(store->database(), dbus, clock, {"Pictolink", {}});
        service.registerChannel(channel("24"));
        service.sendNotification(note("Waiting", clock.nowUtcMs()), "24");
        EXPECT_EQ(service.deliverDue(), 0);
        clock.advance(2 * kMsPerMinute);
        EXPECT_EQ(service.deliverDue(), 0);
        ASSERT_EQ(service.schedule().size(), 1u);
        EXPECT_FALSE(service.schedule()[0].delivered);
    }
    EXPECT_EQ(log.count("nothing shown: no session bus"), 1);
    if (old != nullptr) {
        setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

TEST_F(NotificationServiceTest, DamagedRowsAreSkippedWithALogLineAndTheRestKept) {
    LogCapture log;
    {
        GameRun run(path, desktop, clock);
        run.service->registerChannel(channel("24"));
        run.service->sendNotification(note("Good", clock.nowUtcMs() - kMsPerMinute), "24");
    }
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        const char* damage =
            "INSERT INTO notifications(channel_id, title, text, large_icon, fire_at_ms, repeat_ms, delivered) VALUES"
            "('24', 'Bad time', 't', 'icon_0', 'soon', 0, 0),"
            "('24', 'Bad repeat', 't', 'icon_0', 0, -5, 0),"
            "('', 'No channel', 't', 'icon_0', 0, 0, 0),"
            "('24', x'00ff', 't', 'icon_0', 0, 0, 0)";
        ASSERT_EQ(sqlite3_exec(raw, damage, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    GameRun run(path, desktop, clock);
    EXPECT_EQ(run.service->deliverDue(), 1);
    for (int i = 0; i < 10; ++i) run.service->poll(); // damaged rows never look due
    ASSERT_EQ(desktop.shown.size(), 1u);
    EXPECT_EQ(desktop.shown[0].title, "Good");
    EXPECT_EQ(run.service->schedule().size(), 1u);
    EXPECT_EQ(log.count("skipping damaged schedule entry"), 4);
    EXPECT_EQ(log.count("(fire_at_ms)"), 1);
    EXPECT_EQ(log.count("(repeat_ms)"), 1);
    EXPECT_EQ(log.count("(channel_id)"), 1);
    EXPECT_EQ(log.count("(title)"), 1);
}

TEST_F(NotificationServiceTest, ForeignTablesOfTheSameNameFallBackToMemory) {
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        sqlite3_exec(raw,
                     "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                     "CREATE TABLE notifications(what TEXT)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    LogCapture log;
    GameRun run(path, desktop, clock);
    EXPECT_EQ(log.count("this run keeps it in memory"), 1);
    run.service->registerChannel(channel("24"));
    EXPECT_GT(run.service->sendNotification(note("In memory", clock.nowUtcMs()), "24"), 0);
    EXPECT_EQ(run.service->deliverDue(), 1);
}

TEST_F(NotificationServiceTest, ShowsTheShippedIconAndNothingOutsideTheIconFolder) {
    storetest::writeBytes(dir.file("icon_0.png"), "png");
    GameRun run(path, desktop, clock, dir.path().string());
    run.service->registerChannel(channel("24"));
    for (const char* icon : {"icon_0", "../save.db", "missing"}) {
        engine::Notification n = note(icon, clock.nowUtcMs());
        n.largeIcon = icon;
        run.service->sendNotification(n, "24");
    }
    run.service->deliverDue();
    ASSERT_EQ(desktop.shown.size(), 3u);
    EXPECT_EQ(desktop.shown[0].iconPath, dir.file("icon_0.png"));
    EXPECT_EQ(desktop.shown[1].iconPath, "");
    EXPECT_EQ(desktop.shown[2].iconPath, "");
}

TEST_F(NotificationServiceTest, DescribesTheScheduleInLocalTime) {
    GameRun run(path, desktop, clock);
    run.service->registerChannel(channel("Friday"));
    const int64_t friday18 = engine::utcOfLocalMs(clock, utcMs(2026, 12, 25, 18));
    run.service->sendNotification(note("Pictolink", friday18, 7 * kMsPerDay), "Friday");
    EXPECT_EQ(run.service->describe(),
              "[Friday] \"Pictolink\": \"Pictolink text\"; next 2026-12-25 18:00:00 (Fri, UTC+01:00); every 7 days\n");
}

TEST(DbusText, InvalidUtf8IsReplacedAndValidTextKept) {
    EXPECT_EQ(platform::validUtf8("Come back \xF0\x9F\x98\x8D"), "Come back \xF0\x9F\x98\x8D");
    EXPECT_EQ(platform::validUtf8(std::string("a\0b", 3)), "ab");
    EXPECT_EQ(platform::validUtf8("\xFF"
                                  "x"),
              "\xEF\xBF\xBD"
              "x");
    EXPECT_EQ(platform::validUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                 // overlong
    EXPECT_EQ(platform::validUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // surrogate
    EXPECT_EQ(platform::validUtf8("\xF0\x9F"), "\xEF\xBF\xBD\xEF\xBF\xBD");                 // cut short
}

} // namespace
