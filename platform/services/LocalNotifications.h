#pragma once
// The game's local notification service: the schedule lives in the save
// database, and what falls due is shown through the desktop's notifications.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Services.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// One notification as the desktop is asked to show it.
struct DesktopNotification {
    std::string appName;
    std::string title;
    std::string text;
    std::string iconPath; // absolute path of a PNG, or empty for none
    engine::NotificationImportance importance = engine::NotificationImportance::Default;
};

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Shows the notification now. Empty when it was shown, otherwise one line
    // saying why not (no session bus, no notification daemon, a refusal).
    virtual std::string show(const DesktopNotification& notification) = 0;
};

// A notification in the schedule, with its next fire time.
struct ScheduledNotification {
    int32_t id = 0;
    std::string channelId;
    engine::Notification notification;
    bool delivered = false; // one-time notifications stay listed once shown
};

class LocalNotifications : public engine::NotificationService {
public:
    struct Settings {
        std::string appName; // shown by the desktop as the sender
        std::string iconDir; // folder of the notification icons, "<name>.png"
    };

    // db is the save database; the schedule tables are created when missing.
    // Without a usable database the schedule is kept in memory for this run.
    // The notifier and the clock must outlive the service.
    LocalNotifications(std::shared_ptr<sqlite3> db, DesktopNotifier& notifier, const engine::WallClock& clock,
                       Settings settings);
    ~LocalNotifications() override;
    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    void registerChannel(const engine::NotificationChannel& channel) override;
    int32_t sendNotification(const engine::Notification& notification, const std::string& channelId) override;
    void cancelAllNotifications() override;

    // Shows every notification whose fire time has passed, once: a one-time
    // notification is then marked delivered, a repeating one moves to its
    // first fire time after now (missed repeats are not replayed). Stops at
    // the first one the desktop does not show and keeps it due. Returns how
    // many were shown.
    int deliverDue();
    // Called every frame: delivers when the earliest fire time has passed or a
    // retry after a failed delivery is due; otherwise costs one comparison.
    void poll();
    // Milliseconds until poll() next has something to do (0 when it has now).
    int64_t msUntilNextCheck() const;

    // The schedule in fire-time order and the registered channels. Damaged
    // rows are left out (and logged once).
    std::vector<ScheduledNotification> schedule();
    std::vector<engine::NotificationChannel> channels();
    // The schedule as text for people: one line per notification, times in
    // the clock's local zone.
    std::string describe();

private:
    bool open(sqlite3* db);
    // After the clock went back: reminders due implausibly far from now are
    // recomputed from now. Returns how many.
    int recomputeAfterClockJump(int64_t nowMs);
    void refreshNextCheck();
    bool readRow(sqlite3_stmt* stmt, ScheduledNotification& out);
    std::string iconPath(const std::string& name) const;

    std::shared_ptr<sqlite3> db_;
    DesktopNotifier& notifier_;
    const engine::WallClock& clock_;
    Settings settings_;
    int64_t nextCheckMs_ = 0;
    std::string openError_;       // why open() failed, for the log
    bool madeNow_ = false;        // open() made the schedule's tables: it is empty
    bool hasScheduledAt_ = false; // the schedule keeps when each row was scheduled
    std::string lastFailure_;
    std::set<int64_t> loggedDamaged_;
};

// Next fire time of a repeating notification strictly after now; the fire
// time itself when it has not passed yet or the notification does not repeat.
int64_t nextFireTime(int64_t fireTimeMs, int64_t repeatMs, int64_t nowMs);

// "2026-12-25 18:00 (Fri, UTC+01:00)" for an instant, in the clock's zone.
std::string localTimeText(const engine::WallClock& clock, int64_t utcMs);

} // namespace platform
