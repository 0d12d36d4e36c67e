#include "MemoryAnalytics.h"

namespace platform {

void MemoryAnalytics::progressionEvent(const std::string& status, const std::string& name) {
    if (consented_) events_.push_back({status, name, clock_ ? clock_() : 0});
}

void MemoryAnalytics::setConsent(bool granted) {
    consented_ = granted;
    if (!granted) events_.clear();
}

} // namespace platform
