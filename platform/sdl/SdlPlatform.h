#pragma once
// The real platform: a portrait SDL window, its renderer, sound, the browser
// opener, and mouse/touch/window events turned into engine events.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/Platform.h"
#include "engine/Services.h"
#include "platform/sdl/KeptCanvas.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlDraw.h"
#include "platform/sdl/SdlUrlOpener.h"

struct SDL_Window;
struct SDL_Renderer;

namespace platform {

struct SdlOptions {
    int width = 540, height = 960;
    bool fullscreen = false; // fullscreen-desktop
    bool hidden = false;
    // SDL's own software renderer straight into the window (no OpenGL); the
    // app asks for it where OpenGL would run in software anyway.
    bool software = false;
    // Sound starts only with startAudio(), so the window can show first.
    bool deferAudio = false;
    std::string assetsRoot; // empty: the source tree
    std::string title = "Pictolink";
};

// True where OpenGL could only run in software (no GPU render node, or Mesa told
// to use software): SDL's own software renderer is then faster and far smaller.
// A renderer chosen through SDL_RENDER_DRIVER decides alone: true for
// "software", else false.
bool preferSoftwareRenderer();

// Empty where a window can open: a desktop session names its display in DISPLAY or
// WAYLAND_DISPLAY, and a video driver chosen through SDL_VIDEODRIVER (or its hint)
// is trusted.
// Otherwise the one line that says there is no display and how to run the game.
std::string missingDisplay();

class SdlPlatform {
public:
    SdlPlatform();
    ~SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Opens the window and renderer and finds the font. A missing audio device
    // is not an error (sound stays silent); everything else fills error, a
    // missing display first of all (missingDisplay()).
    bool init(const SdlOptions& options, std::string& error);

    // Appends the events that arrived since the last call. Positions are in
    // drawable pixels, y upward.
    void pollEvents(std::vector<engine::InputEvent>& out);
    // Waits up to `seconds` (infinity: without end) for an event. Every event
    // ends the wait when `movesWake`; otherwise a pointer move is kept for the
    // next pollEvents and the wait goes on, so that a press, a key or a window
    // change ends it at once while moves keep the frames' pace. True when an
    // event ended the wait.
    bool waitForEvent(double seconds, bool movesWake);

    engine::Renderer& renderer();
    engine::AudioBackend& audio() { return audio_; }
    engine::UrlOpener& urls() { return urls_; }

    int width() const; // drawable pixels
    int height() const;
    double now() const; // seconds since init, monotonic

    // Draws the last presented frame again and writes it as PNG.
    bool saveScreenshot(const std::string& pngPath);

    // Presents the list unless it equals the last one and the window was not
    // exposed or resized since: a still screen costs next to nothing.
    void present(const engine::DrawList& list);
    // Opens the sound (once), when init was told to defer it.
    void startAudio();
    // Shows a cleared window at once, before the first scene is ready.
    void presentBlank();
    int framesDrawn() const { return framesDrawn_; }
    bool softwareRenderer() const { return softwareWindow_; }
    // Pixels redrawn by the last present (only what changed is redrawn).
    long lastRedrawnPixels() const { return lastRedrawnPixels_; }
    // The texture path's kept picture; nullptr on the window surface.
    const KeptCanvas* canvas() const { return canvas_.get(); }
    // What draws the frames, with its caches; nullptr before init.
    const SdlDraw* draw() const { return draw_.get(); }

private:
    class WindowRenderer : public engine::Renderer {
    public:
        explicit WindowRenderer(SdlPlatform& p) : platform_(p) {}
        void present(const engine::DrawList& list) override { platform_.present(list); }

    private:
        SdlPlatform& platform_;
    };

    void handle(const SDL_Event& e, std::vector<engine::InputEvent>& out);
    engine::Vec2 fromWindow(float x, float y) const;
    engine::Vec2 fromNormalised(float x, float y) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlDraw> draw_;
    WindowRenderer windowRenderer_{*this};
    SdlAudio audio_;
    SdlUrlOpener urls_;
    bool sdlUp_ = false, ttfUp_ = false;
    bool dirty_ = true; // exposed, resized or reset since the last draw
    bool hasLast_ = false;
    bool paused_ = false; // what the game was last told
    bool minimized_ = false, unfocused_ = false, background_ = false;
    std::vector<SDL_Event> held_; // moves taken off SDL's queue by a wait, in order
    long long finger_ = -1;       // the touch acting as the pointer, -1 when none
    bool hasFinger_ = false;
    engine::DrawList last_;              // kept only when frames are drawn whole
    std::unique_ptr<KeptCanvas> canvas_; // the texture path's kept picture
    bool softwareWindow_ = false;
    bool audioStarted_ = false;
    std::string audioRoot_;
    long lastRedrawnPixels_ = 0;
    int framesDrawn_ = 0;
    std::chrono::steady_clock::time_point start_;
};

} // namespace platform
