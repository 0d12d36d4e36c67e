/*
 * Keeps a tree of objects: where each one sits, who owns it and when its behaviours are switched
 * on or off. World placement is never cached; each query multiplies local matrices up the parent
 * chain. An object is owned by its parent's child list or by the scene's root list, and moving or
 * destroying it first takes it out through Lifetime::detach. Activity changes from setActive and
 * setParent run through propagateActivation, which calls Lifetime::enable and disable, and while
 * Lifetime::held is true for an object these calls are put off. instantiate builds its copy
 * inactive and then wakes it by the same route.
 */
#include "Core.h"

#include <algorithm>
#include <cmath>

#include "Engine.h"
#include "Scene.h"
#include "Services.h"
#include "UI.h"
#include "detail/Lifetime.h"
#include "detail/RoutineScheduler.h"

namespace engine {

using detail::Lifetime;

// ---- Affine ----
Affine Affine::operator*(const Affine& o) const {
    // The product applies o first and this second, so a parent's matrix goes on the left of its
    // child's. a, b hold the image of the x axis and c, d that of the y axis.
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

Affine Affine::inverse() const {
    float det = a * d - b * c;
    // A flattened matrix, such as one with a zero scale, has no inverse. The result then sends
    // every point to (-tx, -ty) instead of dividing by zero.
    if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, -tx, -ty};
    float id = 1.0f / det;
    Affine r;
    r.a = d * id;
    r.b = -b * id;
    r.c = -c * id;
    r.d = a * id;
    // Uses the inverted a to d just stored in r, so those four must be filled in first.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

// Maps all four corners, since rotation can make any of them the extreme one. The result is the
// upright box around them: a 2 x 2 square turned by 45 degrees gives a box about 2.83 on a side.
Rect Affine::bounds(const Rect& r) const {
    Vec2 pts[4] = {apply({r.xMin(), r.yMin()}), apply({r.xMax(), r.yMin()}), apply({r.xMax(), r.yMax()}),
                   apply({r.xMin(), r.yMax()})};
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Scales first, then rotates, then moves. With 90 degrees and scale (2, 1), the local point (1, 0)
// lands at (0, 2) plus t.
Affine Affine::trs(Vec2 t, float rotationDeg, Vec2 s) {
    float rad = rotationDeg * kPi / 180.0f;
    float cs = std::cos(rad), sn = std::sin(rad);
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

// ---- Component ----
Component::~Component() = default;

Behaviour::~Behaviour() = default;

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && !destroyed() && owner_ && gameObject().activeInHierarchy();
}

// The flag is kept even when the object is inactive or held, but the enable or disable call is
// made only on an active, unheld one. For the others, propagateActivation makes the call when
// activity changes.
void Behaviour::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (destroyed() || !owner_ || !gameObject().activeInHierarchy() || Lifetime::held(gameObject())) return;
    if (on)
        Lifetime::enable(*this);
    else
        Lifetime::disable(*this);
}

// Refuses on an inactive object and returns an empty handle, which stopRoutine ignores, so callers
// may keep and pass it on unchecked.
RoutineHandle Behaviour::startRoutine(Routine routine) {
    if (destroyed() || !owner_ || !gameObject().activeInHierarchy()) {
        Log::line("a timed sequence was not started: its object is inactive");
        return {};
    }
    return {scheduler::start(this, std::move(routine))};
}

void Behaviour::stopRoutine(RoutineHandle handle) {
    if (handle) scheduler::stop(handle.id);
}

void Behaviour::stopAllRoutines() { scheduler::stopAll(this); }

void Behaviour::fastForwardRoutines(double seconds) { scheduler::fastForward(this, seconds); }

// ---- GameObject ----
GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
    // Children first, then components, so no callback sees a half-freed parent.
    children_.clear();
    components_.clear();
}

GameObject* GameObject::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

// Walks one level per slash, taking the first direct child with that name: "a/b" finds a under
// this object, then b under a. A missing step gives null, and so does an empty path, which never
// returns the object itself.
GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name == part) {
                next = c.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur == this ? nullptr : cur);
}

