// Triggers: overlapping colliders, and their enter, stay and exit calls.
#include "Engine.h"

#include <algorithm>

#include "UI.h"
#include "detail/Handlers.h"

namespace engine {
using detail::sendTo;

// Gathers the usable colliders of one object and its subtree. An inactive or destroyed object cuts
// off its children as well. The kinds mask is tested first, so an object without a collider skips
// the component loop.
static void collectColliders(GameObject& g, std::vector<BoxCollider2D*>& out) {
    if (!g.activeInHierarchy() || g.destroyed()) return;
    if (g.componentKinds() & kColliderKind)
        for (auto& c : g.components())
            if ((c->kinds() & kColliderKind) && c->enabled() && !c->destroyed())
                out.push_back(static_cast<BoxCollider2D*>(c.get()));
    for (auto& ch : g.children()) collectColliders(*ch, out);
}

// Rebuilds the list of overlapping pairs and compares it with the last run's: a vanished pair gets
// exit, a new one enter and then stay, a continuing one stay. The member vectors are cleared and
// refilled, which keeps their storage.
void Engine::runTriggers() {
    std::vector<BoxCollider2D*>& cols = triggerColliders_;
    cols.clear();
    forEachLoadedRoot([&](GameObject& r) { collectColliders(r, cols); });
    // Old pairs still need their exit calls when no collider is left.
    if (cols.empty() && triggerPairs_.empty()) return;
    std::vector<Rect>& boxes = triggerBoxes_;
    boxes.clear();
    for (auto* c : cols) boxes.push_back(c->worldBox());
    auto& now = triggerNow_;
    now.clear();
    for (size_t i = 0; i < cols.size(); ++i)
        for (size_t j = i + 1; j < cols.size(); ++j) {
            if (&cols[i]->gameObject() == &cols[j]->gameObject()) continue;
            if (!boxes[i].overlaps(boxes[j])) continue;
            // The smaller slot goes in the high half, so slots 7 and 3 give (3 << 32) | 7 in
            // either order, and a pair keeps its key between runs.
            uint64_t key = (static_cast<uint64_t>(std::min(cols[i]->slot(), cols[j]->slot())) << 32) |
                           std::max(cols[i]->slot(), cols[j]->slot());
            now.push_back({key, {Ref<Component>(cols[i]), Ref<Component>(cols[j])}});
        }
    auto isIn = [](const auto& v, uint64_t key) {
        return std::any_of(v.begin(), v.end(), [&](const auto& p) { return p.first == key; });
    };
    auto deliver = [](const Ref<Component>& a, const Ref<Component>& b, int kind) {
        auto* ca = static_cast<BoxCollider2D*>(a.get());
        auto* cb = static_cast<BoxCollider2D*>(b.get());
        if (!ca || !cb) return;
        sendTo<TriggerHandler>(&ca->gameObject(), [&](TriggerHandler& h) {
            // An earlier handler on this object may have destroyed b.
            if (!b.get()) return;
            kind == 0 ? h.onTriggerEnter2D(*cb) : kind == 1 ? h.onTriggerStay2D(*cb) : h.onTriggerExit2D(*cb);
        });
    };
    auto& old = triggerOld_;
    // old takes the last run's pairs, and the new ones are stored before a handler can run.
    old.swap(triggerPairs_);
    triggerPairs_ = now;
    for (auto& p : old)
        if (!isIn(now, p.first)) {
            deliver(p.second.first, p.second.second, 2);
            deliver(p.second.second, p.second.first, 2);
        }
    for (auto& p : now) {
        bool fresh = !isIn(old, p.first);
        if (fresh) {
            deliver(p.second.first, p.second.second, 0);
            deliver(p.second.second, p.second.first, 0);
        }
        deliver(p.second.first, p.second.second, 1);
        deliver(p.second.second, p.second.first, 1);
    }
}

} // namespace engine
