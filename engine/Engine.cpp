#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "MainThread.h"
#include "Services.h"
#include "UI.h"
#include "detail/Lifetime.h"
#include "detail/RoutineScheduler.h"

namespace engine {

double Time::time = 0;
double Time::realtime = 0;
double Time::deltaTime = 0;
double Time::timeSinceLevelLoad = 0;
uint64_t Time::frameCount = 0;

namespace {
Engine* current = nullptr;
std::mt19937_64 rng{12345};
} // namespace

void Random::seed(uint64_t s) { rng.seed(s); }

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    // Rejection keeps the draw uniform; our own formula keeps it the same on every standard library.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    do v = rng();
    while (v >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(v % span));
}

float Random::rangeFloat(float lo, float hi) {
    double u = static_cast<double>(rng() >> 11) * (1.0 / 9007199254740992.0);
    return static_cast<float>(lo + (hi - lo) * u);
}

Engine::Engine() {
    current = this;
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    Time::time = Time::realtime = Time::deltaTime = Time::timeSinceLevelLoad = 0;
    Time::frameCount = 0;
    MainThread::adoptCurrentThread();
    MainThread::clear();
}

Engine::~Engine() {
    active_.reset();
    persistent_.reset();
    scheduler::clearAll();
    MainThread::clear();
    graveObjects_.clear();
    graveComponents_.clear();
    if (current == this) current = nullptr;
}

Engine* Engine::instance() { return current; }

void Engine::setScreenSize(int w, int h) {
    screenW_ = std::max(1, w);
    screenH_ = std::max(1, h);
    drawDirty_ = true;
}

float Engine::canvasScale() const { return std::min(screenW_ / kReferenceWidth, screenH_ / kReferenceHeight); }

// ---------------- scenes ----------------
void Engine::addScene(std::string name, SceneBuilder builder) {
    buildList_.push_back({std::move(name), std::move(builder)});
}

int Engine::sceneIndex(const std::string& name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) return static_cast<int>(i);
    return -1;
}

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

std::shared_ptr<AsyncOperation> Engine::loadSceneAsync(int index) {
    auto op = std::make_shared<AsyncOperation>();
    return queueLoad(index, op) ? op : nullptr;
}

bool Engine::queueLoad(int index, std::shared_ptr<AsyncOperation> op) {
    if (index < 0 || index >= static_cast<int>(buildList_.size())) {
        Log::line("scene index " + std::to_string(index) + " is not in the build list");
        return false;
    }
    pending_.push_back({index, std::move(op), 0});
    return true;
}

std::string Engine::activeSceneName() const { return active_ ? active_->name() : std::string(); }

void Engine::markPersistent(GameObject* root) {
    if (!root || root->destroyed() || root->parent() || root->scene() == persistent_.get()) return;
    std::unique_ptr<GameObject> owned = detail::Lifetime::detach(*root);
    if (!owned) return;
    owned->setSceneRecursive(persistent_.get());
    persistent_->roots_.push_back(std::move(owned));
}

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
        if (!found) found = findTagIn(r, tag);
    });
    return found;
}

void Engine::doLoad(int index, const std::shared_ptr<AsyncOperation>& op) {
    if (active_) {
        // Each root ends the way destroy() ends it; the scene takes whatever its callbacks made.
        std::vector<Ref<GameObject>> roots;
        for (auto& r : active_->roots_) roots.emplace_back(r.get());
        for (auto& r : roots) destroy(r.get());
        active_.reset();
    }
    reclaim();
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
    sceneLoadTime_ = Time::time;
    Time::timeSinceLevelLoad = 0;
    applyLayoutsAndCanvases(true);
    // Wake the new scene: awake and onEnable in hierarchy order. From a list
    // taken first: an awake may move its root to the persistent scene, and the
    // root after it must still wake.
    std::vector<GameObject*> roots;
    for (auto& r : active_->roots_) roots.push_back(r.get());
    for (GameObject* r : roots)
        if (!r->destroyed()) r->propagateActivation(true);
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
                PendingLoad go = p;
                pending_.clear();
                doLoad(go.index, nullptr);
                return;
            }
            continue;
        }
        // Asynchronous: a couple of frames of progress before the switch.
        ++p.framesWaited;
        p.op->progress_ = std::min(0.9f, 0.3f * static_cast<float>(p.framesWaited));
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

