// The reminder notifications' content file through its loader.
#include "FuzzInput.h"
#include "loaders/NotificationContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write("content/notifications.json", data, size);
    std::string error;
    content::NotificationContent reminders;
    content::loadNotificationContent(path, reminders, error);
    return 0;
}
