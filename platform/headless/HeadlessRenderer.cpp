/*
 * Keeps and counts the presented draw lists without drawing them. Real drawing is left to one
 * OffscreenRenderer, which renderPng and layOutText share and which offscreen creates when first
 * needed.
 */
#include "platform/headless/HeadlessRenderer.h"

#include "engine/Services.h"
#include "platform/sdl/OffscreenRenderer.h"

namespace platform {

HeadlessRenderer::HeadlessRenderer(std::string assetsRoot) : root_(std::move(assetsRoot)) {}

// Defined here because unique_ptr needs the complete OffscreenRenderer to delete it, and the
// header only declares that class.
HeadlessRenderer::~HeadlessRenderer() = default;

void HeadlessRenderer::present(const engine::DrawList& list) {
    // An empty first list could equal the initial last_, so the first present is tested for
    // separately.
    if (presents_ == 0 || !(list == last_)) {
        ++changed_;
        last_ = list;
    }
    ++presents_;
}

OffscreenRenderer* HeadlessRenderer::offscreen(int width, int height, const std::string& purpose) {
    // The size counts only when the renderer is created; later calls get the existing one.
    if (!offscreen_) {
        auto offscreen = std::make_unique<OffscreenRenderer>(width, height, root_);
        std::string error;
        if (!offscreen->init(error)) {
            engine::Log::line("headless: cannot " + purpose + ": " + error);
            return nullptr;
        }
        // Stored only after init succeeds, so a failed setup is tried again on the next call.
        offscreen_ = std::move(offscreen);
    }
    return offscreen_.get();
}

bool HeadlessRenderer::renderPng(const std::string& path, const engine::DrawList& list) {
    int w = list.screenWidth > 0 ? list.screenWidth : 1080;
    int h = list.screenHeight > 0 ? list.screenHeight : 1920;
    OffscreenRenderer* o = offscreen(w, h, "render " + path);
    if (!o) return false;
    o->present(list);
    return o->savePng(path);
}

bool HeadlessRenderer::layOutText(const engine::DrawText& text, TextLayout& out) {
    int w = last_.screenWidth > 0 ? last_.screenWidth : 1080;
    int h = last_.screenHeight > 0 ? last_.screenHeight : 1920;
    OffscreenRenderer* o = offscreen(w, h, "lay out text");
    return o && o->draw() && o->draw()->layOutText(text, h, out);
}

} // namespace platform
