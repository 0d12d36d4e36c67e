// What a screen whose only motion is decoration costs, drawn by SDL's software
// renderer as the window draws: between beats nothing is drawn, and each pose
// redraws only the rects of what moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/UI.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "scenes/MainMenuScene.h"
#include "tests/game/PuzzleFixture.h"

namespace {

constexpr int kW = 1080, kH = 1920;

// An object's rect on screen (y downward, as the damage is), grown by `grow` px each side.
SDL_Rect screenRect(engine::GameObject* g, float grow) {
    const engine::Rect r = g->worldBounds();
    return {static_cast<int>(r.x - grow), static_cast<int>(kH - (r.y + r.h) - grow),
            static_cast<int>(r.w + 2 * grow) + 1, static_cast<int>(r.h + 2 * grow) + 1};
}

bool inside(const SDL_Rect& d, const SDL_Rect& a) {
    return d.x >= a.x && d.y >= a.y && d.x + d.w <= a.x + a.w && d.y + d.h <= a.y + a.h;
}

// Both rects and what lies between them: damage that touches is merged.
SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

bool onBeat(double before, double after) {
    return std::floor(after * engine::kDecorationPosesPerSecond + 1e-6) !=
           std::floor(before * engine::kDecorationPosesPerSecond + 1e-6);
}

class HintHandFrames : public testing_support::PuzzleFixture {
protected:
    platform::OffscreenRenderer screen{kW, kH};
    void SetUp() override {
        PuzzleFixture::SetUp();
        std::string error;
        ASSERT_TRUE(screen.init(error)) << error;
        screen.setRedrawChangesOnly(true);
        h.engine().setRenderer(&screen);
    }
    void TearDown() override {
        h.engine().setRenderer(nullptr);
        PuzzleFixture::TearDown();
    }
};

// The first-time hint hand on a fresh save's first board.
TEST_F(HintHandFrames, TheHandPosesOnTheBeatRedrawingOnlyWhereItWasAndIs) {
    h.store().setInt("levelNo", 1);
    startLevel();
    ASSERT_NE(activeSet(), nullptr);
    engine::GameObject* hand = manager().Hand.get();
    ASSERT_NE(hand, nullptr);
    advanceUntil([&] { return manager().hintShowing; }, 5);
    h.advance(0.5); // on its way

    int poses = 0, moves = 0;
    engine::Vec3 start = hand->position();
    for (int i = 0; i < 180; ++i) { // three seconds: the hand crosses the board and starts again
        const SDL_Rect was = screenRect(hand, 4);
        const uint64_t revision = h.engine().drawRevision();
        const double before = h.now();
        h.step();
        if (h.engine().drawRevision() == revision) {
            // Between poses the window may sleep until the next beat.
            EXPECT_GT(h.engine().secondsUntilNextFrame(), testing_support::Harness::kStep / 2) << "frame " << i;
            continue;
        }
        ++poses;
        EXPECT_TRUE(onBeat(before, h.now())) << "frame " << i << " drew off the beat";
        const SDL_Rect is = screenRect(hand, 4);
        for (const SDL_Rect& d : screen.draw()->lastDamage())
            EXPECT_TRUE(inside(d, unite(was, is)))
                << "frame " << i << " redrew " << d.x << "," << d.y << " " << d.w << "x" << d.h << " off the hand";
        if (!(hand->position() == start)) ++moves;
        start = hand->position();
    }
    EXPECT_GE(moves, 40); // it still moves, about 20 times a second
    EXPECT_LE(poses, 3 * static_cast<int>(engine::kDecorationPosesPerSecond) + 1);
}

class MenuFrames : public ::testing::Test {
protected:
    testing_support::Harness h;
    content::MenuContent content;
    platform::OffscreenRenderer screen{kW, kH};
    void SetUp() override {
        GameConstants::resetForNewRun();
        std::string error;
        ASSERT_TRUE(content::loadMenuContent(PICTOLINK_SOURCE_DIR, content, error)) << error;
        ASSERT_TRUE(screen.init(error)) << error;
        screen.setRedrawChangesOnly(true);
        h.engine().setRenderer(&screen);
        h.engine().addScene("MainMenu", [this](engine::Scene& s) { scenes::buildMainMenuScene(s, content); });
    }
    void TearDown() override {
        h.engine().setRenderer(nullptr);
        GameConstants::resetForNewRun();
    }
};

// The breathing title and play button are all that moves on a settled menu.
TEST_F(MenuFrames, APoseRedrawsOnlyTheTitleAndThePlayButton) {
    h.load("MainMenu");
    h.advance(4); // the menu's entrance is over
    std::vector<SDL_Rect> areas;
    for (const char* path : {"Canvas/Title", "Canvas/Play"}) {
        engine::GameObject* g = h.find(path);
        ASSERT_NE(g, nullptr) << path;
        const engine::Rect r = g->worldBounds();
        areas.push_back(screenRect(g, 0.1f * std::max(r.w, r.h)));
    }
    int poses = 0;
    for (int i = 0; i < 120; ++i) { // two seconds
        const uint64_t revision = h.engine().drawRevision();
        const double before = h.now();
        h.step();
        if (h.engine().drawRevision() == revision) {
            EXPECT_GT(h.engine().secondsUntilNextFrame(), testing_support::Harness::kStep / 2) << "frame " << i;
            continue;
        }
        ++poses;
        EXPECT_TRUE(onBeat(before, h.now())) << "frame " << i << " drew off the beat";
        for (const SDL_Rect& d : screen.draw()->lastDamage())
            EXPECT_TRUE(inside(d, areas[0]) || inside(d, areas[1]))
                << "frame " << i << " redrew " << d.x << "," << d.y << " " << d.w << "x" << d.h
                << " off the decorations";
    }
    EXPECT_GT(poses, 10); // it still breathes
    EXPECT_LE(poses, 2 * static_cast<int>(engine::kDecorationPosesPerSecond) + 1);
}

} // namespace