GameObject* GameObject::root() {
    GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g;
}

void GameObject::setSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& c : children_) c->setSceneRecursive(s);
}

// The list whose unique_ptr owns this object; its order is the sibling order. An object without a
// parent must have a scene, since scene_ is dereferenced.
std::vector<std::unique_ptr<GameObject>>& GameObject::ownerList() const {
    return parent_ ? parent_->children_ : scene_->roots_;
}

void GameObject::setParent(GameObject* newParent, bool keepWorldPosition) {
    if (newParent == parent_) return;
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) return; // never under our own child
    // Read before detaching, while the old parent chain still defines the world placement. Scale
    // is not preserved, only position and rotation.
    Vec3 world = position();
    float worldRot = rotation();
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    std::unique_ptr<GameObject> self = Lifetime::detach(*this);
    if (!self) return;
    // Must come before ownerList(), which picks the list to join from parent_.
    parent_ = newParent;
    ownerList().push_back(std::move(self)); // a new root stays in this object's scene
    setSceneRecursive(targetScene);
    if (keepWorldPosition) {
        setPosition(world);
        setRotation(worldRot);
    }
    // Comes last so that callbacks see the object in its new place. Moving under an inactive
    // parent switches the subtree off, and a root counts as having an active parent.
    propagateActivation(parent_ ? parent_->activeInHierarchy_ : true);
}

