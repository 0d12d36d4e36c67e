// Keyboard focus: which controls a key can reach, moving between them, carrying
// a picture to a place, and the pointer steps a key press stands for.
#include "Engine.h"

#include <algorithm>
#include <cmath>

#include "UI.h"
#include "detail/Handlers.h"
#include "detail/Walks.h"

namespace engine {
using detail::centreOf;
using detail::collectBehaviours;
using detail::handlerUp;
using detail::hasHandler;
using detail::usable;

namespace {
// Appends parents before their children. An inactive or destroyed object cuts off its whole
// subtree.
void collectTappable(GameObject& g, std::vector<GameObject*>& out) {
    if (!g.activeInHierarchy() || g.destroyed()) return;
    if (hasHandler<PointerClickHandler>(g) || hasHandler<PointerDownHandler>(g)) {
        // A Button with interactable off keeps its own object out, but its children are still
        // walked and may qualify.
        auto* b = g.getComponent<Button>();
        if (!b || b->interactable) out.push_back(&g);
    }
    for (auto& c : g.children()) collectTappable(*c, out);
}

// Skips the carried object with everything below it, so a picture can't be offered itself as a
// place to go.
void collectDropPlaces(GameObject& g, const GameObject* carried, std::vector<GameObject*>& out) {
    if (!g.activeInHierarchy() || g.destroyed() || &g == carried) return;
    bool carriedKind = false;
    for (auto& c : g.components())
        if (!c->destroyed() && dynamic_cast<KeyboardCarried*>(c.get())) carriedKind = true;
    // An object that can itself be carried is no place, even with an enabled box. Its children are
    // still searched.
    if (!carriedKind)
        if (auto* box = g.getComponent<BoxCollider2D>(); box && box->enabled()) out.push_back(&g);
    for (auto& c : g.children()) collectDropPlaces(*c, carried, out);
}
} // namespace

// Gives null when focus_ refers to an object that can't be used now, without clearing focus_.
// Callers should ask here before acting on the focus, not read focus_ directly.
GameObject* Engine::keyboardFocus() const {
    GameObject* g = focus_.get();
    return usable(g) ? g : nullptr;
}

// Finds a screen point where a press would land on g itself, not on something covering it. False
// means there is no such point among those tried, and out is then left untouched.
bool Engine::tapPoint(const GameObject& g, Vec2& out) const {
    Rect b = g.worldBounds();
    if (b.w <= 0 || b.h <= 0) return false;
    auto reaches = [&](Vec2 p) {
        if (p.x < 0 || p.y < 0 || p.x > screenW_ || p.y > screenH_) return false;
        GameObject* hit = raycast(p);
        // The same preference as in dispatchPointer: a press handler wins over a click handler.
        // The two must agree, or a key press would reach another object than the one focused.
        GameObject* down = handlerUp<PointerDownHandler>(hit);
        GameObject* target = down ? down : handlerUp<PointerClickHandler>(hit);
        return target == &g;
    };
    Vec2 c = centreOf(b);
    if (reaches(c)) {
        out = c;
        return true;
    }
    // The centre may be covered while an edge is free, so a 5 by 5 grid is tried, from the top row
    // down. With b.x 100 and b.w 200 the columns are at x 120, 160, 200, 240 and 280.
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            Vec2 p{b.x + b.w * (0.1f + 0.2f * static_cast<float>(i)),
                   b.y + b.h * (0.9f - 0.2f * static_cast<float>(j))};
            if (reaches(p)) {
                out = p;
                return true;
            }
        }
    return false;
}

