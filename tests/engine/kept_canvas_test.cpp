// The window's texture path: the kept picture takes only what changed, the back
// buffer gets only what it lacks, and the screen ends up showing exactly what a
// whole redraw gives, whatever the back buffer does between presents.
#include <gtest/gtest.h>

#include <cstdlib>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/KeptCanvas.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SdlDraw.h"

using engine::Color;
using engine::DrawItem;
using engine::DrawList;
using engine::Vec2;
using platform::BackBuffer;
using platform::BackBufferDamage;
using platform::KeptCanvas;

namespace {

constexpr int kW = 120, kH = 160;

DrawItem box(const std::string& picture, float x, float y, float w, float h, Color color) {
    DrawItem item;
    item.image.picture = picture;
    item.image.corners[0] = {x, y};
    item.image.corners[1] = {x + w, y};
    item.image.corners[2] = {x + w, y + h};
    item.image.corners[3] = {x, y + h};
    item.image.color = color;
    item.image.pixelWidth = static_cast<int>(w);
    item.image.pixelHeight = static_cast<int>(h);
    return item;
}

DrawList scene() {
    DrawList list;
    list.screenWidth = kW;
    list.screenHeight = kH;
    list.clear = Color::rgb255(10, 20, 30);
    list.viewport = {0, 0, kW, kH};
    list.items.push_back(box("#vgrad", 0, 0, kW, kH, Color::rgb255(90, 160, 220)));
    list.items.push_back(box("#round:30", 10, 10, 50, 50, Color::rgb255(250, 120, 20)));
    list.items.push_back(box("#circle", 40, 30, 40, 40, Color::rgb255(40, 200, 90)));
    DrawItem label;
    label.kind = DrawItem::Kind::Text;
    label.text.text = "Level 7";
    label.text.box = {10, 125, 100, 30};
    label.text.fontPx = 20;
    label.text.color = Color::white();
    list.items.push_back(label);
    return list;
}

long area(const std::vector<SDL_Rect>& rects) {
    long n = 0;
    for (const SDL_Rect& r : rects) n += static_cast<long>(r.w) * r.h;
    return n;
}

// Pixels with a channel off by more than rounding: on SDL's software renderer a
// picture tinted or scaled once into a pose blends, at its smoothed edges, within
// a few levels of a direct copy, while a missed or stale rect is off by far more.
int differingPixels(SDL_Surface* a, SDL_Surface* b) {
    int n = 0;
    for (int y = 0; y < a->h; ++y) {
        const Uint8* ra = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
        const Uint8* rb = static_cast<const Uint8*>(b->pixels) + y * b->pitch;
        for (int x = 0; x < a->w; ++x) {
            bool off = false;
            for (int c = 0; c < 4; ++c) off = off || std::abs(ra[4 * x + c] - rb[4 * x + c]) > 8;
            n += off;
        }
    }
    return n;
}

// How the simulated window's back buffer behaves at a present.
enum class Presents {
    Swap,      // double buffering: the back buffer then holds the frame before last
    Copy,      // the back buffer is copied to the screen and kept
    ShowRects, // only the rects asked are copied to the screen, no present
};

// A window of SDL's software renderer drawing into a surface: the renderer's
// target is the back buffer, and a second surface is what the screen shows.
class KeptCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(whole.init(error)) << error; // also starts SDL_ttf and SDL_image
        ASSERT_TRUE(platform::locateFonts(PICTOLINK_SOURCE_DIR, fonts, error)) << error;
        // The kept texture's format throughout, as blending rounds by format.
        back = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        screen = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        reference = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(back && screen && reference);
        SDL_SetSurfaceBlendMode(back, SDL_BLENDMODE_NONE); // shown as it is
        renderer = SDL_CreateSoftwareRenderer(back);
        referenceRenderer = SDL_CreateSoftwareRenderer(reference);
        ASSERT_TRUE(renderer && referenceRenderer);
        draw = std::make_unique<platform::SdlDraw>(renderer, PICTOLINK_SOURCE_DIR, fonts);
        referenceDraw = std::make_unique<platform::SdlDraw>(referenceRenderer, PICTOLINK_SOURCE_DIR, fonts);
    }
    void TearDown() override {
        canvas.reset();
        draw.reset();
        referenceDraw.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (referenceRenderer) SDL_DestroyRenderer(referenceRenderer);
        SDL_FreeSurface(back);
        SDL_FreeSurface(screen);
        SDL_FreeSurface(reference);
        renderer = referenceRenderer = nullptr;
        back = screen = reference = nullptr;
        swaps = 0;
    }
    // A fresh window.
    void reopen(Presents how) {
        TearDown();
        SetUp();
        open(how);
    }
    void open(Presents how) {
        presents = how;
        BackBuffer buffer;
        if (how == Presents::Swap) buffer.age = [this] { return swaps >= 2 ? 2 : 0; }; // new buffers are unknown
        if (how == Presents::Copy) buffer.age = [this] { return swaps >= 1 ? 1 : 0; };
        if (how == Presents::ShowRects)
            buffer.showRects = [this](const std::vector<SDL_Rect>& rects) {
                shown.insert(shown.end(), rects.begin(), rects.end());
                for (SDL_Rect r : rects) SDL_BlitSurface(back, &r, screen, &r);
                return true;
            };
        canvas = std::make_unique<KeptCanvas>(renderer, *draw, buffer);
    }
    // One frame through the canvas, then what the window does at a present.
    void frame(const DrawList& list) {
        shown.clear();
        ASSERT_TRUE(canvas->drawFrame(list, false));
        canvas->present();
        SDL_RenderFlush(renderer);
        if (presents == Presents::ShowRects && !canvas->shownInPlace()) {
            // Swapped instead: the screen shows the back buffer, which is then undefined.
            SDL_BlitSurface(back, nullptr, screen, nullptr);
            SDL_FillRect(back, nullptr, SDL_MapRGB(back->format, 255, 0, 255));
        } else if (presents == Presents::Swap) {
            std::vector<Uint8> held(static_cast<Uint8*>(back->pixels),
                                    static_cast<Uint8*>(back->pixels) + static_cast<std::size_t>(back->pitch) * kH);
            std::memcpy(back->pixels, screen->pixels, held.size());
            std::memcpy(screen->pixels, held.data(), held.size());
            ++swaps;
        } else if (presents == Presents::Copy) {
            SDL_BlitSurface(back, nullptr, screen, nullptr);
            ++swaps;
        }
        referenceDraw->draw(list); // the whole frame, straight onto a surface
        SDL_RenderFlush(referenceRenderer);
    }

    platform::OffscreenRenderer whole{kW, kH}; // brings up SDL_ttf and SDL_image
    platform::FontFiles fonts;
    SDL_Surface* back = nullptr;
    SDL_Surface* screen = nullptr;
    SDL_Surface* reference = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Renderer* referenceRenderer = nullptr;
    std::unique_ptr<platform::SdlDraw> draw, referenceDraw;
    std::unique_ptr<KeptCanvas> canvas;
    Presents presents = Presents::Swap;
    int swaps = 0;
    std::vector<SDL_Rect> shown;
};

} // namespace

