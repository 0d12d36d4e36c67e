#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace platform {

using engine::InputEvent;

namespace {
// SDL_RENDER_DRIVER names SDL's software renderer (SDL matches it ignoring case).
bool softwareRendererHinted() {
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return chosen && SDL_strcasecmp(chosen, "software") == 0;
}
} // namespace

bool preferSoftwareRenderer() {
    if (const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER); chosen && *chosen) return softwareRendererHinted();
    if (const char* soft = SDL_getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::string(soft) != "0") return true;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
    return true;
}

std::string missingDisplay() {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    if (const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER); driver && *driver) return {};
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = SDL_getenv(name); value && *value) return {};
    return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset): run the game on a desktop, "
           "without a window with --headless, or under a virtual display with xvfb-run make run";
#else
    return {};
#endif
}

SdlPlatform::SdlPlatform() : start_(std::chrono::steady_clock::now()) {}

SdlPlatform::~SdlPlatform() {
    canvas_.reset();
    draw_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (ttfUp_) TTF_Quit();
    if (sdlUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlPlatform::init(const SdlOptions& options, std::string& error) {
    // Before SDL tries every video driver in turn, printing what each one lacks.
    error = missingDisplay();
    if (!error.empty()) return false;
    std::string root = options.assetsRoot.empty() ? std::string(PICTOLINK_SOURCE_DIR) : options.assetsRoot;
    FontFiles fonts;
    if (!locateFonts(root, fonts, error)) return false;

    // A mouse must not also arrive as a finger; touches arriving as a mouse are
    // filtered in pollEvents.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The phone's back button reaches the game as a key instead of ending it.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video init failed: ") + SDL_GetError();
        return false;
    }
    sdlUp_ = true;

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
#ifdef __EMSCRIPTEN__
    // The page's renderer is WebGL: a canvas made for it at once, not made once
    // plain and then again (its listeners too) when the renderer asks for GL.
    if (!options.software) flags |= SDL_WINDOW_OPENGL;
#endif
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, flags);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // Pictures and fonts after the window: it shows while their libraries load.
    IMG_Init(IMG_INIT_PNG);
    if (TTF_Init() != 0) {
        error = std::string("SDL_ttf init failed: ") + TTF_GetError();
        return false;
    }
    ttfUp_ = true;
    // SDL_RENDER_DRIVER=software wins over any flag; its renderer goes straight
    // to the window too, not through a texture SDL would keep behind the window.
    if (options.software || softwareRendererHinted()) {
        // Straight into the window's own memory: no OpenGL context at all.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_)
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    SDL_RendererInfo info{};
    if (sdlRenderer_ && SDL_GetRendererInfo(sdlRenderer_, &info) == 0)
        softwareWindow_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (!sdlRenderer_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    draw_ = std::make_unique<SdlDraw>(sdlRenderer_, root, fonts);
    if (SDL_Surface* surface = softwareWindow_ ? SDL_GetWindowSurface(window_) : nullptr)
        draw_->setTargetFormat(surface->format->format);
    if (!softwareWindow_)
        canvas_ = std::make_unique<KeptCanvas>(sdlRenderer_, *draw_, windowBackBuffer(window_, sdlRenderer_));
    audioRoot_ = root;
    if (!options.deferAudio) startAudio();
    start_ = std::chrono::steady_clock::now();
    dirty_ = true;
    return true;
}

engine::Renderer& SdlPlatform::renderer() { return windowRenderer_; }

int SdlPlatform::width() const {
    int w = 0, h = 0;
    if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    return w;
}

int SdlPlatform::height() const {
    int w = 0, h = 0;
    if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    return h;
}

double SdlPlatform::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SdlPlatform::present(const engine::DrawList& list) {
    if (!draw_) return;
    const engine::DrawList* before = draw_->lastFrame() ? draw_->lastFrame() : &last_;
    if (!dirty_ && hasLast_ && list == *before && (!canvas_ || canvas_->settled())) {
        draw_->frameUnchanged(list);
        return;
    }
    if (softwareWindow_) {
        // The software renderer draws into the window's surface, which keeps its
        // pixels: redraw what changed and send only those rects to the display.
        lastRedrawnPixels_ = draw_->drawChanges(list, dirty_);
        SDL_RenderFlush(sdlRenderer_);
        const auto& damage = draw_->lastDamage();
        // Nothing on screen looks different (all that changed lands on the same
        // pixels, or off the screen): nothing goes to the display.
        const bool shown = dirty_ || !damage.empty();
        if (dirty_ || (!damage.empty() &&
                       SDL_UpdateWindowSurfaceRects(window_, damage.data(), static_cast<int>(damage.size())) != 0))
            SDL_UpdateWindowSurface(window_);
        hasLast_ = true;
        dirty_ = false;
        if (shown) ++framesDrawn_;
        return;
    }
    // Other renderers draw what changed into the kept texture and copy to the
    // back buffer only what it lacks.
    if (canvas_ && canvas_->drawFrame(list, dirty_)) {
        lastRedrawnPixels_ = canvas_->lastRedrawnPixels();
        canvas_->present();
    } else {
        draw_->draw(list);
        last_ = list;
        lastRedrawnPixels_ = static_cast<long>(width()) * height();
        SDL_RenderPresent(sdlRenderer_);
    }
    hasLast_ = true;
    dirty_ = false;
    ++framesDrawn_;
}

void SdlPlatform::startAudio() {
    if (audioStarted_) return;
    audioStarted_ = true;
    audio_.init(audioRoot_);
}

void SdlPlatform::presentBlank() {
    if (!sdlRenderer_) return;
    SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer_);
    SDL_RenderPresent(sdlRenderer_);
    if (canvas_) canvas_->forgetBackBuffer();
    dirty_ = true; // the first real frame is drawn whole
}

bool SdlPlatform::saveScreenshot(const std::string& pngPath) {
    if (!draw_ || !hasLast_) return false;
    const bool fromCanvas = canvas_ && canvas_->targetPicture();
    // The back buffer is undefined after a present, so draw the frame again
    // (the software window's surface keeps the frame as it is): the one drawn
    // last, by changes or whole.
    if (!fromCanvas && !softwareWindow_) {
        const engine::DrawList shown = draw_->lastFrame() ? *draw_->lastFrame() : last_;
        draw_->draw(shown);
    }
    int w = width(), h = height();
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    bool ok =
        shot && SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0;
    if (fromCanvas && canvas_->copyWhole()) {
        canvas_->present();
    } else if (!softwareWindow_) {
        SDL_RenderPresent(sdlRenderer_);
        if (canvas_) canvas_->forgetBackBuffer(); // presented behind its back
    }
    if (ok && IMG_SavePNG(shot, pngPath.c_str()) != 0) ok = false;
    if (!ok) engine::Log::line("screenshot: cannot write " + pngPath + ": " + SDL_GetError());
    if (shot) SDL_FreeSurface(shot);
    return ok;
}

engine::Vec2 SdlPlatform::fromWindow(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float dw = static_cast<float>(width()), dh = static_cast<float>(height());
    float sx = ww > 0 ? dw / ww : 1.0f, sy = wh > 0 ? dh / wh : 1.0f;
    return {x * sx, dh - y * sy};
}

engine::Vec2 SdlPlatform::fromNormalised(float x, float y) const {
    float dw = static_cast<float>(width()), dh = static_cast<float>(height());
    return {x * dw, dh - y * dh};
}

void SdlPlatform::pollEvents(std::vector<InputEvent>& out) {
    for (const SDL_Event& e : held_) handle(e, out);
    held_.clear();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, out);
}