int GameObject::siblingIndex() const {
    const auto& list = ownerList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::setSiblingIndex(int index) {
    auto& list = ownerList();
    int cur = siblingIndex();
    if (cur < 0) return;
    int last = static_cast<int>(list.size()) - 1;
    // The index is the place after the move. In A B C D, moving A to 2 first leaves B C D and then
    // gives B C A D; the last index inserts at the end.
    index = std::clamp(index, 0, last);
    if (index == cur) return;
    auto self = std::move(list[static_cast<size_t>(cur)]);
    list.erase(list.begin() + cur);
    list.insert(list.begin() + index, std::move(self));
}

void GameObject::setAsLastSibling() { setSiblingIndex(static_cast<int>(ownerList().size()) - 1); }

void GameObject::setActive(bool on) {
    if (activeSelf_ == on || destroyed()) return;
    activeSelf_ = on;
    propagateActivation(parent_ ? parent_->activeInHierarchy_ : true);
}

// Recomputes the effective state from the parent's state and activeSelf_, then passes it down.
// Going on, an object's own components come before its children; going off, the children come
// first.
void GameObject::propagateActivation(bool parentActive) {
    if (Lifetime::held(*this)) return; // the load wakes the whole scene once its builder returns
    bool now = parentActive && activeSelf_ && !destroyed();
    if (now == activeInHierarchy_) {
        // Children may still differ (first activation after loading).
        if (now)
            for (size_t i = 0; i < children_.size(); ++i)
                if (children_[i]) children_[i]->propagateActivation(true);
        return;
    }
    // Set before any callback, so a routine can be started while enabling and is refused while
    // disabling. A component added by a callback during activation is enabled by addComponentRaw
    // and is not in the snapshot below.
    activeInHierarchy_ = now;
    if (now) {
        // Hidden objects are not laid out each frame: catch up before anything looks.
        if (componentKinds_ & (kScreenFillKind | kLayoutKind)) {
            Engine* e = Engine::instance();
            const float k = e ? e->canvasScale() : 1.0f;
            // Screen pixels over the canvas scale give canvas units: 540 pixels at scale 0.5 are
            // 1080 units. Without an engine or a positive scale, the reference size stands in.
            const Vec2 visible = e && k > 0 ? Vec2{e->screenWidth() / k, e->screenHeight() / k}
                                            : Vec2{Engine::kReferenceWidth, Engine::kReferenceHeight};
            applyOwnLayout(*this, visible);
        }
        // Snapshot: callbacks may add components or children.
        std::vector<Ref<Component>> comps;
        for (auto& c : components_) comps.emplace_back(c.get());
        for (auto& rc : comps) {
            auto* b = dynamic_cast<Behaviour*>(rc.get());
            // Checked again for each component because an earlier callback may have switched this
            // object off, in which case the rest must not be enabled.
            if (b && activeInHierarchy_) Lifetime::enable(*b);
        }
        std::vector<Ref<GameObject>> kids;
        for (auto& c : children_) kids.emplace_back(c.get());
        for (auto& k : kids)
            if (k && activeInHierarchy_) k->propagateActivation(true);
    } else {
        std::vector<Ref<GameObject>> kids;
        for (auto& c : children_) kids.emplace_back(c.get());
        for (auto& k : kids)
            if (k) k->propagateActivation(false);
        std::vector<Ref<Component>> comps;
        for (auto& c : components_) comps.emplace_back(c.get());
        for (auto& rc : comps) {
            if (auto* b = dynamic_cast<Behaviour*>(rc.get())) {
                // Routines are stopped, not paused: switching the object on again does not resume
                // them.
                b->stopAllRoutines();
                Lifetime::disable(*b);
            }
        }
    }
}

// The object's screen fill, then its layout group: what the frame's layout pass does for one object.
void applyOwnLayout(GameObject& g, Vec2 visible) {
    // Only the first live fill counts, and the loop ends there even if it is disabled, so a second
    // one never takes over. The layout group below follows the same rule. The casts rely on the
    // kind bits set by kindsOf.
    for (auto& c : g.components())
        if ((c->kinds() & kScreenFillKind) && !c->destroyed()) {
            if (c->enabled()) static_cast<const ScreenFill*>(c.get())->apply(g, visible);
            break;
        }
    for (auto& c : g.components())
        if ((c->kinds() & kLayoutKind) && !c->destroyed()) {
            if (c->enabled()) static_cast<const LayoutGroup*>(c.get())->apply(g);
            break;
        }
}

namespace {
// Derived classes count as their base kind, and one component can carry several bits.
// addComponentRaw stores the result so that later checks can test a bit instead of repeating the
// casts.
uint8_t kindsOf(const Component& c) {
    uint8_t k = 0;
    if (dynamic_cast<const Behaviour*>(&c)) k |= kBehaviourKind;
    if (dynamic_cast<const Image*>(&c)) k |= kImageKind;
    if (dynamic_cast<const Text*>(&c)) k |= kTextKind;
    if (dynamic_cast<const LayoutGroup*>(&c)) k |= kLayoutKind;
    if (dynamic_cast<const BoxCollider2D*>(&c)) k |= kColliderKind;
    if (dynamic_cast<const Canvas*>(&c)) k |= kCanvasKind;
    if (dynamic_cast<const ScreenFill*>(&c)) k |= kScreenFillKind;
    return k;
}
} // namespace

// Takes ownership; c must not be null. Owner, kinds and list entry are all set before enabling, so
// the callback finds the component fully attached.
Component* GameObject::addComponentRaw(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->kinds_ = kindsOf(*raw);
    componentKinds_ |= raw->kinds_;
    components_.push_back(std::move(c));
    if (activeInHierarchy_ && !Lifetime::held(*this))
        if (auto* b = dynamic_cast<Behaviour*>(raw)) Lifetime::enable(*b);
    return raw;
}

void GameObject::removeComponent(Component* c) { destroy(c); }

// Also true when an ancestor is being destroyed: markTreeDestroyed sets dying_ on the way down,
// before the objects below are marked destroyed.
bool GameObject::dying() const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (g->dying_ || g->destroyed()) return true;
    return false;
}

// Marks children before their parent's components are retired. Ownership is untouched here;
// destroy detaches the top object afterwards, and the subtree goes with it.
void GameObject::markTreeDestroyed() {
    dying_ = true;
    for (auto& ch : children_) ch->markTreeDestroyed();
    for (auto& c : components_)
        if (!c->destroyed()) Lifetime::retire(*c);
    activeInHierarchy_ = false;
    Lifetime::markDestroyed(*this);
}

Affine GameObject::localMatrix() const {
    return Affine::trs(localPosition.xy(), localRotation, {localScale.x, localScale.y});
}

