// Pointer input: the hit test, hover, press, click and drag, and the frame's events.
#include "Engine.h"

#include <algorithm>

#include "UI.h"
#include "detail/Handlers.h"

namespace engine {
using detail::handlerUp;
using detail::sendTo;

// world must be g's full matrix, parents included. One matching image is enough for a hit.
static bool hitsImage(const GameObject& g, const Affine& world, Vec2 p) {
    if (!(g.componentKinds() & kImageKind)) return false;
    for (auto& c : g.components()) {
        if (!(c->kinds() & kImageKind)) continue;
        auto* img = static_cast<Image*>(c.get());
        if (!img->enabled() || !img->raycastTarget || img->destroyed()) continue;
        // The point is taken into the object's own space, so the plain rectangle test also holds
        // for rotated and scaled images.
        Vec2 l = world.inverse().apply(p);
        Rect r = g.localRect();
        if (!r.contains(l)) continue;
        if (img->hitShape) {
            // Turns the point into fractions of the rectangle: with r.x -50 and r.w 200, a local x
            // of 50 gives 0.5. A zero size divides by 1 instead.
            Vec2 uv{(l.x - r.x) / (r.w > 0 ? r.w : 1), (l.y - r.y) / (r.h > 0 ? r.h : 1)};
            // Outside the shape only this image is passed over; another on the same object may
            // still be hit.
            if (!img->hitShape(uv)) continue;
        }
        return true;
    }
    return false;
}

// Doesn't stop at the first hit. Each later one replaces it, so children win over parents and
// later siblings over earlier ones.
static void raycastTree(GameObject& g, const Affine& parent, Vec2 p, GameObject*& hit) {
    if (!g.activeInHierarchy() || g.destroyed()) return;
    Affine m = parent * g.localMatrix();
    if (hitsImage(g, m, p)) hit = &g;
    for (auto& ch : g.children()) raycastTree(*ch, m, p, hit);
}

GameObject* Engine::raycast(Vec2 p) const {
    GameObject* hit = nullptr;
    Affine id;
    // hit carries over from root to root, so a later root wins over an earlier one. Null means no
    // image lies under the point.
    forEachLoadedRoot([&](GameObject& r) { raycastTree(r, id, p, hit); });
    return hit;
}

// Hover covers the hit object and all its parents. Moving from C to D, both children of B, sends
// an exit to C and an enter to D, while B hears nothing.
void Engine::updateHover(PointerEvent& ev) {
    // The new chain is built in the list kept from the last move, then the two
    // swap: a move allocates nothing once the lists have grown to the tree's depth.
    hoverBefore_.clear();
    for (GameObject* g = ev.currentHit.get(); g; g = g->parent()) hoverBefore_.emplace_back(g);
    // From here hovered_ holds the new chain and hoverBefore_ the old one.
    hoverBefore_.swap(hovered_);
    auto contains = [](const std::vector<Ref<GameObject>>& v, GameObject* g) {
        return std::any_of(v.begin(), v.end(), [&](const Ref<GameObject>& r) { return r.get() == g; });
    };
    const std::vector<Ref<GameObject>>& old = hoverBefore_;
    const std::vector<Ref<GameObject>>& chain = hovered_;
    // Chains run from the hit object up to its root, so exits go innermost first. Enters walk the
    // chain backwards, outermost first.
    for (auto& o : old)
        if (GameObject* g = o.get(); g && !contains(chain, g))
            sendTo<PointerExitHandler>(g, [&](PointerExitHandler& h) { h.onPointerExit(ev); });
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (GameObject* g = it->get(); g && !contains(old, g))
            sendTo<PointerEnterHandler>(g, [&](PointerEnterHandler& h) { h.onPointerEnter(ev); });
}

void Engine::dispatchPointer(const InputEvent& e) {
    PointerEvent ev;
    // Must be taken before a case below overwrites pointerPos_.
    ev.delta = e.position - pointerPos_;
    ev.position = e.position;
    ev.pressPosition = pressPos_;
    switch (e.type) {
    case InputEvent::Type::PointerMove: {
        pointerPos_ = e.position;
        ev.currentHit = raycast(e.position);
        ev.pressObject = pressObj_;
        updateHover(ev);
        if (!pressed_) break;
        GameObject* drag = dragObj_.get();
        // The threshold grows with the canvas scale but never falls below a quarter of its value.
        // A threshold of 10 needs 20 at scale 2, and 2.5 at scale 0.1.
        if (!dragging_ && drag &&
            (e.position - pressPos_).length() >= dragThresholdPx * std::max(canvasScale(), 0.25f)) {
            dragging_ = true;
            clickObj_.reset(); // a drag is never a click
            sendTo<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.onBeginDrag(ev); });
        }
        // dragObj_ is read again because onBeginDrag may have destroyed the object. The move that
        // starts a drag also delivers its first onDrag.
        if (dragging_ && (drag = dragObj_.get())) sendTo<DragHandler>(drag, [&](DragHandler& h) { h.onDrag(ev); });
        break;
    }
    case InputEvent::Type::PointerDown: {
        pointerPos_ = e.position;
        pressPos_ = e.position;
        ev.pressPosition = pressPos_;
        ev.delta = {};
        GameObject* hit = raycast(e.position);
        ev.currentHit = hit;
        // A touch may arrive without an earlier move, so hover is brought up to date before the
        // press is sent.
        updateHover(ev);
        pressed_ = true;
        dragging_ = false;
        GameObject* down = handlerUp<PointerDownHandler>(hit);
        GameObject* click = handlerUp<PointerClickHandler>(hit);
        // Press and click targets are kept apart: a child may take the press while a parent with a
        // click handler still gets the click.
        pressObj_ = down ? down : click;
        clickObj_ = click;
        dragObj_ = handlerUp<DragHandler>(hit);
        ev.pressObject = pressObj_;
        if (down) sendTo<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.onPointerDown(ev); });
        break;
    }
    case InputEvent::Type::PointerUp: {
        pointerPos_ = e.position;
        // A release with no press behind it is ignored, such as one after a scene load, which
        // clears pressed_.
        if (!pressed_) break;
        GameObject* hit = raycast(e.position);
        ev.currentHit = hit;
        ev.pressObject = pressObj_;
        pressed_ = false;
        releasedThisFrame_ = true;
        sendTo<PointerUpHandler>(pressObj_.get(), [&](PointerUpHandler& h) { h.onPointerUp(ev); });
        // A click needs the release to resolve to the same click handler as the press. Sliding off
        // a control and letting go cancels it.
        if (!dragging_ && clickObj_ && handlerUp<PointerClickHandler>(hit) == clickObj_.get())
            sendTo<PointerClickHandler>(clickObj_.get(), [&](PointerClickHandler& h) { h.onPointerClick(ev); });
        // Comes after onPointerUp, and dragObj_ must stay set until it is sent.
        if (dragging_) sendTo<EndDragHandler>(dragObj_.get(), [&](EndDragHandler& h) { h.onEndDrag(ev); });
        dragging_ = false;
        pressObj_.reset();
        clickObj_.reset();
        dragObj_.reset();
        updateHover(ev);
        break;
    }
    default: break;
    }
}