TEST_F(KeptCanvasTest, TheScreenShowsWhatAWholeRedrawGivesFrameAfterFrame) {
    struct Case {
        const char* what;
        Presents presents;
        long mostCopiedForTheSmallMove; // pixels put on the back buffer for a 40 px card moved 5 px
    };
    const std::vector<Case> cases = {
        {"double-buffered swap", Presents::Swap, 2L * 49 * 44},
        {"kept back buffer", Presents::Copy, 49L * 44},
        {"rects shown in place", Presents::ShowRects, 49L * 44},
    };
    const std::vector<std::function<void(DrawList&)>> changes = {
        [](DrawList&) {},
        [](DrawList& l) { l.items[2].image.color = Color::rgb255(255, 255, 0); },
        [](DrawList& l) { l.items.back().text.text = "Level 8"; },
        [](DrawList& l) { l.items.push_back(box("#circle", 70, 90, 30, 30, Color::white())); },
        [](DrawList& l) { l.items.erase(l.items.begin() + 1); },
        [](DrawList& l) { l.clear = Color::rgb255(200, 0, 0); },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reopen(c.presents);
        DrawList list = scene();
        for (std::size_t i = 0; i < changes.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            changes[i](list);
            frame(list);
            ASSERT_EQ(differingPixels(screen, reference), 0);
        }
        // Settled; a 40 x 40 card moves 5 px: the back buffer gets its old and
        // new places and what it missed, no more.
        frame(list);
        frame(list);
        for (auto& corner : list.items[1].image.corners) corner = corner + Vec2{5, 0};
        frame(list);
        EXPECT_EQ(differingPixels(screen, reference), 0);
        EXPECT_GT(area(canvas->lastCopies()), 45L * 40L);
        EXPECT_LE(area(canvas->lastCopies()), c.mostCopiedForTheSmallMove);
        if (c.presents == Presents::ShowRects) {
            EXPECT_EQ(area(shown), area(canvas->lastCopies()));
        }
    }
}

