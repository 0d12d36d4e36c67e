#pragma once
// Draws frames into a software surface with the same code as the window, for
// screenshots without a display (works with SDL_VIDEODRIVER=dummy).
#include <memory>
#include <string>

#include <SDL.h>

#include "engine/Platform.h"
#include "platform/sdl/SdlDraw.h"

namespace platform {

class OffscreenRenderer : public engine::Renderer {
public:
    // assetsRoot: the folder holding assets/ (by default the source tree).
    OffscreenRenderer(int width, int height, std::string assetsRoot = PICTOLINK_SOURCE_DIR);
    ~OffscreenRenderer() override;
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // Sets up SDL (no video subsystem), SDL_image, SDL_ttf and the font. Must
    // succeed before present; on failure error says what is missing.
    bool init(std::string& error);

    // Draws the list. A list that names its own screen size resizes the surface
    // to it first, so frames are never drawn against the wrong height.
    void present(const engine::DrawList& list) override;
    bool savePng(const std::string& path) const;
    // Each present redraws only what differs from the one before (the surface
    // keeps its pixels); off by default, so every frame is drawn whole.
    void setRedrawChangesOnly(bool on) { changesOnly_ = on; }
    long lastRedrawnPixels() const { return lastRedrawnPixels_; }

    int width() const { return surface_ ? surface_->w : width_; }
    int height() const { return surface_ ? surface_->h : height_; }
    // Colour at (x, y) with y counted upward from the bottom row, like the engine.
    SDL_Color pixel(int x, int y) const;
    SDL_Surface* surface() const { return surface_; }
    SdlDraw* draw() const { return draw_.get(); }

private:
    bool makeSurface(int width, int height, std::string& error);
    void freeSurface();

    int width_, height_;
    std::string root_;
    FontFiles fonts_;
    bool ready_ = false;
    bool ttf_ = false;
    bool changesOnly_ = false;
    long lastRedrawnPixels_ = 0;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlDraw> draw_;
};

} // namespace platform
