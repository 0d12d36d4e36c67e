#include "platform/sdl/SdlUrlOpener.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "engine/FileText.h"

namespace platform {

namespace {

// Keeps a hostile or huge address from flooding the log.
std::string forLog(const std::string& url) {
    std::string shown;
    for (unsigned char c : url.substr(0, 200)) shown += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    if (url.size() > 200) shown += "...";
    return shown;
}

// On a desktop without xdg-open SDL still reports success, though nothing opens.
bool hasBrowserLauncher() {
#if defined(__linux__) && !defined(__ANDROID__)
    const char* path = std::getenv("PATH");
    for (const std::string& dir : engine::splitFields(path ? path : "", ':')) {
        std::error_code ec;
        if (!dir.empty() && std::filesystem::is_regular_file(std::filesystem::path(dir) / "xdg-open", ec)) return true;
    }
    SDL_SetError("no xdg-open to start a web browser");
    return false;
#else
    return true;
#endif
}

} // namespace

SdlUrlOpener::SdlUrlOpener()
    : launcher_([](const std::string& url) { return hasBrowserLauncher() && SDL_OpenURL(url.c_str()) == 0; }) {}

SdlUrlOpener::SdlUrlOpener(Launcher launcher) : launcher_(std::move(launcher)) {}

bool SdlUrlOpener::open(const std::string& url) {
    if (!engine::isWebAddress(url)) {
        engine::Log::line("url: refused '" + forLog(url) + "': only http and https addresses are opened");
        return false;
    }
    if (!launcher_ || !launcher_(url)) {
        engine::Log::line("url: could not open '" + forLog(url) + "': " + SDL_GetError());
        return false;
    }
    return true;
}

} // namespace platform