namespace {
bool isMove(const SDL_Event& e) {
    return e.type == SDL_MOUSEMOTION || e.type == SDL_FINGERMOTION || e.type == SDL_MOUSEWHEEL;
}
} // namespace

bool SdlPlatform::waitForEvent(double seconds, bool movesWake) {
    if (held_.capacity() == 0) held_.reserve(64);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::min(seconds, 86400.0));
    for (;;) {
        SDL_Event e;
        int got = 0;
        if (seconds == std::numeric_limits<double>::infinity()) {
            got = SDL_WaitEvent(&e);
        } else {
            const double left =
                std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count() * 1000.0;
            if (left <= 0) return false;
            got = SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(left)));
        }
        if (!got) return false;
        // Kept in arrival order for the next frame, which reads them before SDL's queue.
        held_.push_back(e);
        if (movesWake || !isMove(e) || held_.size() >= 256) return true;
    }
}

void SdlPlatform::handle(const SDL_Event& e, std::vector<InputEvent>& out) {
    auto push = [&out](InputEvent::Type type, engine::Vec2 position = {}) {
        InputEvent ev;
        ev.type = type;
        ev.position = position;
        out.push_back(ev);
    };
    // On the desktop the game goes to the background when its window is
    // minimised or another window takes the focus; it comes back only when
    // neither holds any more.
    auto update = [&] {
        const bool paused = minimized_ || unfocused_ || background_;
        if (paused == paused_) return;
        paused_ = paused;
        push(paused ? InputEvent::Type::Paused : InputEvent::Type::Resumed);
        if (!paused) dirty_ = true;
    };
    switch (e.type) {
    case SDL_QUIT:
        // As a phone does before it ends the process: the game hears the
        // pause first and can still save what it must.
        background_ = true;
        update();
        push(InputEvent::Type::Quit);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touches also arrive as synthetic mouse events; the finger events carry them.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        push(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp,
             fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        push(InputEvent::Type::PointerMove, fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
    case SDL_FINGERDOWN:
        // The game has one pointer: the first finger down drives it until lifted.
        if (hasFinger_) break;
        hasFinger_ = true;
        finger_ = e.tfinger.fingerId;
        push(InputEvent::Type::PointerDown, fromNormalised(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_FINGERMOTION:
        if (hasFinger_ && e.tfinger.fingerId == finger_)
            push(InputEvent::Type::PointerMove, fromNormalised(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_FINGERUP:
        if (!hasFinger_ || e.tfinger.fingerId != finger_) break;
        hasFinger_ = false;
        push(InputEvent::Type::PointerUp, fromNormalised(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_KEYDOWN: {
        // Held keys repeat as a keyboard does, so a held arrow keeps moving the focus.
        engine::Key key = engine::Key::None;
        switch (e.key.keysym.sym) {
        case SDLK_UP: key = engine::Key::Up; break;
        case SDLK_DOWN: key = engine::Key::Down; break;
        case SDLK_LEFT: key = engine::Key::Left; break;
        case SDLK_RIGHT: key = engine::Key::Right; break;
        case SDLK_TAB: key = (e.key.keysym.mod & KMOD_SHIFT) ? engine::Key::BackTab : engine::Key::Tab; break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: key = engine::Key::Enter; break;
        case SDLK_SPACE: key = engine::Key::Space; break;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: key = engine::Key::Back; break;
        default: break;
        }
        if (key == engine::Key::None) break;
        InputEvent ev;
        ev.type = InputEvent::Type::KeyDown;
        ev.key = key;
        out.push_back(ev);
        break;
    }
    case SDL_APP_WILLENTERBACKGROUND:
        background_ = true;
        update();
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        background_ = false;
        update();
        break;
    case SDL_RENDER_TARGETS_RESET: dirty_ = true; break;
    case SDL_RENDER_DEVICE_RESET:
        if (draw_) draw_->dropTextures();
        if (canvas_) canvas_->dropTexture();
        dirty_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            push(InputEvent::Type::FocusGained);
            unfocused_ = false;
            update();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            push(InputEvent::Type::FocusLost);
            unfocused_ = true;
            update();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized_ = true;
            update();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            minimized_ = false;
            update();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN: dirty_ = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            dirty_ = true;
            InputEvent ev;
            ev.type = InputEvent::Type::Resize;
            ev.width = width();
            ev.height = height();
            out.push_back(ev);
            break;
        }
        default: break;
        }
        break;
    default: break;
    }
}

} // namespace platform