// ---------------- frame ----------------
void Engine::frame(double dt, double realDt, const std::vector<InputEvent>& events) {
    inFrame_ = true;
    ++Time::frameCount;
    // Game time stands still while another screen covers the game.
    if (covered_) dt = 0;
    Time::deltaTime = dt;
    Time::time += dt;
    Time::realtime += realDt;
    Time::timeSinceLevelLoad = Time::time - sceneLoadTime_;
    releasedThisFrame_ = false;

    // Services' events and callbacks, between frames and on this thread.
    MainThread::runDue();
    applyLayoutsAndCanvases();
    dispatchInput(events);
    runUpdates();
    scheduler::runDue();
    applyLayoutsAndCanvases();
    runTriggers();
    reclaim();
    applyPendingLoad();
    applyLayoutsAndCanvases();
    keepFocusReachable();
    std::erase_if(wakeups_, [](double at) { return at <= Time::realtime; });
    drawDirty_ = true;
    inFrame_ = false;
}

void Engine::reclaim() {
    // Freeing may bury more (a destroyed object's children are freed with it).
    while (!graveObjects_.empty() || !graveComponents_.empty()) {
        auto objs = std::move(graveObjects_);
        auto comps = std::move(graveComponents_);
        graveObjects_.clear();
        graveComponents_.clear();
        comps.clear();
        objs.clear();
    }
}

static void collectBehaviours(GameObject& g, std::vector<Ref<Behaviour>>& out) {
    if (!g.activeInHierarchy() || g.destroyed()) return;
    if (g.componentKinds() & kBehaviourKind)
        for (auto& c : g.components())
            if ((c->kinds() & kBehaviourKind) && c->enabled() && !c->destroyed())
                out.emplace_back(static_cast<Behaviour*>(c.get()));
    for (auto& ch : g.children()) collectBehaviours(*ch, out);
}

void Engine::runUpdates() {
    std::vector<Ref<Behaviour>>& list = updateList_;
    list.clear();
    forEachLoadedRoot([&](GameObject& r) { collectBehaviours(r, list); });
    for (auto& r : list) {
        Behaviour* b = r.get();
        if (b && !b->started_ && b->isActiveAndEnabled()) {
            b->started_ = true;
            b->start();
        }
    }
    for (auto& r : list) {
        Behaviour* b = r.get();
        if (b && b->started_ && b->isActiveAndEnabled()) b->update();
    }
}

static void collectChannels(GameObject& g, std::vector<AudioChannel*>& out) {
    if (g.destroyed()) return;
    for (auto& c : g.components())
        if (auto* a = dynamic_cast<AudioChannel*>(c.get()))
            if (!a->destroyed()) out.push_back(a);
    for (auto& ch : g.children()) collectChannels(*ch, out);
}

void Engine::setCovered(bool covered) {
    if (covered == covered_) return;
    covered_ = covered;
    if (covered) {
        focused_ = false;
        broadcastApp(true, false);
        broadcastApp(false, true);
        std::vector<AudioChannel*> channels;
        forEachLoadedRoot([&](GameObject& r) { collectChannels(r, channels); });
        coverPausedChannels_.clear();
        for (AudioChannel* a : channels)
            if (a->isPlaying()) {
                a->pause();
                coverPausedChannels_.emplace_back(a);
            }
    } else {
        // Only what the cover paused plays on: a channel the game paused itself stays paused.
        for (auto& r : coverPausedChannels_)
            if (AudioChannel* a = r.get()) a->unPause();
        coverPausedChannels_.clear();
        focused_ = true;
        broadcastApp(false, false);
        broadcastApp(true, true);
    }
    drawDirty_ = true;
}

void Engine::broadcastApp(bool focus, bool value) {
    std::vector<Ref<Behaviour>> list;
    forEachLoadedRoot([&](GameObject& r) { collectBehaviours(r, list); });
    for (auto& r : list)
        if (Behaviour* b = r.get()) focus ? b->onApplicationFocus(value) : b->onApplicationPause(value);
}

// ---------------- layout ----------------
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

// ---------------- input ----------------
static bool hitsImage(const GameObject& g, const Affine& world, Vec2 p) {
    if (!(g.componentKinds() & kImageKind)) return false;
    for (auto& c : g.components()) {
        if (!(c->kinds() & kImageKind)) continue;
        auto* img = static_cast<Image*>(c.get());
        if (!img->enabled() || !img->raycastTarget || img->destroyed()) continue;
        Vec2 l = world.inverse().apply(p);
        Rect r = g.localRect();
        if (!r.contains(l)) continue;
        if (img->hitShape) {
            Vec2 uv{(l.x - r.x) / (r.w > 0 ? r.w : 1), (l.y - r.y) / (r.h > 0 ? r.h : 1)};
            if (!img->hitShape(uv)) continue;
        }
        return true;
    }
    return false;
}

