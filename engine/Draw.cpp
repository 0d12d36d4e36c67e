/*
 * Decides whether two draw lists describe the same picture. Sizes, clear colour, item count and
 * viewport are compared first, then the items pair by pair, each by the fields its kind uses.
 */
#include "Platform.h"

namespace engine {

static bool same(const DrawImage& a, const DrawImage& b) {
    for (int i = 0; i < 4; ++i)
        if (!(a.corners[i] == b.corners[i])) return false;
    return a.picture == b.picture && a.u0 == b.u0 && a.v0 == b.v0 && a.u1 == b.u1 && a.v1 == b.v1 &&
           a.color == b.color && a.pixelWidth == b.pixelWidth && a.pixelHeight == b.pixelHeight;
}

static bool same(const DrawText& a, const DrawText& b) {
    return a.text == b.text && a.box.x == b.box.x && a.box.y == b.box.y && a.box.w == b.box.w && a.box.h == b.box.h &&
           a.fontPx == b.fontPx && a.color == b.color && a.align == b.align && a.bold == b.bold;
}

bool DrawList::operator==(const DrawList& o) const {
    if (screenWidth != o.screenWidth || screenHeight != o.screenHeight || !(clear == o.clear) ||
        items.size() != o.items.size())
        return false;
    if (viewport.x != o.viewport.x || viewport.y != o.viewport.y || viewport.w != o.viewport.w ||
        viewport.h != o.viewport.h)
        return false;
    // Equal counts were checked above, so i is valid in both lists. Order counts: the same items
    // in another order compare unequal.
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& a = items[i];
        const DrawItem& b = o.items[i];
        if (a.kind != b.kind) return false;
        // A reused item may keep old values in the member its kind doesn't use, so that member is
        // ignored.
        if (a.kind == DrawItem::Kind::Image ? !same(a.image, b.image) : !same(a.text, b.text)) return false;
    }
    return true;
}

} // namespace engine
