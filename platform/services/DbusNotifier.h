#pragma once
#include <string>

#include "LocalNotifications.h"

struct DBusConnection;

namespace platform {

// Shows notifications through the freedesktop notification interface on the
// session bus (org.freedesktop.Notifications). Connects on first use and
// again after the bus went away; never waits on the daemon longer than the
// timeout.
class DbusNotifier : public DesktopNotifier {
public:
    explicit DbusNotifier(int timeoutMs = 1000) : timeoutMs_(timeoutMs) {}
    ~DbusNotifier() override;
    DbusNotifier(const DbusNotifier&) = delete;
    DbusNotifier& operator=(const DbusNotifier&) = delete;

    std::string show(const DesktopNotification& notification) override;

private:
    std::string connect();
    void disconnect();

    int timeoutMs_;
    DBusConnection* connection_ = nullptr;
};

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD and
// NUL bytes dropped: the bus accepts nothing else.
std::string validUtf8(const std::string& text);

} // namespace platform
