// Layout: the canvases fitted to the screen and every layout component applied.
#include "Engine.h"

namespace engine {

// Hidden subtrees are skipped (they are laid out when they become active),
// except in the pass right after a load, before anything is active.
static void layoutTree(GameObject& g, Vec2 visible, bool hiddenToo) {
    if (g.destroyed() || (!hiddenToo && !g.activeInHierarchy())) return;
    if (g.componentKinds() & (kScreenFillKind | kLayoutKind)) applyOwnLayout(g, visible);
    for (size_t i = 0; i < g.children().size(); ++i) layoutTree(*g.children()[i], visible, hiddenToo);
}

static bool hasCanvas(const GameObject& g) {
    if (!(g.componentKinds() & kCanvasKind)) return false;
    for (auto& c : g.components())
        if ((c->kinds() & kCanvasKind) && !c->destroyed()) return true;
    return false;
}

void Engine::applyLayoutsAndCanvases(bool hiddenToo) {
    float s = canvasScale();
    forEachLoadedRoot([&](GameObject& r) {
        if (hasCanvas(r)) {
            r.size = {kReferenceWidth, kReferenceHeight};
            r.pivot = {0.5f, 0.5f};
            r.localPosition = {screenW_ * 0.5f, screenH_ * 0.5f, 0};
            r.localScale = {s, s, 1};
            r.localRotation = 0;
        }
        layoutTree(r, {screenW_ / s, screenH_ / s}, hiddenToo);
    });
}

} // namespace engine
