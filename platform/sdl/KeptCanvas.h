#pragma once
// The texture path of the window: renderers other than SDL's software one draw
// into a texture of the window's size that keeps the picture between frames.
// Each frame draws only what changed into it, then copies to the window's back
// buffer only what that buffer lacks, which its age tells. Where the back
// buffer can show rects of itself without a swap, it keeps the picture itself
// and takes the changes directly (see docs/REDRAW.md).
#include <deque>
#include <functional>
#include <vector>

#include <SDL.h>

#include "engine/Platform.h"
#include "platform/sdl/SdlDraw.h"

namespace platform {

// What the window's back buffer tells or does beyond SDL's plain present.
struct BackBuffer {
    // How many frames ago the back buffer held the picture it holds now: 1 is
    // the frame presented last (a kept buffer), 2 the one before (double
    // buffering), 0 unknown (undefined after a present: it must be copied whole).
    std::function<int()> age;
    // Puts only these rects of the back buffer on screen and leaves it as it is
    // (so it keeps the picture, as at age 1); false when it could not.
    std::function<bool(const std::vector<SDL_Rect>&)> showRects;
};

// The window's GL back buffer: its age from GLX_EXT_buffer_age or
// EGL_EXT_buffer_age, else, on X11, showing rects with GLX_MESA_copy_sub_buffer
// (Mesa's software rasteriser has that and no age); in the browser, age 1 when
// the page's WebGL drawing buffer is kept. Empty for other renderers or drivers
// with neither.
BackBuffer windowBackBuffer(SDL_Window* window, SDL_Renderer* renderer);

// Which rects of the back buffer are stale: the changes of every frame since
// the picture it holds. Remembers the last few frames' changes.
class BackBufferDamage {
public:
    static constexpr int kKeptFrames = 4;
    // The rects to copy this frame, given what this frame changed and the back
    // buffer's age; the whole screen when the age is unknown or older than kept.
    const std::vector<SDL_Rect>& plan(const std::vector<SDL_Rect>& changed, int age, SDL_Rect screen);
    // The next plan copies everything (the back buffer was drawn by others).
    void forget() { forgotten_ = true; }

private:
    bool forgotten_ = true;
    std::deque<std::vector<SDL_Rect>> history_; // newest first
    std::vector<SDL_Rect> copies_;
};

class KeptCanvas {
public:
    // The renderer draws to the window; both must outlive this object.
    KeptCanvas(SDL_Renderer* renderer, SdlDraw& draw, BackBuffer backBuffer = {});
    ~KeptCanvas();
    KeptCanvas(const KeptCanvas&) = delete;
    KeptCanvas& operator=(const KeptCanvas&) = delete;

    // Draws the list's changes into the kept texture (all of it when
    // `everything`) and copies the stale rects to the window's back buffer,
    // ready for present(). False, drawing nothing, where the renderer has no
    // render targets: the caller then draws and presents whole frames.
    bool drawFrame(const engine::DrawList& list, bool everything);
    // Shows the back buffer: only the copied rects where the back buffer can,
    // else SDL_RenderPresent.
    void present();
    // Copies the whole kept picture to the back buffer (before a present of
    // our own, such as the screenshot's). False when there is none.
    bool copyWhole();
    // Makes where the picture is kept (the texture, or the back buffer where it
    // is shown in place) the render target, to read its pixels back; false when
    // there is none. The window is the target again after copyWhole.
    bool targetPicture();
    // The render device was reset: the texture is gone; the next frame starts over.
    void dropTexture();
    // Something else was presented (a blank first frame): copy whole next time.
    void forgetBackBuffer();

    // The last present showed rects in place (no swap).
    bool shownInPlace() const { return keptByLastPresent_; }
    // False while a frame must be drawn though nothing changed: after a swap,
    // where the back buffer keeps the picture, it is drawn whole again.
    bool settled() const { return !back_.showRects || keptByLastPresent_; }
    // The rects the last frame copied to the back buffer, which are also all a
    // present shows where it can show rects (SDL's y downward).
    const std::vector<SDL_Rect>& lastCopies() const { return copies_; }
    long lastRedrawnPixels() const { return redrawn_; }

private:
    bool ensureTexture();

    SDL_Renderer* renderer_;
    SdlDraw& draw_;
    BackBuffer back_;
    bool keptByLastPresent_ = false; // shown in place: the back buffer holds the last frame
    bool swapNext_ = false;          // shown in place but this frame is swapped
    SDL_Texture* texture_ = nullptr;
    bool refused_ = false;
    BackBufferDamage stale_;
    std::vector<SDL_Rect> copies_;
    long redrawn_ = 0;
};

} // namespace platform
