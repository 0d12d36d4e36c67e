#pragma once
#include <string>

#include "engine/Services.h"

namespace platform {

// Facts about the machine the game runs on. The identifier and product name
// are settings of the build, handed in by the app.
class LocalDeviceInfo : public engine::DeviceFacts {
public:
    LocalDeviceInfo(std::string appIdentifier, std::string productName);

    // Asked afresh each time: a phone comes on and off the network while it plays.
    bool networkReachable() const override;
};

// MemTotal of a /proc/meminfo text in MB, or -1 when the text has none.
int memTotalMB(const std::string& meminfo);

} // namespace platform
