// Resident memory over new levels, in a process that does nothing else: each
// level is loaded, played for a second of frames and drawn offscreen with SDL's
// software renderer, as the window draws; with --window, shown in a real window
// (the renderer the game would pick there) and skipped after --frames frames, as
// a player skipping levels. Prints one line per checkpoint level:
//   level <n> rss_MB <x> textures_MB <y> pictures <p> texts <t> poses <q>
// and exits 1, saying why, when it cannot read its own resident size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "engine/Engine.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SdlPlatform.h"
#include "scenes/GameContent.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/ShippedData.h"

namespace {

// Resident megabytes from /proc/self/statm; negative when it cannot be read.
double residentMB() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    if (read != 2 || resident <= 0) return -1;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool checkpoint(int level) { return level == 1 || level == 20 || level == 100 || level == 300 || level == 500; }

} // namespace

int main(int argc, char** argv) {
    int last = 500, frames = 60;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) window = true;
        if (i + 1 >= argc) continue;
        if (std::strcmp(argv[i], "--levels") == 0) last = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
    }
    mallopt(M_MMAP_THRESHOLD, 128 * 1024); // as the game sets it
    if (residentMB() < 0) {
        std::fprintf(stderr, "levels_rss: cannot read /proc/self/statm: no resident size to report\n");
        return 1;
    }
    testing_support::Harness h{1, 540, 960};
    platform::OffscreenRenderer screen{540, 960};
    platform::SdlPlatform sdl;
    std::string error;
    if (window) {
        platform::SdlOptions options;
        options.software = platform::preferSoftwareRenderer();
        options.title = "Pictolink memory over levels";
        if (!sdl.init(options, error)) {
            std::fprintf(stderr, "levels_rss: %s\n", error.c_str());
            return 1;
        }
    } else if (!screen.init(error)) {
        std::fprintf(stderr, "levels_rss: %s\n", error.c_str());
        return 1;
    } else {
        screen.setRedrawChangesOnly(true);
    }
    std::vector<engine::InputEvent> events;
    GameConstants::resetForNewRun();
    scenes::GameContent content = scenes::gameContent(*testing_support::shippedData());
    h.engine().addScene("Pictolink", [&content](engine::Scene& s) { scenes::buildPuzzleScene(s, content.puzzle); });
    h.engine().setRenderer(window ? &sdl.renderer() : static_cast<engine::Renderer*>(&screen));
    for (int level = 1; level <= last; ++level) {
        content.puzzle.testingLevel = level;
        h.load("Pictolink");
        for (int f = 0; f < frames; ++f) {
            if (window) {
                events.clear();
                sdl.pollEvents(events); // the window's own events; no input is played
            }
            h.step();
            h.engine().present();
        }
        if (!checkpoint(level) && level != last) continue;
        const double rss = residentMB();
        if (rss < 0) {
            std::fprintf(stderr, "levels_rss: lost /proc/self/statm at level %d\n", level);
            return 1;
        }
        const platform::SdlDraw* d = window ? sdl.draw() : screen.draw();
        std::printf("level %d rss_MB %.2f textures_MB %.2f pictures %zu texts %zu poses %zu\n", level, rss,
                    static_cast<double>(d->cachedBytes()) / (1024.0 * 1024.0), d->cachedPictures(), d->cachedTexts(),
                    d->cachedPoses());
        std::fflush(stdout);
    }
    GameConstants::resetForNewRun();
    return 0;
}
