// The reminder scheduler, played through the real first scene: pauses as the
// window sends them, a recording notification service and a pinned clock.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Services.h"
#include "loaders/NotificationContent.h"
#include "notifications/MyNotificationScript.h"
#include "platform/services/LocalNotifications.h"
#include "scenes/BuildList.h"
#include "scenes/ConsentScene.h"
#include "scenes/MainMenuScene.h"
#include "state/SaveKeys.h"
#include "tests/support/Harness.h"
#include "tests/support/ShippedData.h"

using engine::kMsPerDay;
using engine::kMsPerHour;
using engine::kMsPerMinute;
using testing_support::Harness;

namespace {

namespace fs = std::filesystem;

// The bytes are written as escapes, so comparisons with these constants don't depend on the
// encoding in which the compiler reads this source.
const std::string kHeart = "\xF0\x9F\x98\x8D";
const std::string kGiftBox = "\xF0\x9F\x8E\x81";
const std::string kMedal = "\xF0\x9F\x8F\x86";

// Pairs a notification with the channel it was sent on, because the service receives the two as
// separate arguments.
struct Sent {
    std::string channelId;
    engine::Notification notification;
};

// Stands in for the platform service by appending each call to a vector, so tests can check order
// as well as content. Nothing is delivered, and a cancel just bumps a counter: `sent` keeps its
// entries afterwards.
struct RecordingNotifications : engine::NotificationService {
    std::vector<engine::NotificationChannel> channels;
    std::vector<Sent> sent;
    int cancels = 0;
    void registerChannel(const engine::NotificationChannel& c) override { channels.push_back(c); }
    int32_t sendNotification(const engine::Notification& n, const std::string& channelId) override {
        sent.push_back({channelId, n});
        // The returned id is the new length of `sent`, so ids start at 1 and the notification with
        // id n sits at index n - 1.
        return static_cast<int32_t>(sent.size());
    }
    void cancelAllNotifications() override { ++cancels; }
    // Returns the first match in sending order, or null when nothing went out on that channel. The
    // pointer refers into `sent`, so a further send or a clear can invalidate it; look it up again
    // after each pause.
    const Sent* on(const std::string& channelId) const {
        for (const Sent& s : sent)
            if (s.channelId == channelId) return &s;
        return nullptr;
    }
};

struct FakeDevice : engine::DeviceInfo {
    int memoryMB() const override { return 4096; }
    std::string osText() const override { return "Test OS"; }
    bool networkReachable() const override { return true; }
    std::string appIdentifier() const override { return "com.pictolink.game"; }
    std::string productName() const override { return "Pictolink"; }
};

// Turns civil fields into milliseconds with no zone applied. The tests use the result as a UTC
// instant, so wallMs(2026, 12, 23, 10) means 10:00 UTC whatever the machine's zone is.
int64_t wallMs(int y, int m, int d, int hh = 0, int mm = 0) { return engine::localMsOf({y, m, d}, hh, mm); }

engine::InputEvent appEvent(engine::InputEvent::Type type) {
    engine::InputEvent e;
    e.type = type;
    return e;
}

// Each test starts in the consent scene, where the scheduler object is found, with the three fakes
// installed as global services. A test changes the script's public fields first and then pauses,
// since the pause is what reads them.
class ReminderTest : public ::testing::Test {
protected:
    Harness h;
    RecordingNotifications service;
    FakeDevice device;
    // Wednesday 2026-12-23 10:00 UTC, in a zone one hour east of UTC.
    engine::PinnedClock clock{wallMs(2026, 12, 23, 10), 3600};

