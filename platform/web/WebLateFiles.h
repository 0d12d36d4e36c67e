#pragma once
// The assets the page streams after the first frame (page/page.js): the game
// learns at start which files are still to come, asks for one it needs now,
// and hears each one arrive once the page has written it into /game/assets.
#include <string>

namespace platform::web {

// Installs the page's list of files still to come (engine::late) for the
// assets under assetsRoot + "/assets". Nothing when the page streams nothing.
void expectLateFiles(const std::string& assetsRoot);

} // namespace platform::web

extern "C" {
// The page wrote this file (a path under the assets folder) where the game reads it.
void pictolink_asset_arrived(const char* path);
}
