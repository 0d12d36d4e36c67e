#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Services.h"

namespace platform {

// Progression events kept in memory, for tests. The clock defaults to 0 so
// that runs compare equal; give one to see real times.
class MemoryAnalytics : public engine::Analytics {
public:
    explicit MemoryAnalytics(std::function<int64_t()> clock = {}, bool consented = false)
        : clock_(std::move(clock)), consented_(consented) {}

    void initialize() override { initialized_ = true; }
    bool initialized() const override { return initialized_; }
    void progressionEvent(const std::string& status, const std::string& name) override;
    std::vector<engine::ProgressionEvent> events() const override { return events_; }
    void clear() { events_.clear(); }
    void setConsent(bool granted) override;
    bool consented() const override { return consented_; }

private:
    std::function<int64_t()> clock_;
    std::vector<engine::ProgressionEvent> events_;
    bool initialized_ = false;
    bool consented_;
};

} // namespace platform
