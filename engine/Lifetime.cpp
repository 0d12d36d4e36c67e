/*
 * Takes components through awake, enable, disable and destroy, and moves objects out of their
 * owners' lists. The flags awoken_ and enableCalled_ pair the callbacks: onDisable needs an
 * earlier onEnable, and onDestroy an earlier awake. detach hands ownership to the caller, and bury
 * passes it to the engine's grave lists.
 */
#include "detail/Lifetime.h"

#include <algorithm>

#include "Core.h"
#include "Engine.h"
#include "Scene.h"

namespace engine::detail {

namespace {
template <class T>
std::unique_ptr<T> takeFrom(std::vector<std::unique_ptr<T>>& list, const T* item) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; });
    if (it == list.end()) return nullptr;
    // Moved out before the erase, which then drops an empty pointer and not the object.
    std::unique_ptr<T> owned = std::move(*it);
    list.erase(it);
    return owned;
}
} // namespace

bool Lifetime::held(const GameObject& g) { return g.scene_ && g.scene_->loading(); }

void Lifetime::enable(Behaviour& b) {
    if (!b.awoken_) {
        // Set before awake, so a nested enable cannot run it twice.
        b.awoken_ = true;
        b.awake();
    }
    // awake may have disabled, destroyed or deactivated it.
    if (b.enabled_ && !b.enableCalled_ && !b.destroyed() && b.owner_->activeInHierarchy_) {
        b.enableCalled_ = true;
        b.onEnable();
    }
}

void Lifetime::disable(Behaviour& b) {
    if (!b.enableCalled_) return;
    b.enableCalled_ = false;
    b.onDisable();
}

// The callbacks come before markDestroyed, so Refs to the component still resolve inside them.
void Lifetime::retire(Component& c) {
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        b->stopAllRoutines();
        disable(*b);
        if (b->awoken_) b->onDestroy();
    }
    markDestroyed(c);
}

void Lifetime::markDestroyed(Object& o) { o.markDestroyed(); }

std::unique_ptr<GameObject> Lifetime::detach(GameObject& g) { return takeFrom(g.ownerList(), &g); }

std::unique_ptr<Component> Lifetime::detach(Component& c) { return takeFrom(c.owner_->components_, &c); }

void Lifetime::bury(std::unique_ptr<GameObject> g) {
    if (!g) return;
    // Without an engine, g is freed as this function returns.
    if (Engine* e = Engine::instance()) e->graveObjects_.push_back(std::move(g));
}

void Lifetime::bury(std::unique_ptr<Component> c) {
    if (!c) return;
    if (Engine* e = Engine::instance()) e->graveComponents_.push_back(std::move(c));
}

} // namespace engine::detail
