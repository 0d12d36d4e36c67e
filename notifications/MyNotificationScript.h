#pragma once
// The reminder notifications: on the first pause of the installation, the
// custom reminders of the scene and the weekly Friday and Saturday evening
// ones are handed to the device's notification service.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Core.h"

// Emoji kinds a custom reminder ends with; values index SmiliesStr.
enum class Simlies : int32_t {
    smilie = 0,
    WOW = 1,
    ThumbsUp = 2,
    Car = 3,
    Robot = 4,
    Medal = 5,
    Snake = 6,
    Bee = 7,
    Bike = 8,
    Gun = 9,
    AirPlane = 10,
    Heart = 11,
    GiftBox = 12,
};
inline constexpr int kSimliesCount = 13;

// One custom reminder, set in the scene.
struct NotifParam {
    Simlies smily = Simlies::smilie;
    double hours = 0; // delay from scheduling, in hours
    std::string titleTxt;
    std::string notificationTxt; // the emoji follows directly
};

class MyNotificationScript : public engine::Behaviour {
public:
    // Set in the scene.
    bool inTesting = false; // fire times a few seconds from now, to try the reminders out
    bool triggerCustomNotification = false;
    std::vector<NotifParam> notification;
    std::string repeatNotificationTxt;

    // Built when the object first runs.
    std::vector<std::string> SmiliesStr;
    std::string GameName;

    void awake() override;
    void onApplicationPause(bool paused) override;

    void TriggerNotifcation(const std::string& title, const std::string& Notiftext, double hours, bool repeat);
    // dt: a local date and time, as milliseconds of the local wall clock since 1970-01-01 00:00.
    void TriggerNotficationWeekend(const std::string& day, int64_t dt);
    void TriggerNotficationDaily();
    void CancelAll();

    // The emoji of each kind, in Simlies order, each one code point in UTF-8.
    static const std::vector<std::string>& emojiTable();
    // Channel id of a custom reminder: its delay as the shortest decimal text
    // that reads back as the same number ("24", "1.5").
    static std::string hoursText(double hours);

private:
    void firstPauseScheduling();
    void send(const std::string& channelId, const std::string& title, const std::string& text, int64_t fireUtcMs,
              int64_t repeatMs);
};
