#include "platform/web/WebDeviceInfo.h"

#include <emscripten.h>

#include "platform/web/WebBridge.h"

namespace platform::web {

namespace {

std::string browserText() {
    const char* text =
        emscripten_run_script_string("(typeof navigator !== 'undefined' && navigator.userAgent) || 'Web browser'");
    return text && *text ? text : "Web browser";
}

} // namespace

WebDeviceInfo::WebDeviceInfo(std::string appIdentifier, std::string productName)
    : DeviceFacts(std::move(appIdentifier), std::move(productName), pictolink_web_memory_mb(), browserText()) {}

bool WebDeviceInfo::networkReachable() const { return pictolink_web_online() != 0; }

} // namespace platform::web
