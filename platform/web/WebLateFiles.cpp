#include "platform/web/WebLateFiles.h"

#include <SDL.h>
#include <emscripten.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/AssetFiles.h"
#include "engine/FileText.h"
#include "platform/web/WebBridge.h"

namespace platform::web {

namespace {

class PageFiles : public engine::LateFiles {
public:
    void want(const std::string& path) override { pictolink_web_want(path.c_str()); }
};

} // namespace

void expectLateFiles(const std::string& assetsRoot) {
    char* text = pictolink_web_late_files();
    std::vector<std::string> files;
    if (text) {
        for (std::string& line : engine::splitFields(text, '\n'))
            if (!line.empty()) files.push_back(std::move(line));
        std::free(text);
    }
    static PageFiles page;
    engine::late::expect(assetsRoot + "/assets", files, &page);
    // The page's file system holds the build's pack, copies with no links among them.
    engine::setAssetsPacked(true);
}

} // namespace platform::web

extern "C" EMSCRIPTEN_KEEPALIVE void pictolink_asset_arrived(const char* path) {
    if (!path || !engine::late::arrived(path)) return;
    // The game waited for it: a window event of no kind wakes a sleeping loop (the
    // page loop's event watch), and the platform passes it by. The next frame
    // draws the picture in place of its waiting card.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_NONE;
    SDL_PushEvent(&e);
}
