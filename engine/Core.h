#pragma once
// Scene objects, components and behaviours.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Routine.h"

namespace engine {

class GameObject;
class Scene;
class Component;
class Behaviour;

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine operator*(const Affine& o) const; // this after o
    Affine inverse() const;
    Rect bounds(const Rect& r) const; // axis-aligned bounds of the transformed rect
    static Affine trs(Vec2 t, float rotationDeg, Vec2 s);
};

// What a component is, worked out once when it joins an object, so the
// per-frame walks pick components by a bit instead of a cast.
enum ComponentKind : uint8_t {
    kBehaviourKind = 1,
    kImageKind = 2,
    kTextKind = 4,
    kLayoutKind = 8,
    kColliderKind = 16,
    kCanvasKind = 32,
    kScreenFillKind = 64,
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
    ~Component() override;

    // ComponentKind bits; 0 until the component is added to an object.
    uint8_t kinds() const { return kinds_; }

    GameObject& gameObject() const { return *owner_; }
    bool enabled() const { return enabled_; }
    virtual void setEnabled(bool on) { enabled_ = on; }
    // Copy for instantiate(); components that may be cloned override it.
    virtual std::unique_ptr<Component> clone() const { return nullptr; }

    template <class T>
    T* getComponent() const;

protected:
    bool enabled_ = true;
    uint8_t kinds_ = 0;
    GameObject* owner_ = nullptr;

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    friend struct detail::Lifetime;
};

template <class T, class Base>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& o) : Component(o) {}
    ~Behaviour() override;

    void setEnabled(bool on) override;
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lifecycle, called by the engine.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationFocus(bool /*focused*/) {}
    virtual void onApplicationPause(bool /*paused*/) {}

    // Timed sequences owned by this behaviour. Starting one runs it at once up
    // to its first wait. Refused (handle 0) while the object is inactive.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();
    // Runs this behaviour's routines (and what they start) at once, as if game
    // time ran ahead, through every step due within `seconds`; what still waits
    // then goes on from the last step run, at game speed.
    void fastForwardRoutines(double seconds);
    static WakeAwaiter wait(double seconds) { return {WakeKind::GameTime, seconds}; }
    static WakeAwaiter waitRealtime(double seconds) { return {WakeKind::RealTime, seconds}; }
    static WakeAwaiter nextFrame() { return {WakeKind::NextFrame, 0}; }

    // How soon, in seconds of game time, update() must run again for the screen
    // to stay right when nothing else happens: 0 for every frame, kNoUpdateNeeded
    // when only input, a routine or another object can change what it shows.
    // The window sleeps until the earliest of these; an update that draws
    // something new each frame keeps it awake by itself.
    static constexpr double kNoUpdateNeeded = std::numeric_limits<double>::infinity();
    virtual double nextUpdateIn() const { return kNoUpdateNeeded; }

private:
    friend class Engine;
    friend struct detail::Lifetime;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false; // onEnable ran and onDisable has not yet
};

struct PointerEvent {
    Vec2 position; // screen pixels, y upward
    Vec2 pressPosition;
    Vec2 delta;
    Ref<GameObject> currentHit;  // topmost hit object under the pointer now
    Ref<GameObject> pressObject; // object that received the press
};

struct PointerEnterHandler {
    virtual ~PointerEnterHandler() = default;
    virtual void onPointerEnter(PointerEvent&) = 0;
};
struct PointerExitHandler {
    virtual ~PointerExitHandler() = default;
    virtual void onPointerExit(PointerEvent&) = 0;
};
struct PointerDownHandler {
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(PointerEvent&) = 0;
};
struct PointerUpHandler {
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(PointerEvent&) = 0;
};
struct PointerClickHandler {
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(PointerEvent&) = 0;
};
struct BeginDragHandler {
    virtual ~BeginDragHandler() = default;
    virtual void onBeginDrag(PointerEvent&) = 0;
};
struct DragHandler {
    virtual ~DragHandler() = default;
    virtual void onDrag(PointerEvent&) = 0;
};
struct EndDragHandler {
    virtual ~EndDragHandler() = default;
    virtual void onEndDrag(PointerEvent&) = 0;
};

