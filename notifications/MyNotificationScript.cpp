/*
 * Turns reminder settings into notifications with a channel, a fire time in UTC milliseconds and a
 * repeat interval. awake fills the emoji table and the product name, which the scheduling on pause
 * reads, so it has to run first. firstPauseScheduling uses a stored flag to run its batch once and
 * goes through the Trigger methods; these work out the times, and send registers the channel
 * before it hands the notification over.
 */
#include "notifications/MyNotificationScript.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "state/SaveKeys.h"

using engine::kMsPerDay;
using engine::kMsPerHour;
using engine::kMsPerMinute;
using engine::kMsPerSecond;

namespace {

// 24 hours and one minute, or 86,460,000 ms, so each repeat is due a minute later in the day than
// the one before.
constexpr int64_t kDailyRepeatMs = 24 * kMsPerHour + kMsPerMinute;
constexpr int64_t kWeeklyRepeatMs = 7 * kMsPerDay;
constexpr int64_t kTestingCustomMs = 15 * kMsPerSecond;
constexpr int64_t kTestingRepeatingMs = 10 * kMsPerSecond;
constexpr const char* kLargeIcon = "icon_0";

engine::NotificationChannel channelWithId(const std::string& id) {
    engine::NotificationChannel channel;
    channel.id = id;
    channel.name = "Default Channel";
    channel.description = "Generic notifications";
    channel.importance = engine::NotificationImportance::High;
    channel.canShowBadge = false;
    channel.enableLights = false;
    channel.enableVibration = false;
    channel.canBypassDnd = false;
    channel.lockScreenVisibility = engine::LockScreenVisibility::Private;
    return channel;
}

} // namespace

const std::vector<std::string>& MyNotificationScript::emojiTable() {
    static const std::vector<std::string> table = {
        "\xF0\x9F\x98\x80", // U+1F600 smilie
        "\xF0\x9F\x98\xAE", // U+1F62E WOW
        "\xF0\x9F\x91\x8D", // U+1F44D ThumbsUp
        "\xF0\x9F\x8F\x8E", // U+1F3CE Car
        "\xF0\x9F\xA4\x96", // U+1F916 Robot
        "\xF0\x9F\x8F\x86", // U+1F3C6 Medal
        "\xF0\x9F\x90\x8D", // U+1F40D Snake
        "\xF0\x9F\x90\x9D", // U+1F41D Bee
        "\xF0\x9F\x8F\x8D", // U+1F3CD Bike
        "\xF0\x9F\x94\xAB", // U+1F52B Gun
        "\xF0\x9F\x9B\xA9", // U+1F6E9 AirPlane
        "\xF0\x9F\x98\x8D", // U+1F60D Heart
        "\xF0\x9F\x8E\x81", // U+1F381 GiftBox
    };
    return table;
}

std::string MyNotificationScript::hoursText(double hours) {
    // NaN and the infinities get the same id as a delay of 0, matching TriggerNotifcation, which
    // treats them as no delay.
    if (!std::isfinite(hours)) return "0";
    char text[40];
    // Seventeen significant digits are enough to read any finite double back exactly, so the loop
    // ends on a match. For 24, one digit prints "2e+01", which reads back as 20; two digits print
    // "24" and stop the loop.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, hours);
        if (std::strtod(text, nullptr) == hours) break;
    }
    return text;
}

void MyNotificationScript::awake() {
    SmiliesStr = emojiTable();
    if (engine::Services::device) GameName = engine::Services::device->productName();
    if (engine::Engine* e = engine::Engine::instance()) {
        // Only a root can outlive its scene.
        if (gameObject().parent() == nullptr) e->markPersistent(&gameObject());
    }
}

void MyNotificationScript::onApplicationPause(bool paused) {
    if (paused) firstPauseScheduling();
}

