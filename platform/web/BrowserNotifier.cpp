#include "platform/web/BrowserNotifier.h"

#include "platform/web/WebBridge.h"

namespace platform::web {

std::string BrowserNotifier::show(const DesktopNotification& n) {
    switch (pictolink_web_notify(n.title.c_str(), n.text.c_str(), n.iconPath.c_str())) {
    case 0: return {};
    case 1: return "this browser has no notifications";
    case 2: return "the player has not allowed notifications";
    default: return "the browser refused the notification";
    }
}

} // namespace platform::web
