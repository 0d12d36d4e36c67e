#pragma once
// Start-up check that every picture, sound and font the game ships can be
// decoded, by the same libraries that later draw and play them: a damaged
// file is reported at once, naming it, instead of leaving a blank spot or
// silence in the middle of a level.
#include <string>

namespace platform {

// Walks assets/ under assetsRoot (pictures .svg/.png, sounds .ogg/.wav) and
// the fonts the renderer uses. Returns false with one line naming the first
// file that does not decode.
// With a record file, a set of files that already passed (same names, sizes
// and modification times, noted in the record) is not decoded again, so a
// warm start costs a directory walk; any change checks everything anew.
bool checkAssetsDecode(const std::string& assetsRoot, std::string& error, const std::string& recordFile = {});

// One file, by its extension; for tests and the fuzz targets.
bool decodes(const std::string& path, std::string& error);

} // namespace platform