TEST_F(KeptCanvasTest, AnUnknownBackBufferIsCopiedWholeAndSomethingElsePresentedIsRedrawn) {
    open(Presents::Swap);
    DrawList list = scene();
    frame(list);
    frame(list);
    frame(list);
    list.items[2].image.color = Color::white();
    frame(list);
    EXPECT_LT(area(canvas->lastCopies()), kW * kH);

    // A blank first frame of the window's own: the next copy is whole.
    canvas->forgetBackBuffer();
    SDL_FillRect(back, nullptr, 0);
    list.items[2].image.color = Color::black();
    frame(list);
    EXPECT_EQ(area(canvas->lastCopies()), kW * kH);
    EXPECT_EQ(differingPixels(screen, reference), 0);

    // Shown in place, the back buffer is drawn into again whole.
    reopen(Presents::ShowRects);
    frame(list);
    frame(list);
    canvas->forgetBackBuffer();
    SDL_FillRect(back, nullptr, 0);
    frame(list);
    EXPECT_EQ(area(shown), kW * kH);
    EXPECT_EQ(differingPixels(screen, reference), 0);

    // A frame the window wants whole (the first, exposed, a new size) is
    // swapped, as the driver may hold the back buffer at the old size until
    // then; the next is drawn whole in place, though nothing changed.
    shown.clear();
    ASSERT_TRUE(canvas->drawFrame(list, true));
    canvas->present();
    EXPECT_FALSE(canvas->shownInPlace());
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(canvas->settled());
    SDL_FillRect(back, nullptr, 0); // undefined after the swap
    frame(list);
    EXPECT_TRUE(canvas->shownInPlace());
    EXPECT_EQ(area(shown), kW * kH);
    EXPECT_EQ(differingPixels(screen, reference), 0);
}

TEST(BackBufferDamageTest, CopiesTheChangesOfEveryFrameTheBufferMissed) {
    const SDL_Rect screen{0, 0, 100, 100};
    const SDL_Rect a{0, 0, 10, 10}, b{50, 50, 10, 10}, c{80, 0, 5, 5};
    BackBufferDamage stale;
    // Nothing known yet: everything, whatever the age says.
    EXPECT_EQ(area(stale.plan({a}, 1, screen)), 100L * 100L);
    EXPECT_EQ(area(stale.plan({b}, 1, screen)), 100L);
    EXPECT_EQ(area(stale.plan({c}, 2, screen)), 125L);       // b and c
    EXPECT_EQ(area(stale.plan({a}, 3, screen)), 225L);       // c, b and a
    EXPECT_EQ(area(stale.plan({}, 0, screen)), 100L * 100L); // an unknown age
    EXPECT_EQ(area(stale.plan({}, 1, screen)), 0L);          // nothing changed
    // Older than the frames kept (or than the frames since the start): everything.
    EXPECT_EQ(area(stale.plan({a}, BackBufferDamage::kKeptFrames + 1, screen)), 100L * 100L);
    stale.forget();
    stale.plan({a}, 1, screen);
    EXPECT_EQ(area(stale.plan({b}, 2, screen)), 100L * 100L); // reaches past what was forgotten
}