    void SetUp() override {
        std::string error;
        scenes::registerScenes(h.engine(), testing_support::shippedData());
        // The fakes go in before the scene loads, so anything that looks up a service during
        // loading already gets them.
        install();
        h.load(scenes::kConsentSceneName);
        // A fatal failure in SetUp keeps the test body from running, so the bodies can dereference
        // script() without a check of their own.
        ASSERT_NE(script(), nullptr);
    }
    void install() {
        // Services takes addresses of fixture members. As SetUp runs for each test, a test that
        // swaps one of these pointers does not affect the next fixture, which installs its own.
        engine::Services::notifications = &service;
        engine::Services::clock = &clock;
        engine::Services::device = &device;
    }
    // Looks the object up by name on each call instead of caching it, and gives null if either the
    // object or its component is absent.
    MyNotificationScript* script() const {
        engine::GameObject* o = h.find("MyNotificationScript");
        return o ? o->getComponent<MyNotificationScript>() : nullptr;
    }
    // Into the background and back, as the window reports it.
    void pauseAndResume() {
        // Each event gets its own step, and the resume leaves the app in the foreground, so a
        // second call is a fresh pause.
        h.step({appEvent(engine::InputEvent::Type::Paused)});
        h.step({appEvent(engine::InputEvent::Type::Resumed)});
    }
};

TEST_F(ReminderTest, TheFirstPauseSchedulesTheShippedRemindersAndBothWeekendOnesOnce) {
    MyNotificationScript* s = script();
    EXPECT_EQ(s->GameName, "Pictolink");
    ASSERT_EQ(s->SmiliesStr.size(), 13u);
    // The pinned clock moves only through advance(), so the steps below cost no time and fire
    // times can be compared exactly.
    const int64_t now = clock.nowUtcMs();
    pauseAndResume();

    // Three custom entries plus Friday and Saturday. The count depends on the length of
    // s->notification: a fourth entry would make six. It is fatal because the loop below indexes
    // the first three sends.
    ASSERT_EQ(service.sent.size(), 5u);
    // Hours and channel go together: the channel id is the delay written out as text. The rows
    // also fix the order, custom reminders first and in list order.
    const struct {
        const char* channel;
        double hours;
        std::string emoji;
    } custom[] = {{"24", 24, kHeart}, {"72", 72, kGiftBox}, {"168", 168, kMedal}};
    for (size_t i = 0; i < 3; ++i) {
        const Sent& sent = service.sent[i];
        EXPECT_EQ(sent.channelId, custom[i].channel);
        EXPECT_EQ(sent.notification.title, s->notification[i].titleTxt);
        EXPECT_EQ(sent.notification.text, s->notification[i].notificationTxt + custom[i].emoji);
        // The delays here are whole hours, so the cast loses nothing: 24 gives now + 86,400,000
        // ms. Fractional delays are covered by the test with 1.5 hours.
        EXPECT_EQ(sent.notification.fireTimeUtcMs, now + static_cast<int64_t>(custom[i].hours) * kMsPerHour);
        EXPECT_EQ(sent.notification.repeatIntervalMs, 0) << "custom reminders never repeat";
        EXPECT_EQ(sent.notification.largeIcon, "icon_0");
    }
    // These are found by channel, so their order relative to each other is left open.
    for (const char* day : {"Friday", "Saturday"}) {
        const Sent* weekly = service.on(day);
        ASSERT_NE(weekly, nullptr) << day;
        EXPECT_EQ(weekly->notification.title, "Pictolink");
        EXPECT_EQ(weekly->notification.text, s->repeatNotificationTxt);
        EXPECT_EQ(weekly->notification.repeatIntervalMs, 7 * kMsPerDay);
    }
    // The saved flag is what makes later pauses silent; the test with the time zones sets it back
    // to 0 to schedule again.
    EXPECT_EQ(h.store().getInt(SaveKeys::IsFirstTime1), 1);

    // Every channel just before its send, with the same properties.
    ASSERT_EQ(service.channels.size(), 5u);
    for (const auto& c : service.channels) {
        EXPECT_EQ(c.name, "Default Channel");
        EXPECT_EQ(c.description, "Generic notifications");
        EXPECT_EQ(c.importance, engine::NotificationImportance::High);
        EXPECT_FALSE(c.canShowBadge || c.enableLights || c.enableVibration || c.canBypassDnd);
        EXPECT_EQ(c.lockScreenVisibility, engine::LockScreenVisibility::Private);
    }

    pauseAndResume();
    // Losing focus and pausing arrive in one step here, a different shape of going into the
    // background from the pauses above, and the total must still stay at five.
    h.step({appEvent(engine::InputEvent::Type::FocusLost), appEvent(engine::InputEvent::Type::Paused)});
    EXPECT_EQ(service.sent.size(), 5u) << "only the first pause of the installation schedules";
}

TEST_F(ReminderTest, WithCustomRemindersOffNoPauseSendsOrWritesAnything) {
    // This switch gates the weekend reminders too, not just the custom ones: the pause does
    // nothing at all.
    script()->triggerCustomNotification = false;
    pauseAndResume();
    pauseAndResume();
    EXPECT_TRUE(service.sent.empty());
    EXPECT_TRUE(service.channels.empty());
    // The flag must stay unwritten, otherwise pauses with the switch off would use up the one
    // chance to schedule.
    EXPECT_FALSE(h.store().hasKey(SaveKeys::IsFirstTime1));
}

TEST_F(ReminderTest, TextAndEmojiMeetWithNoSpaceAndChannelsComeFromTheDelay) {
    MyNotificationScript* s = script();
    // Replacing the whole list before the pause is enough, since entries are read when the pause
    // comes. Two entries share a delay of 24 and one is fractional, which exercises the channel
    // ids below. Four custom and two weekend reminders make six.
    s->notification = {{Simlies::Heart, 2, "A", "T"},
                       {Simlies::smilie, 24, "B", "U"},
                       {Simlies::GiftBox, 24, "C", "V"},
                       {Simlies::Bee, 1.5, "D", "W"}};
    pauseAndResume();
    ASSERT_EQ(service.sent.size(), 6u);
    EXPECT_EQ(service.sent[0].notification.text, "T" + kHeart);
    EXPECT_EQ(service.sent[2].notification.text, "V" + kGiftBox);
    std::vector<std::string> channels;
    for (size_t i = 0; i < 4; ++i) channels.push_back(service.sent[i].channelId);
    // Whole delays have no decimal part ("2", not "2.0"), a fraction is kept ("1.5"), and equal
    // delays yield the same id.
    EXPECT_EQ(channels, (std::vector<std::string>{"2", "24", "24", "1.5"}));
    // The set collapses repeats, so this checks which channel ids exist and not how often "24" was
    // registered.
    std::set<std::string> registered;
    for (const auto& c : service.channels) registered.insert(c.id);
    EXPECT_EQ(registered, (std::set<std::string>{"2", "24", "1.5", "Friday", "Saturday"}));
    // 1.5 hours is 90 minutes, or 5,400,000 ms; rounding the delay to whole hours would fail here.
    EXPECT_EQ(service.sent[3].notification.fireTimeUtcMs, clock.nowUtcMs() + 90 * kMsPerMinute);
}

TEST_F(ReminderTest, EveryEmojiIsOneCodePointWithNoVariationSelector) {
    const uint32_t expected[] = {0x1F600, 0x1F62E, 0x1F44D, 0x1F3CE, 0x1F916, 0x1F3C6, 0x1F40D,
                                 0x1F41D, 0x1F3CD, 0x1F52B, 0x1F6E9, 0x1F60D, 0x1F381};
    const auto& table = MyNotificationScript::emojiTable();
    // Must be fatal: `expected` is indexed with the table's own index below. Order counts as well
    // as content, because entries are compared position by position.
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string& e = table[i];
        // Four bytes is one code point of this range in UTF-8. A variation selector would add
        // three more, so the size check alone rules it out.
        ASSERT_EQ(e.size(), 4u) << i;
        // Puts the code point together from 3 + 6 + 6 + 6 payload bits. Masking before the cast
        // also removes the sign extension that a negative char would bring.
        uint32_t cp = (static_cast<uint32_t>(e[0] & 0x07) << 18) | (static_cast<uint32_t>(e[1] & 0x3F) << 12) |
                      (static_cast<uint32_t>(e[2] & 0x3F) << 6) | static_cast<uint32_t>(e[3] & 0x3F);
        EXPECT_EQ(cp, expected[i]) << i;
    }
}

