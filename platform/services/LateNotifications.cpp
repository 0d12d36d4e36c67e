#include "LateNotifications.h"

#include <utility>

namespace platform {

engine::NotificationService* LateNotifications::open() {
    if (!real_) {
        if (auto need = std::exchange(need_, nullptr)) need();
    }
    return real_;
}

void LateNotifications::registerChannel(const engine::NotificationChannel& channel) {
    if (engine::NotificationService* real = open()) real->registerChannel(channel);
}

int32_t LateNotifications::sendNotification(const engine::Notification& notification, const std::string& channelId) {
    engine::NotificationService* real = open();
    return real ? real->sendNotification(notification, channelId) : -1;
}

void LateNotifications::cancelAllNotifications() {
    // A schedule not made yet holds nothing to cancel.
    if (real_) real_->cancelAllNotifications();
}

} // namespace platform
