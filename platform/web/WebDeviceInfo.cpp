#include "platform/web/WebDeviceInfo.h"

#include "platform/web/WebBridge.h"

namespace platform::web {

namespace {

std::string browserText() {
    char text[512] = {};
    pictolink_web_user_agent(text, sizeof text);
    return text[0] ? text : "Web browser";
}

} // namespace

WebDeviceInfo::WebDeviceInfo(std::string appIdentifier, std::string productName)
    : DeviceFacts(std::move(appIdentifier), std::move(productName), pictolink_web_memory_mb(), browserText()) {}

bool WebDeviceInfo::networkReachable() const { return pictolink_web_online() != 0; }

} // namespace platform::web
