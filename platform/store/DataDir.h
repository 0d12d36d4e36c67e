#pragma once
#include <string>

namespace platform {

// Where the game keeps its files: $XDG_DATA_HOME/pictolink, or
// ~/.local/share/pictolink when that is not set.
std::string defaultDataDir();

// The save database inside a data directory.
std::string savePath(const std::string& dataDir);

} // namespace platform