Affine GameObject::worldMatrix() const {
    Affine m = localMatrix();
    for (const GameObject* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

// Only x and y pass through the parents; z is the object's own local value, and setPosition stores
// it the same way.
Vec3 GameObject::position() const {
    Affine m = worldMatrix();
    return {m.tx, m.ty, localPosition.z};
}

void GameObject::setPosition(Vec3 world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    Vec2 l = parent_->worldMatrix().inverse().apply(world.xy());
    localPosition = {l.x, l.y, world.z};
}

// Plain sum of local angles, not wrapped: 270 under 180 gives 450.
float GameObject::rotation() const {
    float r = localRotation;
    for (const GameObject* p = parent_; p; p = p->parent_) r += p->localRotation;
    return r;
}

void GameObject::setRotation(float worldDeg) {
    float parentRot = parent_ ? parent_->rotation() : 0.0f;
    localRotation = worldDeg - parentRot;
}

// Points the local x axis along dir, so (0, 1) gives 90 degrees. A zero vector has no direction
// and leaves the rotation as it was.
void GameObject::turnAlong(Vec2 dir) {
    if (dir.x == 0 && dir.y == 0) return;
    setRotation(std::atan2(dir.y, dir.x) * 180.0f / kPi);
}

// Multiplies the scales axis by axis and ignores rotation, so it is only approximate for a turned
// child under an unevenly scaled parent.
Vec2 GameObject::lossyScale() const {
    Vec2 s{localScale.x, localScale.y};
    for (const GameObject* p = parent_; p; p = p->parent_) {
        s.x *= p->localScale.x;
        s.y *= p->localScale.y;
    }
    return s;
}

Vec3 GameObject::worldToLocal(Vec3 world) const {
    Vec2 l = worldMatrix().inverse().apply(world.xy());
    return {l.x, l.y, world.z};
}

Vec3 GameObject::localToWorld(Vec3 local) const {
    Vec2 w = worldMatrix().apply(local.xy());
    return {w.x, w.y, local.z};
}

Rect GameObject::worldBounds() const { return worldMatrix().bounds(localRect()); }

// ---- destroy / instantiate ----
void destroy(GameObject* object) {
    if (!object || object->destroyed()) return;
    object->markTreeDestroyed();
    Lifetime::bury(Lifetime::detach(*object));
}

void destroy(Component* c) {
    if (!c || c->destroyed()) return;
    Lifetime::retire(*c);
    Lifetime::bury(Lifetime::detach(*c));
}

namespace {
// Leaves out the name and active flag, which the callers set themselves.
void copyFields(const GameObject& src, GameObject& dst) {
    dst.tag = src.tag;
    dst.localPosition = src.localPosition;
    dst.localRotation = src.localRotation;
    dst.localScale = src.localScale;
    dst.size = src.size;
    dst.pivot = src.pivot;
}

void copyInto(const GameObject& src, GameObject& dst) {
    for (auto& c : src.components()) {
        if (c->destroyed()) continue;
        // A component whose clone() returns null is left out of the copy.
        if (auto copy = c->clone()) dst.addComponentRaw(std::move(copy));
    }
    for (auto& ch : src.children()) {
        if (ch->destroyed()) continue;
        GameObject* kid = dst.scene()->createObject(ch->name, &dst);
        copyFields(*ch, *kid);
        // Wakes nothing yet, because the top of the copy is still inactive; it just records the
        // flag for the final activation.
        kid->setActive(ch->activeSelf());
        copyInto(*ch, *kid);
    }
}
} // namespace

// With no parent given, the copy becomes a root in the original's scene. Local placement is copied
// as it is, so under another parent the world position can differ. Returns null when there is no
// scene.
GameObject* instantiate(const GameObject& original, GameObject* parent) {
    Scene* s = parent ? parent->scene() : original.scene();
    if (!s) return nullptr;
    // Built inactive and activated once whole, so awake sees complete objects.
    GameObject* g = s->createObject(original.name, parent);
    g->setActive(false);
    copyFields(original, *g);
    copyInto(original, *g);
    g->setActive(original.activeSelf());
    return g;
}

} // namespace engine