// Lists what the focus may rest on, in reading order. While something is carried these are drop
// places, otherwise tappable controls, so setting or clearing carried_ changes the answer at once.
std::vector<GameObject*> Engine::focusTargets() const {
    std::vector<GameObject*> found;
    std::vector<GameObject*> out;
    const float screenArea = static_cast<float>(screenW_) * static_cast<float>(screenH_);
    if (GameObject* carried = carried_.get(); usable(carried)) {
        forEachLoadedRoot([&](GameObject& r) { collectDropPlaces(r, carried, found); });
        for (GameObject* g : found) {
            Rect b = g->worldBounds();
            Vec2 c = centreOf(b);
            // A drop place needs only its centre on the screen. It is found by its collider, so no
            // pointer hit is asked for as it is for controls.
            if (c.x >= 0 && c.y >= 0 && c.x <= screenW_ && c.y <= screenH_) out.push_back(g);
        }
    } else {
        forEachLoadedRoot([&](GameObject& r) { collectTappable(r, found); });
        Vec2 p;
        for (GameObject* g : found) {
            Rect b = g->worldBounds();
            // A whole-screen catcher (a background, a panel's shade) is no control of its own.
            if (b.w * b.h >= 0.8f * screenArea) continue;
            if (tapPoint(*g, p)) out.push_back(g);
        }
    }
    // Centres are grouped into rows of 3% of the screen height, so slightly uneven controls still
    // read left to right. At height 600 a row is 18: centres at y 300 and 305 both round to 17.
    // The minimum of 1 keeps the division below from using zero.
    const float row = std::max(1.0f, static_cast<float>(screenH_) * 0.03f);
    auto key = [row](const GameObject* g) {
        Vec2 c = centreOf(g->worldBounds());
        // y grows upwards, so the minus puts higher rows first. Within a row the smaller x wins.
        return std::pair{-std::round(c.y / row), c.x};
    };
    // Controls with equal keys stay in hierarchy order, so the Tab order doesn't change from call
    // to call.
    std::stable_sort(out.begin(), out.end(), [&](GameObject* a, GameObject* b) { return key(a) < key(b); });
    return out;
}

void Engine::moveFocus(Key key) {
    std::vector<GameObject*> targets = focusTargets();
    if (targets.empty()) {
        focus_.reset();
        return;
    }
    // Without a current target any key picks the first one, and its direction is ignored.
    auto at = std::find(targets.begin(), targets.end(), focus_.get());
    if (at == targets.end()) {
        focus_ = targets.front();
        return;
    }
    const auto n = static_cast<std::ptrdiff_t>(targets.size());
    std::ptrdiff_t i = at - targets.begin();
    if (key == Key::Tab || key == Key::BackTab) {
        // Adding n - 1 steps back without a negative remainder: with 4 targets, BackTab from 0
        // gives 3 % 4 = 3.
        i = (i + (key == Key::Tab ? 1 : n - 1)) % n;
        focus_ = targets[static_cast<size_t>(i)];
        return;
    }
    // Keys other than Up, Down and Left count as Right here.
    Vec2 dir = key == Key::Up     ? Vec2{0, 1}
               : key == Key::Down ? Vec2{0, -1}
               : key == Key::Left ? Vec2{-1, 0}
                                  : Vec2{1, 0};
    Vec2 from = centreOf((*at)->worldBounds());
    GameObject* best = nullptr;
    float bestScore = 0;
    for (GameObject* t : targets) {
        if (t == *at) continue;
        Vec2 d = centreOf(t->worldBounds()) - from;
        float along = d.x * dir.x + d.y * dir.y;
        // Leaves out targets behind, level with, or at most one unit ahead of the current one.
        if (along <= 1) continue;
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Distance to the side costs two and a half times as much as distance ahead. A target 100
        // ahead and 40 aside scores 200 and loses to one 180 straight ahead.
        float score = along + 2.5f * across;
        if (!best || score < bestScore) {
            best = t;
            bestScore = score;
        }
    }
    // With nothing in that direction the focus stays where it is; arrows don't wrap round as Tab
    // does.
    if (best) focus_ = best;
}

// Asks from the end of the hierarchy walk backwards, so later objects, which also win the hit
// test, get Back first. The first handler that returns true ends the search. Each behaviour is
// checked again just before its turn, as an earlier handler may have disabled or removed it.
void Engine::offerBack() {
    std::vector<Ref<Behaviour>> list;
    forEachLoadedRoot([&](GameObject& r) { collectBehaviours(r, list); });
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Behaviour* b = it->get();
        if (!b || !b->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<BackHandler*>(b); h && h->onBack()) return;
    }
}

