#pragma once
// Text as a JSON string, for the few places that write JSON by hand.
#include <string>

namespace platform {

// Appends s to out as a quoted JSON string (quotes, backslashes and control
// characters escaped; other bytes, UTF-8 included, as they are).
void appendJsonString(std::string& out, const std::string& s);

} // namespace platform
