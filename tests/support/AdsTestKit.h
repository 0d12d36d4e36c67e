#pragma once
// What the ad tests share: a device of a chosen memory size, a scripted ad
// network installed as the game's, and the log lines written meanwhile.
#include <string>
#include <vector>

#include "engine/Services.h"
#include "tests/support/ScriptedAdNetwork.h"

namespace testing_support {

struct SizedDevice : engine::DeviceInfo {
    int mb = 4096;
    std::string os = "Android OS 13 / API-33";
    int memoryMB() const override { return mb; }
    std::string osText() const override { return os; }
    bool networkReachable() const override { return true; }
    std::string appIdentifier() const override { return "com.pictolink.game"; }
    std::string productName() const override { return "Pictolink"; }
};

// Installs the network and the device for the life of the kit (after the harness is made).
struct AdsTestKit {
    ScriptedAdNetwork net;
    SizedDevice device;
    std::vector<std::string> log;

    explicit AdsTestKit(int memoryMB = 4096) {
        device.mb = memoryMB;
        engine::Services::ads = &net;
        engine::Services::device = &device;
        engine::Log::setEnabled(true);
        engine::Log::setSink([this](const std::string& line) { log.push_back(line); });
    }
    ~AdsTestKit() {
        engine::Log::setSink({});
        engine::Log::setEnabled(false);
        engine::Services::ads = nullptr;
        engine::Services::device = nullptr;
    }
    AdsTestKit(const AdsTestKit&) = delete;

    int logged(const std::string& part) const {
        int n = 0;
        for (auto& l : log) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};

} // namespace testing_support