void Engine::onKey(Key key) {
    if (key == Key::None) return;
    if (key == Key::Back) {
        // Back during a carry only puts the picture down and returns the focus to it. The game's
        // back handlers aren't asked.
        if (GameObject* c = carried_.get(); usable(c)) {
            carried_.reset();
            focus_ = c;
            return;
        }
        carried_.reset();
        offerBack();
        return;
    }
    // The first key only shows where the focus is.
    if (!focusVisible_ || !keyboardFocus()) {
        focusVisible_ = true;
        if (!keyboardFocus()) moveFocus(Key::Tab);
        return;
    }
    if (key != Key::Enter && key != Key::Space) {
        moveFocus(key);
        return;
    }
    GameObject* g = keyboardFocus();
    auto pointer = [](InputEvent::Type type, Vec2 p) {
        InputEvent e;
        e.type = type;
        e.position = p;
        return e;
    };
    // A confirm while carrying becomes a drag from the picture to the focused place. The steps are
    // only queued here; dispatchInput plays them.
    if (GameObject* c = carried_.get(); usable(c)) {
        carried_.reset();
        Vec2 from = centreOf(c->worldBounds()), to = centreOf(g->worldBounds());
        // Four separate groups, so the drop takes four frames. From (100, 100) to (300, 100) the
        // pointer goes down at the first point, moves to (200, 100), then to (300, 100), and is
        // released there.
        keyPointer_.push_back({pointer(InputEvent::Type::PointerDown, from)});
        keyPointer_.push_back({pointer(InputEvent::Type::PointerMove, from + (to - from) * 0.5f)});
        keyPointer_.push_back({pointer(InputEvent::Type::PointerMove, to)});
        keyPointer_.push_back({pointer(InputEvent::Type::PointerUp, to)});
        focus_.reset();
        return;
    }
    bool carriedKind = false;
    for (auto& comp : g->components())
        if (!comp->destroyed() && dynamic_cast<KeyboardCarried*>(comp.get())) carriedKind = true;
    if (carriedKind) {
        // Must be set before focusTargets, which lists drop places only while something is
        // carried.
        carried_ = g;
        // Straight to the nearest place it could go.
        std::vector<GameObject*> places = focusTargets();
        Vec2 from = centreOf(g->worldBounds());
        GameObject* best = nullptr;
        float bestDist = 0;
        for (GameObject* p : places) {
            float d = (centreOf(p->worldBounds()) - from).length();
            if (!best || d < bestDist) {
                best = p;
                bestDist = d;
            }
        }
        // With no place to go the carry is undone and the focus stays on the picture.
        if (best)
            focus_ = best;
        else
            carried_.reset();
        return;
    }
    Vec2 p;
    // The control may have been covered since it got the focus. The key then does nothing.
    if (!tapPoint(*g, p)) return;
    // Both steps share one group, so press and release run in the same frame with no move between
    // them that could start a drag.
    keyPointer_.push_back({pointer(InputEvent::Type::PointerDown, p), pointer(InputEvent::Type::PointerUp, p)});
}

// Runs near the end of each frame, after loading and layout, so it judges the positions the next
// key will meet. It does nothing while the focus is hidden.
void Engine::keepFocusReachable() {
    if (!focusVisible_) return;
    GameObject* c = carried_.get();
    if (carried_ && !usable(c)) carried_.reset();
    std::vector<GameObject*> targets = focusTargets();
    if (std::find(targets.begin(), targets.end(), focus_.get()) != targets.end()) return;
    if (targets.empty()) {
        focus_.reset();
        return;
    }
    // Where the focus was covered or went away, the nearest target takes it.
    GameObject* old = focus_.get();
    // An old focus that can't be used has no position to measure from, so the first target in
    // reading order stands.
    Vec2 from = usable(old) ? centreOf(old->worldBounds()) : Vec2{};
    focus_ = targets.front();
    if (usable(old)) {
        // Distances are never negative, so -1 marks that none has been measured yet.
        float bestDist = -1;
        for (GameObject* t : targets) {
            float d = (centreOf(t->worldBounds()) - from).length();
            if (bestDist < 0 || d < bestDist) {
                bestDist = d;
                focus_ = t;
            }
        }
    }
}

} // namespace engine
