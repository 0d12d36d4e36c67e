#pragma once
#include <string>

#include "platform/services/LocalNotifications.h"

namespace platform::web {

// Shows the game's notifications through the page's service worker while the
// page is open and the player has allowed them (the page asks on the first tap
// after a win). Otherwise show() says why not, and the schedule keeps the
// notification due, so it is shown on a later visit once allowed.
class BrowserNotifier : public DesktopNotifier {
public:
    std::string show(const DesktopNotification& notification) override;
};

} // namespace platform::web
