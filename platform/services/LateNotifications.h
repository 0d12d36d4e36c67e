#pragma once
// The reminder service of a first start until its schedule is made with the
// save: nothing is scheduled yet, and any call asks for the real one at once.
#include <functional>
#include <string>

#include "engine/Services.h"

namespace platform {

class LateNotifications : public engine::NotificationService {
public:
    // need makes the service and hands it to attach(); it runs at most once.
    explicit LateNotifications(std::function<void()> need) : need_(std::move(need)) {}

    void attach(engine::NotificationService& real) { real_ = &real; }

    void registerChannel(const engine::NotificationChannel& channel) override;
    int32_t sendNotification(const engine::Notification& notification, const std::string& channelId) override;
    void cancelAllNotifications() override;

private:
    // The service, made now if need be; null when need made none.
    engine::NotificationService* open();

    std::function<void()> need_;
    engine::NotificationService* real_ = nullptr;
};

} // namespace platform
