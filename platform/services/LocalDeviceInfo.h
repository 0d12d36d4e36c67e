#pragma once
#include <string>

#include "engine/Services.h"

namespace platform {

// Facts about the machine the game runs on. The identifier and product name
// are settings of the build, handed in by the app.
class LocalDeviceInfo : public engine::DeviceInfo {
public:
    LocalDeviceInfo(std::string appIdentifier, std::string productName);

    int memoryMB() const override { return memoryMB_; }
    // Plays as another device would (the app's --device-memory).
    void setMemoryMB(int mb) { memoryMB_ = mb; }
    std::string osText() const override { return osText_; }
    // Asked afresh each time: a phone comes on and off the network while it plays.
    bool networkReachable() const override;
    std::string appIdentifier() const override { return appIdentifier_; }
    std::string productName() const override { return productName_; }

private:
    std::string appIdentifier_;
    std::string productName_;
    int memoryMB_ = 0;
    std::string osText_;
};

// MemTotal of a /proc/meminfo text in MB, or -1 when the text has none.
int memTotalMB(const std::string& meminfo);

} // namespace platform
