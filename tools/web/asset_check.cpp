// The web build's check of every shipped file, run under node at build time
// with the same decoders the page uses: each picture decodes within the
// limits of engine/AssetFiles, each font draws, each sound's header stays
// within its limit. The page then decodes nothing at start; a bad file fails
// `make web`, naming it.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/AssetFiles.h"
#include "platform/sdl/AssetCheck.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: asset_check SOURCE_ROOT (the folder that holds assets/)\n");
        return 2;
    }
    const std::string root = argv[1];
    std::string error;
    if (!platform::checkAssetsDecode(root, error)) {
        std::fprintf(stderr, "asset check: %s\n", error.c_str());
        return 1;
    }
    int sounds = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(root + "/assets", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file(ec) || (ext != ".ogg" && ext != ".wav")) continue;
        if (!engine::checkSoundFile(it->path().string(), error)) {
            std::fprintf(stderr, "asset check: %s\n", error.c_str());
            return 1;
        }
        ++sounds;
    }
    std::printf("asset check: every picture and font decodes, %d sounds within their limits\n", sounds);
    return 0;
}
