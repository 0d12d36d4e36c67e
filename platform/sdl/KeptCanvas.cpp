#include "platform/sdl/KeptCanvas.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/Services.h"

// Last: on X11 it brings Xlib's macros (None, Bool, ...).
#include <SDL_syswm.h>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define PICTOLINK_BUFFER_AGE 1
#endif

#ifdef __EMSCRIPTEN__
extern "C" int pictolink_web_drawing_buffer_kept(); // the page's side (platform/web/page/library.js)
#endif

namespace platform {

const std::vector<SDL_Rect>& BackBufferDamage::plan(const std::vector<SDL_Rect>& changed, int age, SDL_Rect screen) {
    if (forgotten_) {
        // What the back buffer holds is no frame of ours: from here on, a
        // buffer that old needs everything.
        history_.clear();
        history_.emplace_front(1, screen);
        forgotten_ = false;
    } else {
        history_.push_front(changed);
    }
    if (history_.size() > static_cast<std::size_t>(kKeptFrames)) history_.pop_back();
    copies_.clear();
    if (age < 1 || age > static_cast<int>(history_.size())) {
        copies_.push_back(screen);
        return copies_;
    }
    for (int i = 0; i < age; ++i)
        for (const SDL_Rect& r : history_[static_cast<std::size_t>(i)]) addDamage(copies_, r);
    return copies_;
}

KeptCanvas::KeptCanvas(SDL_Renderer* renderer, SdlDraw& draw, BackBuffer backBuffer)
    : renderer_(renderer), draw_(draw), back_(std::move(backBuffer)) {}

KeptCanvas::~KeptCanvas() {
    if (texture_) SDL_DestroyTexture(texture_);
}

bool KeptCanvas::ensureTexture() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (texture_) {
        int tw = 0, th = 0;
        SDL_QueryTexture(texture_, nullptr, nullptr, &tw, &th);
        if (tw == w && th == h) return true;
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (refused_) return false;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!texture_) {
        refused_ = true;
        engine::Log::line(std::string("window: no render target, drawing whole frames: ") + SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest); // copied pixel for pixel
    draw_.forgetFrame();
    forgetBackBuffer();
    return true;
}

bool KeptCanvas::drawFrame(const engine::DrawList& list, bool everything) {
    if (back_.showRects) {
        // The back buffer itself keeps the picture, as it is not swapped: draw
        // the changes into it and show just those. After a swap (or anything
        // else presented) it is unknown, so that frame is drawn whole.
        SDL_SetRenderTarget(renderer_, nullptr);
        redrawn_ = draw_.drawChanges(list, everything || !keptByLastPresent_);
        copies_ = draw_.lastDamage();
        // A frame the window wants whole (the first, exposed, a new size) is
        // swapped: the GL driver takes the window's new size at a swap, and
        // showing rects past a back buffer still of the old size is an X error
        // that ends the program. The next frame is drawn whole in place.
        swapNext_ = everything;
        return true;
    }
    if (!ensureTexture()) return false;
    // The age of the back buffer about to be drawn into.
    const int age = keptByLastPresent_ ? 1 : back_.age ? back_.age() : 0;
    if (SDL_SetRenderTarget(renderer_, texture_) != 0) return false;
    redrawn_ = draw_.drawChanges(list, everything);
    SDL_SetRenderTarget(renderer_, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    copies_ = stale_.plan(draw_.lastDamage(), age, SDL_Rect{0, 0, w, h});
    for (const SDL_Rect& r : copies_) SDL_RenderCopy(renderer_, texture_, &r, &r);
    return true;
}

void KeptCanvas::present() {
    SDL_RenderFlush(renderer_); // SDL's queued draws reach the back buffer first
    // Shown in place, the back buffer stays what the screen shows. Nothing to
    // show needs no present then; otherwise a swap keeps the ages counting.
    const bool inPlace =
        back_.showRects && !swapNext_ && (copies_.empty() ? keptByLastPresent_ : back_.showRects(copies_));
    swapNext_ = false;
    keptByLastPresent_ = inPlace;
    if (!inPlace) SDL_RenderPresent(renderer_);
}

bool KeptCanvas::copyWhole() {
    if (!draw_.lastFrame()) return false;
    if (back_.showRects) {
        copies_.clear(); // still on the back buffer, and on screen
        return keptByLastPresent_;
    }
    if (!texture_) return false;
    SDL_SetRenderTarget(renderer_, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    copies_ = stale_.plan({}, 0, SDL_Rect{0, 0, w, h}); // the same picture, copied whole
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    return true;
}

bool KeptCanvas::targetPicture() {
    if (!draw_.lastFrame()) return false;
    if (back_.showRects) return keptByLastPresent_ && SDL_SetRenderTarget(renderer_, nullptr) == 0;
    return texture_ && SDL_SetRenderTarget(renderer_, texture_) == 0;
}

void KeptCanvas::dropTexture() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    draw_.forgetFrame();
    forgetBackBuffer();
}

void KeptCanvas::forgetBackBuffer() {
    stale_.forget();
    keptByLastPresent_ = false;
}

#ifdef PICTOLINK_BUFFER_AGE
namespace {

// A function of a GL library SDL has already loaded (none is loaded here).
template <typename F>
F loaded(std::initializer_list<const char*> libraries, const char* name) {
    for (const char* library : libraries)
        if (void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD)) {
            void* f = dlsym(handle, name);
            dlclose(handle); // still loaded by SDL
            if (f) return reinterpret_cast<F>(f);
        }
    return nullptr;
}

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

BackBuffer glxBackBuffer(SDL_Window* window, SDL_Renderer* renderer) {
    using GetDisplay = void* (*)();
    using GetDrawable = unsigned long (*)();
    using QueryExtensions = const char* (*)(void*, int);
    using QueryDrawable = void (*)(void*, unsigned long, int, unsigned int*);
    using GetProc = void* (*)(const unsigned char*);
    using CopySubBuffer = void (*)(void*, unsigned long, int, int, int, int);
    using DefaultScreen = int (*)(void*);
    constexpr int kBackBufferAge = 0x20F4; // GLX_BACK_BUFFER_AGE_EXT
    const auto libs = {"libGLX.so.0", "libGL.so.1"};
    auto display = loaded<GetDisplay>(libs, "glXGetCurrentDisplay");
    auto drawable = loaded<GetDrawable>(libs, "glXGetCurrentDrawable");
    auto extensions = loaded<QueryExtensions>(libs, "glXQueryExtensionsString");
    auto query = loaded<QueryDrawable>(libs, "glXQueryDrawable");
    auto getProc = loaded<GetProc>(libs, "glXGetProcAddressARB");
    auto screenOf = loaded<DefaultScreen>({"libX11.so.6"}, "XDefaultScreen");
    if (!display || !drawable || !extensions || !query || !getProc || !screenOf || !display()) return {};
    void* dpy = display();
    // An attribute or call the server does not know is an X error, which ends
    // the program: use only what the extension list names.
    const char* names = extensions(dpy, screenOf(dpy));
    BackBuffer back;
    if (hasExtension(names, "GLX_EXT_buffer_age")) {
        back.age = [display, drawable, query] {
            void* current = display();
            const unsigned long d = drawable();
            if (!current || !d) return 0;
            unsigned int age = 0;
            query(current, d, kBackBufferAge, &age);
            return static_cast<int>(age);
        };
        return back;
    }
    auto copy =
        hasExtension(names, "GLX_MESA_copy_sub_buffer")
            ? reinterpret_cast<CopySubBuffer>(getProc(reinterpret_cast<const unsigned char*>("glXCopySubBufferMESA")))
            : nullptr;
    if (!copy) return {};
    (void)window;
    back.showRects = [display, drawable, copy, renderer](const std::vector<SDL_Rect>& rects) {
        void* current = display();
        const unsigned long d = drawable();
        if (!current || !d) return false;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        for (const SDL_Rect& r : rects) copy(current, d, r.x, h - r.y - r.h, r.w, r.h); // GL's y upward
        return true;
    };
    return back;
}

BackBuffer eglBackBuffer() {
    using GetDisplay = void* (*)();
    using GetSurface = void* (*)(int);
    using QueryString = const char* (*)(void*, int);
    using QuerySurface = unsigned (*)(void*, void*, int, int*);
    constexpr int kDraw = 0x3059, kExtensions = 0x3055,
                  kBufferAge = 0x313D; // EGL_DRAW, EGL_EXTENSIONS, EGL_BUFFER_AGE_EXT
    const auto libs = {"libEGL.so.1", "libEGL.so"};
    auto display = loaded<GetDisplay>(libs, "eglGetCurrentDisplay");
    auto surface = loaded<GetSurface>(libs, "eglGetCurrentSurface");
    auto extensions = loaded<QueryString>(libs, "eglQueryString");
    auto query = loaded<QuerySurface>(libs, "eglQuerySurface");
    if (!display || !surface || !extensions || !query) return {};
    BackBuffer back;
    back.age = [display, surface, extensions, query, checked = false, has = false]() mutable {
        void* dpy = display();
        void* s = surface(kDraw);
        if (!dpy || !s) return 0;
        if (!checked) {
            checked = true;
            has = hasExtension(extensions(dpy, kExtensions), "EGL_EXT_buffer_age");
        }
        int age = 0;
        if (!has || !query(dpy, s, kBufferAge, &age)) return 0;
        return age;
    };
    return back;
}

} // namespace
#endif

BackBuffer windowBackBuffer(SDL_Window* window, SDL_Renderer* renderer) {
#ifdef PICTOLINK_BUFFER_AGE
    SDL_RendererInfo info{};
    if (!window || !renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
    if (std::string(info.name).rfind("opengl", 0) != 0) return {}; // opengl, opengles2: others do not say
    // SDL made the renderer's context current when it created it. On X11 SDL
    // speaks GLX unless told to use EGL (or lacking a GLX it needs).
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11) {
        BackBuffer glx = glxBackBuffer(window, renderer);
        if (glx.age || glx.showRects) return glx;
    }
    return eglBackBuffer();
#elif defined(__EMSCRIPTEN__)
    (void)window;
    (void)renderer;
    // The page asks for a drawing buffer that is kept: it then holds the frame
    // shown last, and only this frame's changes need copying.
    if (pictolink_web_drawing_buffer_kept()) return BackBuffer{[] { return 1; }, {}};
    return {};
#else
    (void)window;
    (void)renderer;
    return {};
#endif
}

} // namespace platform
