#pragma once
#include <string>

#include "engine/Services.h"

namespace platform::web {

// Facts about the device as the browser tells them: its memory (where the
// browser says), the browser's own description, and whether it is online.
class WebDeviceInfo : public engine::DeviceInfo {
public:
    WebDeviceInfo(std::string appIdentifier, std::string productName);

    int memoryMB() const override { return memoryMB_; }
    void setMemoryMB(int mb) { memoryMB_ = mb; }
    std::string osText() const override { return osText_; }
    bool networkReachable() const override;
    std::string appIdentifier() const override { return appIdentifier_; }
    std::string productName() const override { return productName_; }

private:
    std::string appIdentifier_;
    std::string productName_;
    int memoryMB_ = 0;
    std::string osText_;
};

} // namespace platform::web