void Engine::dispatchInput(const std::vector<InputEvent>& events) {
    // The pointer steps of an earlier key press go first, one group a frame,
    // so a carried picture's drag and drop reach the triggers as a finger's would.
    if (!keyPointer_.empty()) {
        std::vector<InputEvent> group = std::move(keyPointer_.front());
        // The group leaves the queue before its events run. Steps queued by a key in this frame's
        // events wait for the next frame at the earliest.
        keyPointer_.erase(keyPointer_.begin());
        for (const InputEvent& e : group) dispatchPointer(e);
    }
    for (const InputEvent& e : events) {
        switch (e.type) {
        case InputEvent::Type::PointerDown:
            // Only a real press hides the focus and ends a carry. Steps made from keys go straight
            // to dispatchPointer above, so they leave both alone.
            focusVisible_ = false;
            carried_.reset();
            dispatchPointer(e);
            break;
        case InputEvent::Type::PointerMove:
        case InputEvent::Type::PointerUp: dispatchPointer(e); break;
        case InputEvent::Type::KeyDown: onKey(e.key); break;
        case InputEvent::Type::Resize: setScreenSize(e.width, e.height); break;
        case InputEvent::Type::FocusLost:
            focused_ = false;
            broadcastApp(true, false);
            break;
        case InputEvent::Type::FocusGained:
            focused_ = true;
            broadcastApp(true, true);
            break;
        // Pause and resume leave focused_ unchanged; only the focus events and setCovered set it
        // here.
        case InputEvent::Type::Paused: broadcastApp(false, true); break;
        case InputEvent::Type::Resumed: broadcastApp(false, false); break;
        case InputEvent::Type::Quit: quitRequested_ = true; break;
        }
    }
}

} // namespace engine