static void raycastTree(GameObject& g, const Affine& parent, Vec2 p, GameObject*& hit) {
    if (!g.activeInHierarchy() || g.destroyed()) return;
    Affine m = parent * g.localMatrix();
    if (hitsImage(g, m, p)) hit = &g;
    for (auto& ch : g.children()) raycastTree(*ch, m, p, hit);
}

GameObject* Engine::raycast(Vec2 p) const {
    GameObject* hit = nullptr;
    Affine id;
    forEachLoadedRoot([&](GameObject& r) { raycastTree(r, id, p, hit); });
    return hit;
}

template <class H>
static bool hasHandler(const GameObject& g) {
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
static GameObject* handlerUp(GameObject* g) {
    for (; g; g = g->parent())
        if (hasHandler<H>(*g)) return g;
    return nullptr;
}

template <class H, class F>
static void sendTo(GameObject* g, F&& call) {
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

void Engine::updateHover(PointerEvent& ev) {
    std::vector<Ref<GameObject>> chain;
    for (GameObject* g = ev.currentHit.get(); g; g = g->parent()) chain.emplace_back(g);
    auto contains = [](const std::vector<Ref<GameObject>>& v, GameObject* g) {
        return std::any_of(v.begin(), v.end(), [&](const Ref<GameObject>& r) { return r.get() == g; });
    };
    auto old = hovered_;
    hovered_ = chain;
    for (auto& o : old)
        if (GameObject* g = o.get(); g && !contains(chain, g))
            sendTo<PointerExitHandler>(g, [&](PointerExitHandler& h) { h.onPointerExit(ev); });
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (GameObject* g = it->get(); g && !contains(old, g))
            sendTo<PointerEnterHandler>(g, [&](PointerEnterHandler& h) { h.onPointerEnter(ev); });
}

void Engine::dispatchPointer(const InputEvent& e) {
    PointerEvent ev;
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
        if (!dragging_ && drag &&
            (e.position - pressPos_).length() >= dragThresholdPx * std::max(canvasScale(), 0.25f)) {
            dragging_ = true;
            clickObj_.reset(); // a drag is never a click
            sendTo<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.onBeginDrag(ev); });
        }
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
        updateHover(ev);
        pressed_ = true;
        dragging_ = false;
        GameObject* down = handlerUp<PointerDownHandler>(hit);
        GameObject* click = handlerUp<PointerClickHandler>(hit);
        pressObj_ = down ? down : click;
        clickObj_ = click;
        dragObj_ = handlerUp<DragHandler>(hit);
        ev.pressObject = pressObj_;
        if (down) sendTo<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.onPointerDown(ev); });
        break;
    }
    case InputEvent::Type::PointerUp: {
        pointerPos_ = e.position;
        if (!pressed_) break;
        GameObject* hit = raycast(e.position);
        ev.currentHit = hit;
        ev.pressObject = pressObj_;
        pressed_ = false;
        releasedThisFrame_ = true;
        sendTo<PointerUpHandler>(pressObj_.get(), [&](PointerUpHandler& h) { h.onPointerUp(ev); });
        if (!dragging_ && clickObj_ && handlerUp<PointerClickHandler>(hit) == clickObj_.get())
            sendTo<PointerClickHandler>(clickObj_.get(), [&](PointerClickHandler& h) { h.onPointerClick(ev); });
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
        keyPointer_.erase(keyPointer_.begin());
        for (const InputEvent& e : group) dispatchPointer(e);
    }
    for (const InputEvent& e : events) {
        switch (e.type) {
        case InputEvent::Type::PointerDown:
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
        case InputEvent::Type::Paused: broadcastApp(false, true); break;
        case InputEvent::Type::Resumed: broadcastApp(false, false); break;
        case InputEvent::Type::Quit: quitRequested_ = true; break;
        }
    }
}

