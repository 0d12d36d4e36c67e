// Redrawing only what changed must leave exactly the picture a whole redraw
// gives, and must touch only the places that changed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SdlDraw.h"

using engine::Color;
using engine::DrawItem;
using engine::DrawList;
using engine::Vec2;

namespace {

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

DrawItem label(const std::string& text, float x, float y, float w, float h) {
    DrawItem item;
    item.kind = DrawItem::Kind::Text;
    item.text.text = text;
    item.text.box = {x, y, w, h};
    item.text.fontPx = 20;
    item.text.color = Color::white();
    return item;
}

// A small screen: a backdrop, overlapping cards, a turned one and a label.
DrawList scene() {
    DrawList list;
    list.screenWidth = 120;
    list.screenHeight = 160;
    list.clear = Color::rgb255(10, 20, 30);
    list.viewport = {0, 0, 120, 160};
    list.items.push_back(box("#vgrad", 0, 0, 120, 160, Color::rgb255(90, 160, 220)));
    list.items.push_back(box("#round:30", 10, 10, 50, 50, Color::rgb255(250, 120, 20)));
    list.items.push_back(box("#circle", 40, 30, 40, 40, Color::rgb255(40, 200, 90)));
    DrawItem turned = box("#rect", 70, 90, 30, 30, Color::rgb255(200, 30, 60));
    turned.image.corners[1] = {95, 80};
    turned.image.corners[2] = {105, 105};
    turned.image.corners[3] = {80, 115};
    list.items.push_back(turned);
    list.items.push_back(label("Level 7", 10, 125, 100, 30));
    return list;
}

// Channels that differ by more than rounding: a picture the software renderer
// has tinted or scaled once into a pose blends within a level or two of a
// direct copy, while a missed or doubled redraw is off by far more.
int differingPixels(SDL_Surface* a, SDL_Surface* b) {
    int n = 0;
    for (int y = 0; y < a->h; ++y) {
        const Uint8* ra = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
        const Uint8* rb = static_cast<const Uint8*>(b->pixels) + y * b->pitch;
        for (int x = 0; x < a->w * 4; ++x) n += std::abs(ra[x] - rb[x]) > 2;
    }
    return n;
}

class PartialRedraw : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(partial.init(error)) << error;
        ASSERT_TRUE(whole.init(error)) << error;
        partial.setRedrawChangesOnly(true);
    }
    platform::OffscreenRenderer partial{120, 160};
    platform::OffscreenRenderer whole{120, 160};
};

} // namespace

