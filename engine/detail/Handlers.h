#pragma once
// Private to the engine: finding the components that handle an event and
// calling them, shared by pointer input, keyboard focus and triggers.
#include <cstddef>
#include <vector>

#include "../Core.h"

namespace engine::detail {

template <class H>
bool hasHandler(const GameObject& g) {
    for (auto& c : g.components()) {
        if (c->destroyed()) continue;
        if (!dynamic_cast<H*>(c.get())) continue;
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b && !b->isActiveAndEnabled()) continue;
        return true;
    }
    return false;
}

template <class H>
GameObject* handlerUp(GameObject* g) {
    for (; g; g = g->parent())
        if (hasHandler<H>(*g)) return g;
    return nullptr;
}

template <class H, class F>
void sendTo(GameObject* g, F&& call) {
    if (!g || g->destroyed()) return;
    // Snapshot of the handlers (a call may add or remove components); most
    // objects have a few, kept on the stack.
    constexpr size_t kInline = 8;
    Ref<Component> inlineRefs[kInline];
    std::vector<Ref<Component>> more;
    size_t n = 0;
    for (auto& c : g->components()) {
        if (c->destroyed() || !dynamic_cast<H*>(c.get())) continue;
        if (n < kInline)
            inlineRefs[n] = Ref<Component>(c.get());
        else
            more.emplace_back(c.get());
        ++n;
    }
    for (size_t i = 0; i < n; ++i) {
        Component* c = i < kInline ? inlineRefs[i].get() : more[i - kInline].get();
        if (!c) continue;
        auto* h = dynamic_cast<H*>(c);
        if (!h) continue;
        if ((c->kinds() & kBehaviourKind) && !static_cast<Behaviour*>(c)->isActiveAndEnabled()) continue;
        call(*h);
    }
}

} // namespace engine::detail