// ---------------- keyboard ----------------
namespace {
bool usable(const GameObject* g) { return g && !g->destroyed() && g->activeInHierarchy(); }

Vec2 centreOf(const Rect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

void collectTappable(GameObject& g, std::vector<GameObject*>& out) {
    if (!g.activeInHierarchy() || g.destroyed()) return;
    if (hasHandler<PointerClickHandler>(g) || hasHandler<PointerDownHandler>(g)) {
        auto* b = g.getComponent<Button>();
        if (!b || b->interactable) out.push_back(&g);
    }
    for (auto& c : g.children()) collectTappable(*c, out);
}

void collectDropPlaces(GameObject& g, const GameObject* carried, std::vector<GameObject*>& out) {
    if (!g.activeInHierarchy() || g.destroyed() || &g == carried) return;
    bool carriedKind = false;
    for (auto& c : g.components())
        if (!c->destroyed() && dynamic_cast<KeyboardCarried*>(c.get())) carriedKind = true;
    if (!carriedKind)
        if (auto* box = g.getComponent<BoxCollider2D>(); box && box->enabled()) out.push_back(&g);
    for (auto& c : g.children()) collectDropPlaces(*c, carried, out);
}
} // namespace

GameObject* Engine::keyboardFocus() const {
    GameObject* g = focus_.get();
    return usable(g) ? g : nullptr;
}

bool Engine::tapPoint(const GameObject& g, Vec2& out) const {
    Rect b = g.worldBounds();
    if (b.w <= 0 || b.h <= 0) return false;
    auto reaches = [&](Vec2 p) {
        if (p.x < 0 || p.y < 0 || p.x > screenW_ || p.y > screenH_) return false;
        GameObject* hit = raycast(p);
        GameObject* down = handlerUp<PointerDownHandler>(hit);
        GameObject* target = down ? down : handlerUp<PointerClickHandler>(hit);
        return target == &g;
    };
    Vec2 c = centreOf(b);
    if (reaches(c)) {
        out = c;
        return true;
    }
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

std::vector<GameObject*> Engine::focusTargets() const {
    std::vector<GameObject*> found;
    std::vector<GameObject*> out;
    const float screenArea = static_cast<float>(screenW_) * static_cast<float>(screenH_);
    if (GameObject* carried = carried_.get(); usable(carried)) {
        forEachLoadedRoot([&](GameObject& r) { collectDropPlaces(r, carried, found); });
        for (GameObject* g : found) {
            Rect b = g->worldBounds();
            Vec2 c = centreOf(b);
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
    const float row = std::max(1.0f, static_cast<float>(screenH_) * 0.03f);
    auto key = [row](const GameObject* g) {
        Vec2 c = centreOf(g->worldBounds());
        return std::pair{-std::round(c.y / row), c.x};
    };
    std::stable_sort(out.begin(), out.end(), [&](GameObject* a, GameObject* b) { return key(a) < key(b); });
    return out;
}

void Engine::moveFocus(Key key) {
    std::vector<GameObject*> targets = focusTargets();
    if (targets.empty()) {
        focus_.reset();
        return;
    }
    auto at = std::find(targets.begin(), targets.end(), focus_.get());
    if (at == targets.end()) {
        focus_ = targets.front();
        return;
    }
    const auto n = static_cast<std::ptrdiff_t>(targets.size());
    std::ptrdiff_t i = at - targets.begin();
    if (key == Key::Tab || key == Key::BackTab) {
        i = (i + (key == Key::Tab ? 1 : n - 1)) % n;
        focus_ = targets[static_cast<size_t>(i)];
        return;
    }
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
        if (along <= 1) continue;
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        float score = along + 2.5f * across;
        if (!best || score < bestScore) {
            best = t;
            bestScore = score;
        }
    }
    if (best) focus_ = best;
}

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
    if (GameObject* c = carried_.get(); usable(c)) {
        carried_.reset();
        Vec2 from = centreOf(c->worldBounds()), to = centreOf(g->worldBounds());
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
        if (best)
            focus_ = best;
        else
            carried_.reset();
        return;
    }
    Vec2 p;
    if (!tapPoint(*g, p)) return;
    keyPointer_.push_back({pointer(InputEvent::Type::PointerDown, p), pointer(InputEvent::Type::PointerUp, p)});
}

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
    Vec2 from = usable(old) ? centreOf(old->worldBounds()) : Vec2{};
    focus_ = targets.front();
    if (usable(old)) {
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

// ---------------- triggers ----------------
static void collectColliders(GameObject& g, std::vector<BoxCollider2D*>& out) {
    if (!g.activeInHierarchy() || g.destroyed()) return;
    if (g.componentKinds() & kColliderKind)
        for (auto& c : g.components())
            if ((c->kinds() & kColliderKind) && c->enabled() && !c->destroyed())
                out.push_back(static_cast<BoxCollider2D*>(c.get()));
    for (auto& ch : g.children()) collectColliders(*ch, out);
}

void Engine::runTriggers() {
    std::vector<BoxCollider2D*>& cols = triggerColliders_;
    cols.clear();
    forEachLoadedRoot([&](GameObject& r) { collectColliders(r, cols); });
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
            if (!b.get()) return;
            kind == 0 ? h.onTriggerEnter2D(*cb) : kind == 1 ? h.onTriggerStay2D(*cb) : h.onTriggerExit2D(*cb);
        });
    };
    auto& old = triggerOld_;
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

// ---------------- drawing ----------------
// The list is rebuilt in place: an item that looks as it did last frame keeps
// its strings (no allocation), and the list notes whether anything differs.
namespace {
struct DrawListWriter {
    std::vector<DrawItem>& items;
    size_t count = 0;
    bool changed = false;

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

void drawTree(const GameObject& g, const Affine& parent, DrawListWriter& out) {
    if (!g.activeInHierarchy() || g.destroyed()) return;
    Affine m = parent * g.localMatrix();
    if (g.componentKinds() & (kImageKind | kTextKind)) {
        Rect r = g.localRect();
        for (auto& c : g.components()) {
            if (!(c->kinds() & (kImageKind | kTextKind)) || c->destroyed() || !c->enabled()) continue;
            if (c->kinds() & kImageKind) {
                auto* img = static_cast<const Image*>(c.get());
                if (img->picture.empty() || img->color.a <= 0.001f || r.w <= 0 || r.h <= 0) continue;
                float f = img->fillAmount();
                if (img->fillMethod != Image::Fill::None && f <= 0) continue;
                int pw = static_cast<int>(std::lround(m.applyVector({r.w, 0}).length()));
                int ph = static_cast<int>(std::lround(m.applyVector({0, r.h}).length()));
                if (pw <= 0 || ph <= 0) continue;
                Rect q = r;
                float u1 = 1, v1 = 1;
                if (img->fillMethod == Image::Fill::Horizontal) {
                    q.w = r.w * f;
                    u1 = f;
                } else if (img->fillMethod == Image::Fill::Vertical) {
                    q.h = r.h * f;
                    v1 = f;
                }
                DrawImage& di = out.next(DrawItem::Kind::Image).image;
                out.setText(di.picture, img->picture);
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
                float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
                float fontPx = txt->fontSize * scale;
                if (fontPx < 1) continue;
                DrawText& dt = out.next(DrawItem::Kind::Text).text;
                out.setText(dt.text, txt->text);
                Vec2 a = m.apply({r.xMin(), r.yMin()}), b = m.apply({r.xMax(), r.yMax()});
                Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
                if (!sameRect(dt.box, box)) {
                    dt.box = box;
                    out.changed = true;
                }
                out.set(dt.fontPx, fontPx);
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
    if (drawList_.screenWidth != screenW_ || drawList_.screenHeight != screenH_) out.changed = true;
    drawList_.screenWidth = screenW_;
    drawList_.screenHeight = screenH_;
    drawList_.clear = {0, 0, 0, 1};
    float s = canvasScale();
    float w = kReferenceWidth * s, h = kReferenceHeight * s;
    Rect viewport{(screenW_ - w) * 0.5f, (screenH_ - h) * 0.5f, w, h};
    if (!sameRect(drawList_.viewport, viewport)) {
        drawList_.viewport = viewport;
        out.changed = true;
    }
    Affine id;
    forEachLoadedRoot([&](GameObject& r) { drawTree(r, id, out); });
    if (focusVisible_) {
        if (GameObject* c = carried_.get(); usable(c))
            focusRing(out, *c, focusRingPicture, focusRingEdge, Color{0.35f, 0.85f, 0.45f, 1});
        if (GameObject* f = keyboardFocus()) focusRing(out, *f, focusRingPicture, focusRingEdge, focusRingColor);
    }
    out.finish();
    if (out.changed || drawRevision_ == 0) ++drawRevision_;
    drawDirty_ = false;
}

const DrawList& Engine::drawList() {
    if (drawDirty_) buildDrawList();
    return drawList_;
}

uint64_t Engine::drawRevision() {
    drawList();
    return drawRevision_;
}

void Engine::wakeAt(double realtime) {
    if (realtime == realtime) wakeups_.push_back(realtime); // NaN never wakes anything
}

double Engine::secondsUntilNextFrame() const {
    if (!pending_.empty() || !keyPointer_.empty()) return 0;
    double soonest = scheduler::secondsUntilDue();
    for (const Ref<Behaviour>& r : updateList_) {
        if (soonest <= 0) return 0;
        const Behaviour* b = r.get();
        if (!b || !b->isActiveAndEnabled()) continue;
        double in = b->started_ ? b->nextUpdateIn() : 0;
        if (in == in) soonest = std::min(soonest, std::max(0.0, in));
    }
    for (double at : wakeups_) soonest = std::min(soonest, std::max(0.0, at - Time::realtime));
    return soonest;
}

void Engine::present() {
    if (renderer_) renderer_->present(drawList());
}

} // namespace engine