// The back key, offered to behaviours from the one drawn on top downwards; the
// first that returns true has used it.
struct BackHandler {
    virtual ~BackHandler() = default;
    virtual bool onBack() = 0;
};
// Marks a picture the keyboard moves by carrying: Enter picks it up, Enter on
// a drop place lets it go there (as a drag would), Back puts it down again.
struct KeyboardCarried {
    virtual ~KeyboardCarried() = default;
};

class BoxCollider2D;
struct TriggerHandler {
    virtual ~TriggerHandler() = default;
    virtual void onTriggerEnter2D(BoxCollider2D&) {}
    virtual void onTriggerStay2D(BoxCollider2D&) {}
    virtual void onTriggerExit2D(BoxCollider2D&) {}
};

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;

    std::string name;
    std::string tag;

    // Hierarchy
    GameObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* child(int index) const;
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    GameObject* findChild(std::string_view path) const; // "a/b/c", direct names
    // Moves this object under newParent (nullptr: scene root) keeping its world position when asked.
    void setParent(GameObject* newParent, bool keepWorldPosition = false);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();
    Scene* scene() const { return scene_; }
    GameObject* root();
    // True while this object or an ancestor is being destroyed (its callbacks still run).
    bool dying() const;

    // Activation
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    // Components
    template <class T, class... Args>
    T* addComponent(Args&&... args);
    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren() const; // this object first, then depth-first
    template <class T>
    std::vector<T*> getComponents() const;
    Component* addComponentRaw(std::unique_ptr<Component> c);
    void removeComponent(Component* c); // destroys it now (absent at once)
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Every ComponentKind bit its components have had (a removed one may leave its bit).
    uint8_t componentKinds() const { return componentKinds_; }

    // Transform: local position/rotation (degrees about z)/scale relative to the
    // parent's pivot point; world space is screen pixels with y upward.
    Vec3 localPosition;
    float localRotation = 0;
    Vec3 localScale{1, 1, 1};
    // Rect: size in local units and the pivot as fractions of the size.
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};

    Affine localMatrix() const;
    Affine worldMatrix() const;
    Vec3 position() const; // world position
    void setPosition(Vec3 world);
    float rotation() const; // world rotation about z, degrees
    void setRotation(float worldDeg);
    void turnAlong(Vec2 worldDirection); // local x axis points along the vector
    Vec2 lossyScale() const;
    Vec3 worldToLocal(Vec3 world) const; // into this object's local space
    Vec3 localToWorld(Vec3 local) const;
    // The rect in local coordinates (relative to the pivot): x,y is the lower-left corner.
    Rect localRect() const { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }
    Rect worldBounds() const; // axis-aligned bounds of the rect in world space

private:
    friend class Scene;
    friend class Engine;
    friend class Component;
    friend struct detail::Lifetime;
    friend GameObject* instantiate(const GameObject&, GameObject*);
    friend void destroy(GameObject*);
    // The list that owns this object: its parent's children or its scene's roots.
    std::vector<std::unique_ptr<GameObject>>& ownerList() const;
    void propagateActivation(bool parentActive);
    void markTreeDestroyed();
    void setSceneRecursive(Scene* s);

    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool dying_ = false;
    uint8_t componentKinds_ = 0;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Destroys an object (and its children) or a component: absent at once, memory
// reclaimed at the end of the frame.
void destroy(GameObject* object);
void destroy(Component* component);

// Applies the object's own ScreenFill and LayoutGroup (for a screen showing
// `visible` canvas units), as the frame's layout pass does.
void applyOwnLayout(GameObject& g, Vec2 visible);

// Deep copy of an object and its children; components are copied through clone().
GameObject* instantiate(const GameObject& original, GameObject* parent);

// ---- templates ----
template <class T>
T* Component::getComponent() const {
    return owner_ ? owner_->getComponent<T>() : nullptr;
}

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    addComponentRaw(std::move(c));
    return raw;
}

template <class T>
T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->getComponentInChildren<T>()) return t;
    return nullptr;
}

} // namespace engine
