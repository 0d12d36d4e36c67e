#pragma once
// The reminder notifications the game schedules on its first pause.
#include <string>
#include <vector>

namespace content {

struct ReminderEntry {
    std::string titleTxt;
    std::string notificationTxt; // the emoji follows directly, with no space added
    int smily = 0;               // emoji kind, 0 to 12 (named in the file: "Heart", "GiftBox", ...)
    double hours = 0;            // delay from the first pause
};

struct NotificationContent {
    bool inTesting = false; // every reminder a few seconds after the pause, to try them out
    bool triggerCustomNotification = false;
    std::string repeatNotificationTxt; // text of the weekly reminders
    std::vector<ReminderEntry> notification;
};

// The emoji kinds by name, in value order.
const std::vector<std::string>& emojiKindNames();

// The longest delay a reminder may have: ten years.
inline constexpr double kLongestReminderHours = 87600;

// Loads and checks content/notifications.json: the two flags, the weekly text
// and the list of reminders (which may be empty), each with a title, a text,
// an emoji kind by name and a delay of 0 to 87600 hours. On failure returns
// false, leaves out untouched and sets error to one line naming the file, the
// entry and the field, e.g. "content/notifications.json: notification[1].hours: ...".
bool loadNotificationContent(const std::string& path, NotificationContent& out, std::string& error);

} // namespace content
