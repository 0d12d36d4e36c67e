/*
 * Builds, searches and tears down a scene's object trees, linking each new object to its parent or
 * the roots before its activation is propagated.
 */
#include "Scene.h"

#include "Engine.h"

namespace engine {

Scene::~Scene() {
    // All trees are marked before the first is freed, so no object is released while another tree
    // is still unmarked.
    for (auto& r : roots_) r->markTreeDestroyed();
    roots_.clear();
}

GameObject* Scene::createObject(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = obj.get();
    raw->scene_ = this;
    raw->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(obj));
    else
        roots_.push_back(std::move(obj));
    raw->propagateActivation(parent ? parent->activeInHierarchy() : true);
    return raw;
}

GameObject* Scene::find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->destroyed() || r->name != head) continue;
        if (slash == std::string_view::npos) return r.get();
        // A miss below this root goes on to the next root of the same name.
        if (GameObject* g = r->findChild(path.substr(slash + 1))) return g;
    }
    return nullptr;
}

} // namespace engine
