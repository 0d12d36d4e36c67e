#include "MemoryAnalytics.h"

namespace platform {

void MemoryAnalytics::progressionEvent(const std::string& status, const std::string& name) {
    events_.push_back({status, name, clock_ ? clock_() : 0});
}

} // namespace platform