// The weekday is the UTC one, the evening the local one: near midnight the
// two disagree and the weekend reminders land a day early or late, still on
// the channels "Friday" and "Saturday".
TEST_F(ReminderTest, WeekendRemindersTakeTheUtcWeekdayAndTheLocalDate) {
    // In the Tokyo row, UTC says Friday, so Friday is zero days away, but the local date is
    // already the 26th: the reminder lands on the 26th and Saturday's on the 27th. In the New York
    // row the local date is still the 24th, so they land on the 24th and 25th.
    const struct {
        const char* zone; // POSIX TZ: the sign is west of UTC
        int64_t nowUtc;
        engine::CivilDate friday, saturday; // local dates of the 18:00 fire times
        // True when the Friday send already lies behind `nowUtc`. In the second row now is 19:00
        // local and the send is for 18:00, an hour ago; in the New York row it is 21:00 against
        // 18:00, three hours ago. Such a time is sent as it is, not moved on a week.
        bool fridayPast;
    } cases[] = {
        // Wednesday noon in Berlin: the coming Friday and Saturday.
        {"CET-1", wallMs(2026, 12, 23, 11), {2026, 12, 25}, {2026, 12, 26}, false},
        // Friday 19:00 in Berlin, Friday in UTC too: this evening's has passed.
        {"CET-1", wallMs(2026, 12, 25, 18), {2026, 12, 25}, {2026, 12, 26}, true},
        // East: Saturday 02:00 in Tokyo is Friday 17:00 UTC: a day late.
        {"JST-9", wallMs(2026, 12, 25, 17), {2026, 12, 26}, {2026, 12, 27}, false},
        // West: Thursday 21:00 in New York is Friday 02:00 UTC: a day early.
        {"EST5", wallMs(2026, 12, 25, 2), {2026, 12, 24}, {2026, 12, 25}, true},
    };
    const char* old = getenv("TZ");
    // Copied because setenv may invalidate the string getenv returned. After the loop `old` serves
    // only to tell an unset variable from one that was set.
    const std::string saved = old != nullptr ? old : "";
    // The system zone through TZ, with "now" pinned.
    struct PinnedNowSystemZone : engine::SystemClock {
        int64_t now = 0;
        int64_t nowUtcMs() const override { return now; }
    } zoned;
    engine::Services::clock = &zoned;
    for (const auto& c : cases) {
        setenv("TZ", c.zone, 1);
        // Makes the C library take up the new TZ value before any conversion for this case.
        tzset();
        zoned.now = c.nowUtc;
        // Both resets are needed for each case: on() returns the oldest match, so leftovers would
        // hide the new sends, and with the flag still at 1 the pause would schedule nothing.
        service.sent.clear();
        h.store().setInt(SaveKeys::IsFirstTime1, 0);
        pauseAndResume();
        for (const auto& [day, date] : {std::pair{"Friday", c.friday}, std::pair{"Saturday", c.saturday}}) {
            const Sent* weekly = service.on(day);
            ASSERT_NE(weekly, nullptr) << c.zone << " " << day;
            // Converts the fire time back through the same zone, so the expectations can be stated
            // as local dates and 18:00.
            const engine::DateTime local = engine::localDateTime(zoned, weekly->notification.fireTimeUtcMs);
            EXPECT_EQ(local.date, date) << c.zone << " " << day << " " << local.date.day;
            EXPECT_EQ(local.hour, 18) << c.zone << " " << day;
            EXPECT_EQ(local.minute, 0);
        }
        EXPECT_EQ(service.on("Friday")->notification.fireTimeUtcMs < c.nowUtc, c.fridayPast) << c.zone;
    }
    // `zoned` is a local of this test, so the global pointer goes back to the fixture's clock
    // before it is destroyed.
    engine::Services::clock = &clock;
    if (old != nullptr) {
        // An unset TZ and an empty one mean different things to the C library, hence the two
        // branches.
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(ReminderTest, InTestingCustomOnesFireIn15SecondsAndWeeklyOnesIn10) {
    script()->inTesting = true;
    const int64_t now = clock.nowUtcMs();
    pauseAndResume();
    ASSERT_EQ(service.sent.size(), 5u);
    for (const Sent& s : service.sent) {
        const bool weekly = s.channelId == "Friday" || s.channelId == "Saturday";
        // Testing mode replaces the delay altogether: 24, 72 and 168 hours all become 15 seconds.
        // The repeat interval is left alone, so weekend reminders still come back after seven
        // days.
        EXPECT_EQ(s.notification.fireTimeUtcMs, now + (weekly ? 10000 : 15000)) << s.channelId;
        EXPECT_EQ(s.notification.repeatIntervalMs, weekly ? 7 * kMsPerDay : 0) << s.channelId;
    }
}

TEST_F(ReminderTest, TheDailyReminderAndCancelAllAreThereForWhoeverCallsThem) {
    MyNotificationScript* s = script();
    // A direct call, with no pause and no first-time flag involved, sends at once.
    s->TriggerNotficationDaily();
    ASSERT_EQ(service.sent.size(), 1u);
    EXPECT_EQ(service.sent[0].channelId, "channel_id");
    EXPECT_EQ(service.sent[0].notification.title, "Pictolink");
    EXPECT_EQ(service.sent[0].notification.fireTimeUtcMs, clock.nowUtcMs() + 3 * kMsPerHour);
    // The interval is a day and one minute, 86,460,000 ms, so each repeat comes a minute later in
    // the day than the one before.
    EXPECT_EQ(service.sent[0].notification.repeatIntervalMs, 24 * kMsPerHour + kMsPerMinute);
    s->inTesting = true;
    // The delay of 5 gives way to the 15 seconds of testing mode, while the last argument selects
    // the same repeat interval as the daily reminder.
    s->TriggerNotifcation("T", "x", 5, true);
    EXPECT_EQ(service.sent[1].notification.fireTimeUtcMs, clock.nowUtcMs() + 15000);
    EXPECT_EQ(service.sent[1].notification.repeatIntervalMs, 24 * kMsPerHour + kMsPerMinute);
    // The pause sets the flag to 1, so the last check can show that cancelling leaves it set.
    pauseAndResume();
    s->CancelAll();
    EXPECT_EQ(service.cancels, 1);
    EXPECT_EQ(h.store().getInt(SaveKeys::IsFirstTime1), 1) << "cancelling does not schedule again";
}

TEST_F(ReminderTest, TheSchedulerOutlivesSceneLoadsAndIsNeverDoubled) {
    // Kept as a pointer so the test can tell the same object from a new one of the same name after
    // the loads.
    engine::GameObject* first = h.find("MyNotificationScript");
    h.load(scenes::kMainMenuSceneName);
    h.load("Pictolink");
    // Going back to the scene that was loaded first is the case where a second scheduler could
    // appear.
    h.load(scenes::kConsentSceneName);
    EXPECT_EQ(h.find("MyNotificationScript"), first);
    int count = 0;
    // Adds 1 for each root with that name. The lookup above finds a single object, so by itself it
    // could not show a duplicate.
    for (const auto& root : h.engine().persistentScene().roots()) count += root->name == "MyNotificationScript";
    EXPECT_EQ(count, 1);
    // Shows that the surviving object still receives pauses after the scene changes.
    pauseAndResume();
    EXPECT_EQ(service.sent.size(), 5u);
}

// The whole way: the real service keeps the schedule, and the desktop sees
// the weekend reminders 10 s and the custom ones 15 s after the pause.
TEST_F(ReminderTest, InTestingTheDesktopShowsEveryReminderSecondsAfterThePause) {
    // Notes the clock's time with each notification shown, so the checks can measure the delay
    // since the pause. `clock` must be set before the first poll that shows something, because
    // show() dereferences it.
    struct Desktop : platform::DesktopNotifier {
        std::vector<std::pair<int64_t, platform::DesktopNotification>> shown;
        const engine::WallClock* clock = nullptr;
        std::string show(const platform::DesktopNotification& n) override {
            shown.push_back({clock->nowUtcMs(), n});
            return {};
        }
    } desktop;
    desktop.clock = &clock;
    platform::LocalNotifications real(nullptr, desktop, clock,
                                      {"Pictolink", std::string(PICTOLINK_SOURCE_DIR) + "/assets/notifications"});
    // From here the scheduler talks to the real service, so the fixture's recorder stays empty in
    // this test.
    engine::Services::notifications = &real;
    script()->inTesting = true;
    const int64_t paused = clock.nowUtcMs();
    pauseAndResume();
    // The clock advances before each poll, in whole seconds, so the polls fall exactly on 10,000
    // and 15,000 ms. Twenty rounds cover both, with five seconds left to catch anything shown
    // twice.
    for (int second = 0; second < 20; ++second) {
        clock.advance(1000);
        real.poll();
    }
    ASSERT_EQ(desktop.shown.size(), 5u);
    for (const auto& [at, n] : desktop.shown) {
        // The title is the game's name just for weekend reminders; a custom reminder with that
        // title would be taken for a weekly one here.
        const bool weekly = n.title == "Pictolink";
        EXPECT_EQ(at - paused, weekly ? 10000 : 15000) << n.title;
        EXPECT_EQ(n.appName, "Pictolink");
        EXPECT_EQ(fs::path(n.iconPath).filename(), "icon_0.png");
        // Checks the real asset directory: the icon name has to resolve to a file on disk, not
        // merely to a plausible path.
        EXPECT_TRUE(fs::is_regular_file(n.iconPath)) << n.iconPath;
    }
    // Ten seconds comes before fifteen, so the first one shown is a weekend reminder.
    EXPECT_EQ(desktop.shown[0].second.text, script()->repeatNotificationTxt);
    // The weekly ones wait for next week; the custom ones are done.
    int waiting = 0;
    // Counts rows not marked delivered. A repeating row stays open for its next time, so Friday
    // and Saturday remain and the three one-off rows do not count.
    for (const auto& row : real.schedule()) waiting += row.delivered ? 0 : 1;
    EXPECT_EQ(waiting, 2);
}

TEST(ReminderContent, TheShippedFileHasAtLeastThreeRemindersADayToAWeekApart) {
    content::NotificationContent c;
    std::string error;
    ASSERT_TRUE(
        content::loadNotificationContent(std::string(PICTOLINK_SOURCE_DIR) + "/content/notifications.json", c, error))
        << error;
    EXPECT_FALSE(c.inTesting) << "the shipped game must not fire reminders seconds after a pause";
    EXPECT_TRUE(c.triggerCustomNotification);
    ASSERT_GE(c.notification.size(), 3u);
    // A set makes order and extra entries irrelevant in this test. Exact lookup of doubles works
    // because whole hours are represented exactly.
    std::set<double> hours;
    for (const auto& e : c.notification) hours.insert(e.hours);
    for (double want : {24.0, 72.0, 168.0}) EXPECT_TRUE(hours.count(want)) << want;
}

TEST(ReminderContent, BadFilesAreRefusedWithOneLineNamingTheFieldAndEntry) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("pictolink_reminders_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A fragment without braces, so each case can add its own list, leave it out or break it off.
    const std::string good =
        R"("inTesting": false, "triggerCustomNotification": true, "repeatNotificationTxt": "Play!")";
    const std::string entry = R"({"titleTxt": "Hi", "notificationTxt": "Come back", "smily": "Heart", "hours": 24})";
    // An empty `error` marks a file that must load. Entry numbers in messages count from zero, so
    // a bad second entry is notification[1]. The limit is inclusive: 87600 loads and 87600.5 is
    // refused.
    const struct {
        std::string body;
        std::string error; // after "<file>: "
    } cases[] = {
        {"{" + good + R"(, "notification": [)" + entry + "]}", ""},
        {"{" + good + R"(, "notification": []})", ""},
        {"{" + good + "}", "notification: missing"},
        {"[]", "expected an object at the top"},
        {"{" + good + R"(, "notification": [)" + entry + "", "invalid JSON"},
        {R"({"inTesting": "yes", "triggerCustomNotification": true, "repeatNotificationTxt": "x", "notification": []})",
         "inTesting: expected true or false"},
        {R"({"inTesting": false, "triggerCustomNotification": true, "notification": []})",
         "repeatNotificationTxt: missing"},
        {"{" + good + R"(, "notification": [)" + entry +
             R"(, {"titleTxt": "Hi", "notificationTxt": "x", "smily": "Unicorn", "hours": 1}]})",
         "notification[1].smily: expected one of smilie, WOW"},
        {"{" + good + R"(, "notification": [{"titleTxt": "Hi", "notificationTxt": "x", "smily": "Bee", "hours": -2}]})",
         "notification[0].hours: expected 0 to 87600 hours, found -2"},
        // The longest delay is ten years, and not a moment more.
        {"{" + good +
             R"(, "notification": [{"titleTxt": "Hi", "notificationTxt": "x", "smily": "Bee", "hours": 87600}]})",
         ""},
        {"{" + good +
             R"(, "notification": [{"titleTxt": "Hi", "notificationTxt": "x", "smily": "Bee", "hours": 87600.5}]})",
         "notification[0].hours: expected 0 to 87600 hours, found 87600.5"},
        {"{" + good +
             R"(, "notification": [{"titleTxt": "Hi", "notificationTxt": "x", "smily": "Bee", "hours": "24"}]})",
         "notification[0].hours: expected a number of hours"},
        {"{" + good + R"(, "notification": [{"titleTxt": "", "notificationTxt": "x", "smily": "Bee", "hours": 1}]})",
         "notification[0].titleTxt: must not be empty"},
        {"{" + good + R"(, "notification": [{"notificationTxt": "x", "smily": "Bee", "hours": 1}]})",
         "notification[0].titleTxt: missing"},
        {"{" + good +
             R"(, "notification": [{"titleTxt": "a\nb", "notificationTxt": "x", "smily": "Bee", "hours": 1}]})",
         "notification[0].titleTxt: must not hold control characters"},
        {"{" + good + R"(, "notification": [{"titleTxt": "a", "notificationTxt": "x", "smily": "Bee", "hour": 1}]})",
         "notification[0].hour: unknown field"},
        {"{" + good + R"(, "notifications": []})", "notifications: unknown field"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = (dir / ("case" + std::to_string(i) + ".json")).string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the loader opens it.
        std::ofstream(path) << cases[i].body;
        content::NotificationContent out;
        // A marker value: a refused file must leave the caller's struct as it was, even when the
        // fault lies in a late field.
        out.repeatNotificationTxt = "untouched";
        std::string error;
        const bool ok = content::loadNotificationContent(path, out, error);
        if (cases[i].error.empty()) {
            EXPECT_TRUE(ok) << i << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << i;
        // Finding the text at position 0 makes this a prefix match, so a case can give just the
        // start of a message, such as "invalid JSON" or the first names of the emoji list.
        EXPECT_EQ(error.rfind(path + ": " + cases[i].error, 0), 0u) << i << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << i;
        EXPECT_EQ(out.repeatNotificationTxt, "untouched") << i;
    }
    fs::remove_all(dir);
}

} // namespace