void MyNotificationScript::firstPauseScheduling() {
    engine::KeyValueStore& store = *engine::Services::store;
    // Returns before the flag is written, so a pause with triggerCustomNotification off does not
    // use up the single run. The same switch also holds back the weekend reminders below.
    if (!triggerCustomNotification || store.getInt(SaveKeys::IsFirstTime1) != 0) return;
    store.setInt(SaveKeys::IsFirstTime1, 1);

    for (const NotifParam& entry : notification) {
        const int kind = static_cast<int>(entry.smily);
        // A kind outside the table adds no emoji instead of reading past the end; the same holds
        // for each kind while SmiliesStr is empty.
        const std::string emoji = kind >= 0 && kind < static_cast<int>(SmiliesStr.size()) ? SmiliesStr[kind] : "";
        TriggerNotifcation(entry.titleTxt, entry.notificationTxt + emoji, entry.hours, false);
    }

    // The weekday comes from the UTC date, the evening from the local one.
    const engine::WallClock& clock = *engine::Services::clock;
    const int64_t now = clock.nowUtcMs();
    const engine::CivilDate today = engine::localDateTime(clock, now).date;
    // Seven days in a row hold one Friday and one Saturday, so each weekly series is started once.
    for (int d = 0; d < 7; ++d) {
        const engine::Weekday weekday = engine::utcDateTime(now + d * kMsPerDay).weekday;
        // Still local milliseconds, which TriggerNotficationWeekend converts to UTC. When both
        // dates fall on a Wednesday, d = 2 gives Friday at 18:00 local time.
        const int64_t t = engine::localMsOf(today, 0) + d * kMsPerDay + 18 * kMsPerHour;
        if (weekday == engine::Weekday::Friday) TriggerNotficationWeekend("Friday", t);
        if (weekday == engine::Weekday::Saturday) TriggerNotficationWeekend("Saturday", t);
    }
}

void MyNotificationScript::send(const std::string& channelId, const std::string& title, const std::string& text,
                                int64_t fireUtcMs, int64_t repeatMs) {
    engine::NotificationService* service = engine::Services::notifications;
    if (service == nullptr) return;
    // Registered on each send: two reminders of 24 hours both register channel "24", with
    // identical settings.
    service->registerChannel(channelWithId(channelId));
    engine::Notification n;
    n.title = title;
    n.text = text;
    n.largeIcon = kLargeIcon;
    n.fireTimeUtcMs = fireUtcMs;
    n.repeatIntervalMs = repeatMs;
    service->sendNotification(n, channelId);
}

void MyNotificationScript::TriggerNotifcation(const std::string& title, const std::string& Notiftext, double hours,
                                              bool repeat) {
    const int64_t now = engine::Services::clock->nowUtcMs();
    // Out-of-range delays are refused by the service; keep the arithmetic defined.
    const double h = std::isfinite(hours) ? std::fmax(-1e9, std::fmin(hours, 1e9)) : 0;
    // The limit of 1e9 hours comes to 3.6e15 ms, far inside int64_t. A delay of 1.5 hours adds
    // 5,400,000 ms.
    const int64_t fire = inTesting ? now + kTestingCustomMs : now + std::llround(h * kMsPerHour);
    // The id is made from the delay as given, even when h was clamped or testing put 15 seconds in
    // its place.
    send(hoursText(hours), title, Notiftext, fire, repeat ? kDailyRepeatMs : 0);
}

void MyNotificationScript::TriggerNotficationWeekend(const std::string& day, int64_t dt) {
    const engine::WallClock& clock = *engine::Services::clock;
    // Testing ignores dt, so the Friday and Saturday reminders both come due about 10 seconds
    // after scheduling.
    const int64_t fire = inTesting ? clock.nowUtcMs() + kTestingRepeatingMs : engine::utcOfLocalMs(clock, dt);
    send(day, GameName, repeatNotificationTxt, fire, kWeeklyRepeatMs);
}

void MyNotificationScript::TriggerNotficationDaily() {
    const int64_t now = engine::Services::clock->nowUtcMs();
    const int64_t fire = now + (inTesting ? kTestingRepeatingMs : 3 * kMsPerHour);
    send("channel_id", GameName, repeatNotificationTxt, fire, kDailyRepeatMs);
}

// Leaves the stored first-time flag alone: once the batch has been scheduled, a later pause does
// not schedule it again.
void MyNotificationScript::CancelAll() {
    if (engine::NotificationService* service = engine::Services::notifications) service->cancelAllNotifications();
}
