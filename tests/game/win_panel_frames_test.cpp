// What the win panel costs once it is up, drawn by SDL's software renderer as
// the window draws: the count-up opens no font in its frames, and a settled
// panel only moves its decorations, on the shared beat, redrawing their own rects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/UI.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "tests/game/PuzzleFixture.h"

namespace {

class WinPanelFrames : public testing_support::PuzzleFixture {
protected:
    platform::OffscreenRenderer screen{1080, 1920};
    void SetUp() override {
        PuzzleFixture::SetUp();
        std::string error;
        ASSERT_TRUE(screen.init(error)) << error;
        screen.setRedrawChangesOnly(true);
        h.engine().setRenderer(&screen);
        play(1);
    }
    void TearDown() override {
        h.engine().setRenderer(nullptr);
        PuzzleFixture::TearDown();
    }
    // A frame as the window runs it: the engine's, then the present.
    void frame() { h.step(); }
    void frames(double seconds) {
        for (double t = 0; t < seconds; t += testing_support::Harness::kStep) frame();
    }
};

TEST_F(WinPanelFrames, NoFrameOfTheCountUpOpensAFont) {
    manager().startWinPanel();
    advanceUntil([&] { return manager().winPanel->activeInHierarchy(); }, 5);
    frame();
    const std::uint64_t fonts = screen.draw()->fontsOpened();
    // The count-up starts two seconds after the panel and pulses its numbers.
    for (int i = 0; i < 600 && !manager().coinsCounted(); ++i) frame();
    ASSERT_TRUE(manager().coinsCounted());
    EXPECT_EQ(screen.draw()->fontsOpened(), fonts);
}

TEST_F(WinPanelFrames, ASettledPanelMovesOnlyItsDecorationsOnTheBeat) {
    manager().startWinPanel();
    advanceUntil([&] { return manager().winPanel->activeInHierarchy(); }, 5);
    advanceUntil([&] { return manager().coinsCounted(); }, 30);
    frames(12); // the gift bars fill, the buttons come in
    // The decorations' rects on screen (y downward, as the damage is), at their largest pulse.
    std::vector<SDL_Rect> areas;
    for (const char* path : {"Card/Party", "Card/TotalRow/Total"}) {
        engine::GameObject* g = manager().winPanel->findChild(path);
        ASSERT_NE(g, nullptr) << path;
        const engine::Rect r = g->worldBounds();
        const float grow = 0.1f * std::max(r.w, r.h);
        areas.push_back({static_cast<int>(r.x - grow), static_cast<int>(1920 - (r.y + r.h) - grow),
                         static_cast<int>(r.w + 2 * grow), static_cast<int>(r.h + 2 * grow)});
    }
    auto inside = [](const SDL_Rect& d, const SDL_Rect& a) {
        return d.x >= a.x && d.y >= a.y && d.x + d.w <= a.x + a.w && d.y + d.h <= a.y + a.h;
    };

    int drawn = 0;
    for (int i = 0; i < 120; ++i) { // two seconds
        const uint64_t before = h.engine().drawRevision();
        frame();
        if (h.engine().drawRevision() == before) continue;
        ++drawn;
        for (const SDL_Rect& d : screen.draw()->lastDamage())
            EXPECT_TRUE(inside(d, areas[0]) || inside(d, areas[1]))
                << "redrawn " << d.x << "," << d.y << " " << d.w << "x" << d.h << " outside the decorations";
        // Between poses the window may sleep until the next beat.
        EXPECT_GT(h.engine().secondsUntilNextFrame(), testing_support::Harness::kStep);
    }
    EXPECT_GT(drawn, 0); // it still breathes
    EXPECT_LE(drawn, 2 * static_cast<int>(engine::kDecorationPosesPerSecond) + 1);
}

} // namespace
