// Drawing: the draw list built from the scene tree, with the keyboard focus ring.
#include "Engine.h"

#include <algorithm>
#include <cmath>

#include "AssetFiles.h"
#include "UI.h"
#include "detail/Walks.h"

namespace engine {
using detail::usable;

// The list is rebuilt in place: an item that looks as it did last frame keeps
// its strings (no allocation), and the list notes whether anything differs.
namespace {
// Writes over the previous build's items, with count as the cursor. One difference anywhere sets
// changed, and nothing here clears it. Fields that aren't set keep the values of the item formerly
// in that slot, so a caller must set each field of the kind it draws, and call finish() after the
// last item.
struct DrawListWriter {
    std::vector<DrawItem>& items;
    size_t count = 0;
    bool changed = false;

    // The reference points into the vector, so use it only until the following next(), which may
    // grow the vector and move the items.
    DrawItem& next(DrawItem::Kind kind) {
        if (count == items.size()) {
            items.emplace_back();
            changed = true;
        }
        DrawItem& item = items[count++];
        if (item.kind != kind) {
            item.kind = kind;
            changed = true;
        }
        return item;
    }
    template <class T>
    void set(T& field, const T& value) {
        if (!(field == value)) {
            field = value;
            changed = true;
        }
    }
    void setText(std::string& field, const std::string& value) {
        if (field != value) {
            field = value; // reuses the old capacity when it fits
            changed = true;
        }
    }
    // Drops the tail left from a longer build: after 10 items last time and 7 now, the last 3 go
    // and the list counts as changed.
    void finish() {
        if (count != items.size()) {
            items.resize(count);
            changed = true;
        }
    }
};

// A ring round a control: a dark edge under a bright line, seen on light and dark alike.
void focusRing(DrawListWriter& out, const GameObject& g, const std::string& picture, Color edge, Color color) {
    Rect b = g.worldBounds();
    // The gap is 8% of the shorter side, but at least 6 pixels. A 200 by 100 control gets 8, so
    // the edge layer grows by 11 and the bright one by 8.
    float pad = std::max(6.0f, 0.08f * std::min(b.w, b.h));
    for (int layer = 0; layer < 2; ++layer) {
        float grow = layer == 0 ? pad + 3 : pad;
        Rect r{b.x - grow, b.y - grow, b.w + 2 * grow, b.h + 2 * grow};
        int pw = static_cast<int>(std::lround(r.w)), ph = static_cast<int>(std::lround(r.h));
        if (pw <= 0 || ph <= 0) continue;
        DrawImage& di = out.next(DrawItem::Kind::Image).image;
        out.setText(di.picture, picture);
        out.set(di.corners[0], Vec2{r.xMin(), r.yMin()});
        out.set(di.corners[1], Vec2{r.xMax(), r.yMin()});
        out.set(di.corners[2], Vec2{r.xMax(), r.yMax()});
        out.set(di.corners[3], Vec2{r.xMin(), r.yMax()});
        out.set(di.u0, 0.0f);
        out.set(di.v0, 0.0f);
        out.set(di.u1, 1.0f);
        out.set(di.v1, 1.0f);
        out.set(di.color, layer == 0 ? edge : color);
        out.set(di.pixelWidth, pw);
        out.set(di.pixelHeight, ph);
    }
}

bool sameRect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Walks depth first, handing the combined matrix down so that no object climbs its ancestors
// again. Later items cover earlier ones, so children lie over their parent and later siblings over
// earlier ones. An inactive or destroyed object hides its whole subtree.
void drawTree(const GameObject& g, const Affine& parent, DrawListWriter& out) {
    if (!g.activeInHierarchy() || g.destroyed()) return;
    Affine m = parent * g.localMatrix();
    // Only a quick filter: a bit may outlive its component, so each component is tested again
    // below.
    if (g.componentKinds() & (kImageKind | kTextKind)) {
        Rect r = g.localRect();
        for (auto& c : g.components()) {
            if (!(c->kinds() & (kImageKind | kTextKind)) || c->destroyed() || !c->enabled()) continue;
            if (c->kinds() & kImageKind) {
                auto* img = static_cast<const Image*>(c.get());
                // Every reason to skip is tested before next(), because a slot once taken can't be
                // given back.
                if (img->picture.empty() || img->color.a <= 0.001f || r.w <= 0 || r.h <= 0) continue;
                float f = img->fillAmount();
                if (img->fillMethod != Image::Fill::None && f <= 0) continue;
                // Measured along the transformed sides, so rotation doesn't alter the size, and
                // from the full rect, so a partly filled picture keeps the pixel size of the
                // whole.
                int pw = static_cast<int>(std::lround(m.applyVector({r.w, 0}).length()));
                int ph = static_cast<int>(std::lround(m.applyVector({0, r.h}).length()));
                if (pw <= 0 || ph <= 0) continue;
                Rect q = r;
                float u1 = 1, v1 = 1;
                // Quad and texture range shrink by the same fraction, so the picture is cropped,
                // not squeezed: a width of 200 at 0.25 gives a quad 50 wide with u1 at 0.25.
                if (img->fillMethod == Image::Fill::Horizontal) {
                    q.w = r.w * f;
                    u1 = f;
                } else if (img->fillMethod == Image::Fill::Vertical) {
                    q.h = r.h * f;
                    v1 = f;
                }
                DrawImage& di = out.next(DrawItem::Kind::Image).image;
                // A picture whose file is still to come shows the waiting card (and is asked for).
                out.setText(di.picture, late::shownPicture(img->picture));
                // Corners run lower-left, lower-right, upper-right, upper-left, as in focusRing().
                out.set(di.corners[0], m.apply({q.xMin(), q.yMin()}));
                out.set(di.corners[1], m.apply({q.xMax(), q.yMin()}));
                out.set(di.corners[2], m.apply({q.xMax(), q.yMax()}));
                out.set(di.corners[3], m.apply({q.xMin(), q.yMax()}));
                out.set(di.u0, 0.0f);
                out.set(di.v0, 0.0f);
                out.set(di.u1, u1);
                out.set(di.v1, v1);
                out.set(di.color, img->color);
                out.set(di.pixelWidth, pw);
                out.set(di.pixelHeight, ph);
            } else {
                auto* txt = static_cast<const Text*>(c.get());
                if (txt->text.empty() || txt->color.a <= 0.001f) continue;
                const TextPlacement at = placeText(m, r, txt->fontSize);
                if (at.fontPx < 1) continue;
                DrawText& dt = out.next(DrawItem::Kind::Text).text;
                out.setText(dt.text, txt->text);
                if (!sameRect(dt.box, at.box)) {
                    dt.box = at.box;
                    out.changed = true;
                }
                out.set(dt.fontPx, at.fontPx);
                out.set(dt.color, txt->color);
                out.set(dt.align, txt->align);
                out.set(dt.bold, txt->bold);
            }
        }
    }
    for (auto& ch : g.children()) drawTree(*ch, m, out);
}
} // namespace

void Engine::buildDrawList() {
    DrawListWriter out{drawList_.items};
    // Must come before the new size is stored, or a resize would go unnoticed.
    if (drawList_.screenWidth != screenW_ || drawList_.screenHeight != screenH_) out.changed = true;
    drawList_.screenWidth = screenW_;
    drawList_.screenHeight = screenH_;
    drawList_.clear = {0, 0, 0, 1};
    float s = canvasScale();
    float w = kReferenceWidth * s, h = kReferenceHeight * s;
    // Centres the reference area. A 1080 by 960 screen has scale 0.5, giving a viewport of 540 by
    // 960 at x 270.
    Rect viewport{(screenW_ - w) * 0.5f, (screenH_ - h) * 0.5f, w, h};
    if (!sameRect(drawList_.viewport, viewport)) {
        drawList_.viewport = viewport;
        out.changed = true;
    }
    Affine id;
    // World space is already screen pixels, so roots start from the identity. Persistent roots
    // come after the active scene's and so are drawn over it.
    forEachLoadedRoot([&](GameObject& r) { drawTree(r, id, out); });
    // Rings come last to lie over both scenes, the focus ring above the carried one.
    if (focusVisible_) {
        if (GameObject* c = carried_.get(); usable(c))
            focusRing(out, *c, focusRingPicture, focusRingEdge, Color{0.35f, 0.85f, 0.45f, 1});
        if (GameObject* f = keyboardFocus()) focusRing(out, *f, focusRingPicture, focusRingEdge, focusRingColor);
    }
    out.finish();
    // The first build counts even if nothing differs, so a built list never has revision 0.
    if (out.changed || drawRevision_ == 0) ++drawRevision_;
    drawDirty_ = false;
}

// Rebuilds only when marked dirty. The returned list is the engine's own and is overwritten by the
// next build.
const DrawList& Engine::drawList() {
    if (drawDirty_) buildDrawList();
    return drawList_;
}

uint64_t Engine::drawRevision() {
    // Brings the list up to date first, so the number includes changes not yet built.
    drawList();
    return drawRevision_;
}

void Engine::present() {
    if (renderer_) renderer_->present(drawList());
}

} // namespace engine
