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
    : appIdentifier_(std::move(appIdentifier)),
      productName_(std::move(productName)),
      memoryMB_(pictolink_web_memory_mb()),
      osText_(browserText()) {}

bool WebDeviceInfo::networkReachable() const { return pictolink_web_online() != 0; }

} // namespace platform::web
