#include "platform/web/PageLife.h"

#include <SDL.h>
#include <emscripten.h>

#include <utility>

namespace platform::web {

namespace {
std::function<void(bool)>& awayHandler() {
    static std::function<void(bool)> handler;
    return handler;
}
} // namespace

void onPageAway(std::function<void(bool away)> handler) { awayHandler() = std::move(handler); }

void pushBackgroundEvent(bool background) {
    SDL_Event e{};
    e.type = background ? SDL_APP_WILLENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
    SDL_PushEvent(&e);
}

} // namespace platform::web

extern "C" EMSCRIPTEN_KEEPALIVE void pictolink_page_away(int away) {
    if (auto& handler = platform::web::awayHandler()) handler(away != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void pictolink_back() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_AC_BACK;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    SDL_PushEvent(&e);
}
