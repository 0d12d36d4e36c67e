// Backdrops reach the screen's edges on screens of other shapes than 9:16,
// while the rest of the canvas keeps the reference layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "tests/support/Harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// Lays out a small canvas on screens of several shapes and compares world bounds with figures
// worked out from the screen size and the canvas scale. Some objects carry a ScreenFill and one
// does not, so filling and ordinary layout are checked in the same scene. Canvas units count from
// the screen's centre with y upward, so an edge lies at half the screen plus its canvas coordinate
// times the scale. A further test resizes a running screen to a taller shape and back.
struct Screen {
    const char* name;
    int w, h;
};

class ScreenFillTest : public ::testing::TestWithParam<Screen> {
protected:
    // A canvas with a stretched backdrop, a covering picture, a band along the
    // top edge and an ordinary item in the play area.
    static void build(Scene& s) {
        GameObject* c = s.createObject("Canvas");
        c->addComponent<Canvas>();
        // A negative `fill` adds no ScreenFill, 0 adds one free to stretch and 1 adds one that
        // keeps its shape. Place and size go to the object and to the component alike, so both
        // start from the same reference layout.
        auto place = [&](const char* name, Vec2 at, Vec2 size, int fill) {
            GameObject* g = s.createObject(name, c);
            g->localPosition = {at.x, at.y, 0};
            g->size = size;
            if (fill >= 0) {
                auto* f = g->addComponent<ScreenFill>();
                f->at = at;
                f->size = size;
                f->keepShape = fill == 1;
            }
            return g;
        };
        place("Backdrop", {0, 0}, {1080, 1920}, 0);
        place("Wallpaper", {0, 0}, {1080, 1920}, 1);
        place("TopBand", {0, 760}, {1080, 420}, 0);
        place("Item", {100, -300}, {200, 160}, -1);
    }
};

TEST_P(ScreenFillTest, BackdropsCoverTheScreenAndThePlayAreaKeepsItsLayout) {
    const Screen sc = GetParam();
    Harness h(1, sc.w, sc.h);
    h.engine().addScene("S", build);
    h.load("S");
    const float W = static_cast<float>(sc.w), H = static_cast<float>(sc.h);
    // Taken from the engine and not worked out again here, so the checks below hold the layout to
    // whatever scale the engine chose.
    const float s = h.engine().canvasScale();
    constexpr float eps = 0.01f;

    Rect back = h.find("Canvas/Backdrop")->worldBounds();
    EXPECT_NEAR(back.x, 0, eps);
    EXPECT_NEAR(back.y, 0, eps);
    EXPECT_NEAR(back.w, W, eps);
    EXPECT_NEAR(back.h, H, eps);

    Rect wall = h.find("Canvas/Wallpaper")->worldBounds();
    EXPECT_LE(wall.x, eps);
    EXPECT_LE(wall.y, eps);
    EXPECT_GE(wall.x + wall.w, W - eps);
    EXPECT_GE(wall.y + wall.h, H - eps);
    EXPECT_NEAR(wall.w / wall.h, 1080.0f / 1920.0f, 1e-4) << "a picture is cropped, never stretched";
    EXPECT_NEAR(wall.x + wall.w / 2, W / 2, eps);
    EXPECT_NEAR(wall.y + wall.h / 2, H / 2, eps);

    // The band reaches past the screen's top and sides as far as it passed the
    // reference area's; its lower edge stays put.
    const float extraX = std::max(0.0f, (W / s - 1080) / 2), extraY = std::max(0.0f, (H / s - 1920) / 2);
    Rect band = h.find("Canvas/TopBand")->worldBounds();
    // In canvas units the band runs from 760 - 210 = 550 to 760 + 210 = 970, ten past the
    // reference area's top at 960. Only the upper edge gets `extraY`.
    EXPECT_NEAR(band.y, H / 2 + 550 * s, eps);
    EXPECT_NEAR(band.y + band.h, H / 2 + (970 + extraY) * s, eps);
    EXPECT_GE(band.y + band.h, H - eps);
    EXPECT_NEAR(band.x, W / 2 - (540 + extraX) * s, eps);
    EXPECT_NEAR(band.x + band.w, W / 2 + (540 + extraX) * s, eps);

    Rect item = h.find("Canvas/Item")->worldBounds();
    // The item's left edge is 100 - 200 / 2 = 0 and its lower edge -300 - 160 / 2 = -380. No extra
    // term appears, since an object without ScreenFill only follows the centre and the scale.
    EXPECT_NEAR(item.x, W / 2 + 0 * s, eps);
    EXPECT_NEAR(item.y, H / 2 - 380 * s, eps);
    EXPECT_NEAR(item.w, 200 * s, eps);
    EXPECT_NEAR(item.h, 160 * s, eps);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenFillTest,
                         ::testing::Values(Screen{"reference", 1080, 1920}, Screen{"tall_phone", 1170, 2532},
                                           Screen{"landscape_window", 1280, 720}, Screen{"square", 900, 900}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

TEST(ScreenFill, FollowsTheScreenWhenItChangesShape) {
    Harness h(1, 1080, 1920);
    h.engine().addScene("S", [](Scene& s) {
        GameObject* c = s.createObject("Canvas");
        c->addComponent<Canvas>();
        GameObject* g = s.createObject("Backdrop", c);
        g->size = {1080, 1920};
        g->addComponent<ScreenFill>()->keepShape = false;
    });
    h.load("S");
    InputEvent resize;
    resize.type = InputEvent::Type::Resize;
    resize.width = 1080;
    resize.height = 2400;
    // The resize takes effect through a step, so the bounds are read only after it.
    h.step({resize});
    EXPECT_NEAR(h.find("Canvas/Backdrop")->worldBounds().h, 2400, 0.01f);
    resize.height = 1920;
    h.step({resize});
    EXPECT_NEAR(h.find("Canvas/Backdrop")->worldBounds().h, 1920, 0.01f) << "shrinks back, not only grows";
}

} // namespace
