/*
 * Puts the picture chosen by currentWallPaper on the object's own image, at start and whenever
 * changeWallpaper is called. The index is read anew on each call.
 */
#include "menu/changeWallPapers.h"

#include "engine/Services.h"
#include "state/GameConstants.h"

void changeWallPapers::start() {
    // An empty list is skipped here without the log line that changeWallpaper would write for it.
    if (!wallpapers.empty()) changeWallpaper();
}

void changeWallPapers::changeWallpaper() {
    const int index = GameConstants::currentWallPaper;
    if (index < 0 || index >= static_cast<int>(wallpapers.size())) {
        engine::Log::line("changeWallPapers on '" + gameObject().name + "': no wallpaper " + std::to_string(index) +
                          " among " + std::to_string(wallpapers.size()) + "; picture left as it is");
        return;
    }
    auto* image = getComponent<engine::Image>();
    if (!image) {
        engine::Log::line("changeWallPapers on '" + gameObject().name + "': no image on the object");
        return;
    }
    image->picture = wallpapers[static_cast<size_t>(index)];
}
