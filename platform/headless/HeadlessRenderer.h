#pragma once
// A renderer for tests: keeps the last frame's draw list so tests can look at
// what would be on screen, and renders it to PNG on request.
#include <memory>
#include <string>

#include "engine/Platform.h"
#include "platform/sdl/SdlDraw.h"

namespace platform {

class OffscreenRenderer;

class HeadlessRenderer : public engine::Renderer {
public:
    explicit HeadlessRenderer(std::string assetsRoot = PICTOLINK_SOURCE_DIR);
    ~HeadlessRenderer() override;

    void present(const engine::DrawList& list) override;

    const engine::DrawList& last() const { return last_; }
    bool hasFrame() const { return presents_ > 0; }
    int presents() const { return presents_; }
    // Presents whose list differed from the one before (the first always counts).
    int changedPresents() const { return changed_; }

    // Draws the list with the real drawing code into a PNG; false (with a log
    // line) when SDL, the font or the file cannot be used.
    bool renderPng(const std::string& path, const engine::DrawList& list);
    bool renderPng(const std::string& path) { return renderPng(path, last_); }

    // How the real drawing code lays a text out on the last frame's screen;
    // false (with a log line when SDL or the font cannot be used) when it
    // would not show.
    bool layOutText(const engine::DrawText& text, TextLayout& out);

private:
    // The drawing code, set up on first use; null (with a log line) when it cannot be.
    OffscreenRenderer* offscreen(int width, int height, const std::string& purpose);

    std::string root_;
    engine::DrawList last_;
    int presents_ = 0, changed_ = 0;
    std::unique_ptr<OffscreenRenderer> offscreen_;
};

} // namespace platform