TEST_F(PartialRedraw, LeavesThePictureAWholeRedrawGives) {
    struct Change {
        const char* what;
        std::function<void(DrawList&)> apply;
    };
    const std::vector<Change> changes = {
        {"a card moves over another",
         [](DrawList& l) {
             for (auto& c : l.items[1].image.corners) c = c + Vec2{25, 12};
         }},
        {"a card changes colour", [](DrawList& l) { l.items[2].image.color = Color::rgb255(255, 255, 0); }},
        {"a card goes away", [](DrawList& l) { l.items.erase(l.items.begin() + 2); }},
        {"a card comes on top", [](DrawList& l) { l.items.push_back(box("#circle", 5, 100, 30, 30, Color::white())); }},
        {"a card slips underneath",
         [](DrawList& l) { l.items.insert(l.items.begin() + 1, box("#rect", 30, 20, 60, 20, Color::black())); }},
        {"the label counts up", [](DrawList& l) { l.items.back().text.text = "Level 8"; }},
        {"the turned card turns on",
         [](DrawList& l) {
             for (auto& c : l.items[3].image.corners) c = {c.y - 10, 200 - c.x};
         }},
        {"the background changes",
         [](DrawList& l) {
             l.clear = Color::rgb255(200, 0, 0);
             l.items.erase(l.items.begin());
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        DrawList before = scene();
        partial.present(before);
        DrawList after = before;
        change.apply(after);
        partial.present(after);
        whole.present(after);
        EXPECT_EQ(differingPixels(partial.surface(), whole.surface()), 0);
        EXPECT_LT(partial.lastRedrawnPixels(), 120L * 160L + 1);
    }
}

// A decoration breathing in place over a stack of pictures: from its second
// pose on, what lies under it is copied back rather than drawn again, and the
// picture stays that of a whole redraw, also after something under it changes.
TEST_F(PartialRedraw, ABreathingDecorationOverAStillStackLooksAsAWholeRedraw) {
    DrawList list = scene();
    partial.present(list);
    for (int pose = 0; pose < 30; ++pose) {
        SCOPED_TRACE("pose " + std::to_string(pose));
        const float grow = 3.0f * std::sin(pose * 0.5f);
        DrawItem& circle = list.items[2];
        circle.image.corners[0] = {40 - grow, 30 - grow};
        circle.image.corners[1] = {80 + grow, 30 - grow};
        circle.image.corners[2] = {80 + grow, 70 + grow};
        circle.image.corners[3] = {40 - grow, 70 + grow};
        if (pose == 15) list.items[1].image.color = Color::rgb255(20, 120, 250); // under it, once
        if (pose == 22) list.items[0].image.color = Color::rgb255(250, 250, 120);
        partial.present(list);
        whole.present(list);
        ASSERT_EQ(differingPixels(partial.surface(), whole.surface()), 0);
    }
    EXPECT_GT(partial.draw()->backdropCopies(), 10u);
}

// A loop that comes back to the same poses (a label breathing with it): from
// the second time a pose is seen, its whole area is kept as drawn and later
// copied in one piece; the picture stays that of a whole redraw, also when
// something under the loop changes and what was kept is let go.
TEST_F(PartialRedraw, ALoopsPosesAreKeptAndStillLookAsAWholeRedraw) {
    DrawList list = scene();
    list.items.push_back(label("Play", 30, 35, 60, 30)); // over the circle
    partial.present(list);
    const float grows[] = {0, 1, 2, 3, 3, 2, 1};
    std::uint64_t copiesBefore = 0;
    for (int pose = 0; pose < 7 * 5; ++pose) {
        SCOPED_TRACE("pose " + std::to_string(pose));
        const float grow = grows[pose % 7];
        DrawItem& circle = list.items[2];
        circle.image.corners[0] = {40 - grow, 30 - grow};
        circle.image.corners[1] = {80 + grow, 30 - grow};
        circle.image.corners[2] = {80 + grow, 70 + grow};
        circle.image.corners[3] = {40 - grow, 70 + grow};
        list.items.back().text.fontPx = 20 + grow;
        if (pose == 21) {
            // Something under it changes between two poses: what was kept goes.
            EXPECT_GT(partial.draw()->cachedComposites(), 0u);
            copiesBefore = partial.draw()->compositeCopies();
            list.items[1].image.color = Color::rgb255(20, 120, 250);
            partial.present(list);
            whole.present(list);
            ASSERT_EQ(differingPixels(partial.surface(), whole.surface()), 0);
            EXPECT_EQ(partial.draw()->cachedComposites(), 0u);
        }
        partial.present(list);
        whole.present(list);
        ASSERT_EQ(differingPixels(partial.surface(), whole.surface()), 0);
    }
    EXPECT_GT(copiesBefore, 4u);
}

TEST_F(PartialRedraw, TouchesOnlyWhatChanged) {
    DrawList list = scene();
    partial.present(list);
    EXPECT_EQ(partial.lastRedrawnPixels(), 120L * 160L); // the first frame is drawn whole

    partial.present(list);
    EXPECT_EQ(partial.lastRedrawnPixels(), 0); // nothing changed, nothing drawn

    // A 40 x 40 card moved by 5 px: its old and new places, a little margin, no more.
    for (auto& c : list.items[2].image.corners) c = c + Vec2{5, 0};
    partial.present(list);
    EXPECT_GT(partial.lastRedrawnPixels(), 45L * 40L);
    EXPECT_LE(partial.lastRedrawnPixels(), 49L * 44L);
}

TEST(DamageRects, MergeWhatTouchesAndCollapsePastTheLimit) {
    std::vector<SDL_Rect> damage;
    platform::addDamage(damage, {0, 0, 10, 10});
    platform::addDamage(damage, {50, 50, 10, 10});
    ASSERT_EQ(damage.size(), 2u);
    // Bridging both: the three become one.
    platform::addDamage(damage, {5, 5, 50, 50});
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].x, 0);
    EXPECT_EQ(damage[0].w, 60);
    platform::addDamage(damage, {0, 0, 0, 10}); // empty: ignored
    EXPECT_EQ(damage.size(), 1u);

    damage.clear();
    for (int i = 0; i < 5; ++i) platform::addDamage(damage, {i * 20, 0, 5, 5}, 4);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].w, 85);
}
