#include "LateAnalytics.h"

#include <utility>

namespace platform {

void LateAnalytics::attach(engine::Analytics& real) {
    real_ = &real;
    if (initialized_) real_->initialize();
    if (consent_) real_->setConsent(*consent_);
}

engine::Analytics* LateAnalytics::open() {
    if (!real_) {
        if (auto need = std::exchange(need_, nullptr)) need();
    }
    return real_;
}

void LateAnalytics::initialize() {
    if (real_) return real_->initialize();
    initialized_ = true;
}

void LateAnalytics::progressionEvent(const std::string& status, const std::string& name) {
    if (engine::Analytics* real = open()) real->progressionEvent(status, name);
}

void LateAnalytics::designEvent(const std::string& name) {
    if (engine::Analytics* real = open()) real->designEvent(name);
}

std::vector<engine::ProgressionEvent> LateAnalytics::events() const {
    return real_ ? real_->events() : std::vector<engine::ProgressionEvent>{};
}

void LateAnalytics::setConsent(bool granted) {
    if (real_) return real_->setConsent(granted);
    consent_ = granted;
}

} // namespace platform
