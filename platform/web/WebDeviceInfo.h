#pragma once
#include <string>

#include "engine/Services.h"

namespace platform::web {

// Facts about the device as the browser tells them: its memory (where the
// browser says), the browser's own description, and whether it is online.
class WebDeviceInfo : public engine::DeviceFacts {
public:
    WebDeviceInfo(std::string appIdentifier, std::string productName);

    bool networkReachable() const override;
};

} // namespace platform::web
