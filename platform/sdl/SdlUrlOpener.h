#pragma once
// Opens web pages in the system browser through SDL_OpenURL (never a shell).
#include <functional>
#include <string>

#include "engine/Services.h"

namespace platform {

class SdlUrlOpener : public engine::UrlOpener {
public:
    // Hands an accepted address to the system; true when it was opened.
    using Launcher = std::function<bool(const std::string& url)>;

    SdlUrlOpener(); // launches through SDL_OpenURL
    explicit SdlUrlOpener(Launcher launcher);

    // Only addresses engine::isWebAddress accepts reach the launcher; anything
    // else, or a failed launch, returns false and logs one line.
    bool open(const std::string& url) override;

private:
    Launcher launcher_;
};

} // namespace platform
