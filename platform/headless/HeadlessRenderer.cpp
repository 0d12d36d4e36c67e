#include "platform/headless/HeadlessRenderer.h"

#include "engine/Services.h"
#include "platform/sdl/OffscreenRenderer.h"

namespace platform {

HeadlessRenderer::HeadlessRenderer(std::string assetsRoot) : root_(std::move(assetsRoot)) {}

HeadlessRenderer::~HeadlessRenderer() = default;

void HeadlessRenderer::present(const engine::DrawList& list) {
    if (presents_ == 0 || !(list == last_)) {
        ++changed_;
        last_ = list;
    }
    ++presents_;
}

bool HeadlessRenderer::renderPng(const std::string& path, const engine::DrawList& list) {
    int w = list.screenWidth > 0 ? list.screenWidth : 1080;
    int h = list.screenHeight > 0 ? list.screenHeight : 1920;
    if (!offscreen_) {
        auto offscreen = std::make_unique<OffscreenRenderer>(w, h, root_);
        std::string error;
        if (!offscreen->init(error)) {
            engine::Log::line("headless: cannot render " + path + ": " + error);
            return false;
        }
        offscreen_ = std::move(offscreen);
    }
    offscreen_->present(list);
    return offscreen_->savePng(path);
}

} // namespace platform
