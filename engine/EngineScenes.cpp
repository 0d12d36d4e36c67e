// Scenes: the build list, loading (at once or over a few frames) and finding objects.
#include "Engine.h"

#include <algorithm>

#include "Services.h"
#include "detail/Lifetime.h"

namespace engine {

// A scene's index is its place in this list, so the order of the calls decides what loadScene(int)
// loads.
void Engine::addScene(std::string name, SceneBuilder builder) {
    buildList_.push_back({std::move(name), std::move(builder)});
}

// Returns -1 for an unknown name. If a name was added twice, the first entry is found.
int Engine::sceneIndex(const std::string& name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) return static_cast<int>(i);
    return -1;
}

// True means only that the load was queued. The current scene stays until applyPendingLoad runs
// near the end of a frame.
bool Engine::loadScene(const std::string& name) {
    int i = sceneIndex(name);
    if (i < 0) {
        Log::line("scene '" + name + "' is not in the build list");
        return false;
    }
    return loadScene(i);
}

bool Engine::loadScene(int index) { return queueLoad(index, nullptr); }

std::shared_ptr<AsyncOperation> Engine::loadSceneAsync(const std::string& name) {
    int i = sceneIndex(name);
    if (i < 0) {
        Log::line("scene '" + name + "' is not in the build list");
        return nullptr;
    }
    return loadSceneAsync(i);
}

// Returns null for an index outside the build list, so callers must check before using the
// operation.
std::shared_ptr<AsyncOperation> Engine::loadSceneAsync(int index) {
    auto op = std::make_shared<AsyncOperation>();
    return queueLoad(index, op) ? op : nullptr;
}

// A null op marks a load that needs no waiting frames; applyPendingLoad tells the two kinds apart
// by it.
bool Engine::queueLoad(int index, std::shared_ptr<AsyncOperation> op) {
    if (index < 0 || index >= static_cast<int>(buildList_.size())) {
        Log::line("scene index " + std::to_string(index) + " is not in the build list");
        return false;
    }
    pending_.push_back({index, std::move(op), 0});
    return true;
}

std::string Engine::activeSceneName() const { return active_ ? active_->name() : std::string(); }

// Accepts only a living root that isn't persistent yet; anything else is ignored. Ownership passes
// from the old scene to the persistent one, so the next load doesn't destroy it.
void Engine::markPersistent(GameObject* root) {
    if (!root || root->destroyed() || root->parent() || root->scene() == persistent_.get()) return;
    std::unique_ptr<GameObject> owned = detail::Lifetime::detach(*root);
    if (!owned) return;
    owned->setSceneRecursive(persistent_.get());
    persistent_->roots_.push_back(std::move(owned));
}

// The active scene is searched first, so its object hides a persistent one with the same path.
GameObject* Engine::find(std::string_view path) const {
    if (active_)
        if (GameObject* g = active_->find(path)) return g;
    return persistent_->find(path);
}

static GameObject* findTagIn(GameObject& g, const std::string& tag) {
    if (g.destroyed()) return nullptr;
    if (g.activeInHierarchy() && g.tag == tag) return &g;
    for (auto& c : g.children())
        if (GameObject* r = findTagIn(*c, tag)) return r;
    return nullptr;
}

GameObject* Engine::findWithTag(const std::string& tag) const {
    GameObject* found = nullptr;
    forEachLoadedRoot([&](GameObject& r) {
        // The walk over roots goes on after a match, so the test keeps the first one found.
        if (!found) found = findTagIn(r, tag);
    });
    return found;
}

// Ends the old scene, clears what referred to it, then builds, lays out and wakes the new one. The
// caller must have checked index.
void Engine::doLoad(int index, const std::shared_ptr<AsyncOperation>& op) {
    if (active_) {
        // Each root ends the way destroy() ends it; the scene takes whatever its callbacks made.
        std::vector<Ref<GameObject>> roots;
        // Held as Refs in a separate list, since callbacks run by destroy() may change the scene's
        // roots.
        for (auto& r : active_->roots_) roots.emplace_back(r.get());
        for (auto& r : roots) destroy(r.get());
        active_.reset();
    }
    reclaim();
    // Press, drag, hover, focus and queued key steps belong to the old scene. Left in place, they
    // would carry half a gesture into the new one.
    pressObj_.reset();
    clickObj_.reset();
    dragObj_.reset();
    pressed_ = dragging_ = false;
    hovered_.clear();
    focus_.reset();
    carried_.reset();
    keyPointer_.clear();
    triggerPairs_.clear();

    active_ = std::make_unique<Scene>(buildList_[static_cast<size_t>(index)].name, index);
    active_->loading_ = true;
    buildList_[static_cast<size_t>(index)].builder(*active_);
    active_->loading_ = false;
    // Set before anything wakes, so an awake already reads zero time since the load.
    sceneLoadTime_ = Time::time;
    Time::timeSinceLevelLoad = 0;
    // Sizes and positions are settled before the first awake, which may read them. Nothing is
    // active yet, so hidden subtrees have to be included.
    applyLayoutsAndCanvases(true);
    // Wake the new scene: awake and onEnable in hierarchy order. From a list
    // taken first: an awake may move its root to the persistent scene, and the
    // root after it must still wake.
    std::vector<GameObject*> roots;
    for (auto& r : active_->roots_) roots.push_back(r.get());
    for (GameObject* r : roots)
        if (!r->destroyed()) r->propagateActivation(true);
    // The operation is done only after the new scene has woken.
    if (op) {
        op->progress_ = 1;
        op->done_ = true;
    }
    drawDirty_ = true;
}

void Engine::applyPendingLoad() {
    // Only the last request counts, like a newer load replacing an older one.
    if (pending_.empty()) return;
    std::vector<PendingLoad> keep;
    for (size_t i = 0; i < pending_.size(); ++i) {
        PendingLoad& p = pending_[i];
        bool last = i + 1 == pending_.size();
        if (!p.op) {
            if (last) {
                // Copied because clear() destroys the entry p refers to. Clearing comes before
                // doLoad, so a load requested by an awake stays queued for the next frame.
                PendingLoad go = p;
                pending_.clear();
                doLoad(go.index, nullptr);
                return;
            }
            // A newer request follows, so this one is dropped. With A immediate and then B
            // asynchronous, A never loads and B starts waiting.
            continue;
        }
        // Asynchronous: a couple of frames of progress before the switch.
        ++p.framesWaited;
        // Progress reads 0.3, 0.6, 0.9 over three frames and then holds at 0.9 until the switch,
        // where doLoad sets it to 1.
        p.op->progress_ = std::min(0.9f, 0.3f * static_cast<float>(p.framesWaited));
        // While allowSceneActivation is off the entry stays queued, and secondsUntilNextFrame
        // keeps asking for frames at once.
        if (p.framesWaited >= 3 && p.op->allowSceneActivation && last) {
            PendingLoad go = p;
            pending_.clear();
            doLoad(go.index, go.op);
            return;
        }
        if (last) keep.push_back(p);
    }
    pending_ = std::move(keep);
}

} // namespace engine
