/*
 * Renders draw lists into a 32-bit RGBA surface in memory through SDL's software renderer, then
 * hands the pixels out as a PNG or one colour at a time. Surface, renderer and drawer are built
 * and torn down together, at init and again whenever a list names another size. Until init
 * succeeds, present does nothing.
 */
#include "platform/sdl/OffscreenRenderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include "engine/Services.h"

namespace platform {

OffscreenRenderer::OffscreenRenderer(int width, int height, std::string assetsRoot)
    : width_(width), height_(height), root_(std::move(assetsRoot)) {}

OffscreenRenderer::~OffscreenRenderer() {
    freeSurface();
    if (ttf_) TTF_Quit();
}

void OffscreenRenderer::freeSurface() {
    // Order matters: the drawer uses the renderer, and the renderer draws into the surface.
    draw_.reset(); // textures belong to the renderer
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = nullptr;
}

bool OffscreenRenderer::makeSurface(int width, int height, std::string& error) {
    freeSurface();
    if (width < 1 || height < 1) {
        error = "offscreen: invalid size " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    // The renderer is still null if the surface failed, so this one check covers both failures.
    if (!renderer_) {
        error = std::string("offscreen: cannot create a software renderer: ") + SDL_GetError();
        freeSurface();
        return false;
    }
    draw_ = std::make_unique<SdlDraw>(renderer_, root_, fonts_);
    draw_->setTargetFormat(surface_->format->format);
    return true;
}

bool OffscreenRenderer::init(std::string& error) {
    if (ready_) return true;
    if (SDL_Init(0) != 0) {
        error = std::string("offscreen: SDL_Init failed: ") + SDL_GetError();
        return false;
    }
    IMG_Init(IMG_INIT_PNG);
    // A repeated init after a failure must not start SDL_ttf twice, as the destructor quits it
    // once.
    if (!ttf_) {
        if (TTF_Init() != 0) {
            error = std::string("offscreen: TTF_Init failed: ") + TTF_GetError();
            return false;
        }
        ttf_ = true;
    }
    if (!locateFonts(root_, fonts_, error)) return false;
    if (!makeSurface(width_, height_, error)) return false;
    ready_ = true;
    return true;
}

void OffscreenRenderer::present(const engine::DrawList& list) {
    if (!ready_) return;
    // A zero width or height keeps the current size. A resize replaces the surface and drawer, so
    // pointers taken from surface() or draw() before it dangle.
    if (list.screenWidth > 0 && list.screenHeight > 0 &&
        (list.screenWidth != surface_->w || list.screenHeight != surface_->h)) {
        std::string error;
        width_ = list.screenWidth;
        height_ = list.screenHeight;
        if (!makeSurface(width_, height_, error)) {
            engine::Log::line(error);
            ready_ = false;
            return;
        }
    }
    if (changesOnly_) {
        lastRedrawnPixels_ = draw_->drawChanges(list);
    } else {
        draw_->draw(list);
        lastRedrawnPixels_ = static_cast<long>(surface_->w) * surface_->h;
    }
    // Flushes SDL's queued draws into the surface, which savePng and pixel read directly.
    SDL_RenderPresent(renderer_);
}

bool OffscreenRenderer::savePng(const std::string& path) const {
    if (!surface_) return false;
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        engine::Log::line("offscreen: cannot write " + path + ": " + IMG_GetError());
        return false;
    }
    return true;
}

SDL_Color OffscreenRenderer::pixel(int x, int y) const {
    SDL_Color c{0, 0, 0, 0};
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return c;
    // Rows are stored top down: at height 720, y 0 is row 719. The pitch counts bytes, so the row
    // offset is added before the cast to pixels.
    int row = surface_->h - 1 - y;
    const Uint32* p =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) + row * surface_->pitch) + x;
    SDL_GetRGBA(*p, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

} // namespace platform
