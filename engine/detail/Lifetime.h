#pragma once
// Private to the engine: each step of an object's or a component's life, written
// once and called from everywhere that step happens. The public classes name
// Lifetime as a friend; the game never includes this header.
#include <memory>

namespace engine {
class Object;
class Component;
class Behaviour;
class GameObject;

namespace detail {

struct Lifetime {
    // True while the object's scene is being built: activation and the
    // lifecycle calls wait until the builder has returned.
    static bool held(const GameObject& g);
    // awake (once), then onEnable when the behaviour is enabled, its object
    // active and onEnable has not run since the last onDisable.
    static void enable(Behaviour& b);
    // onDisable, when onEnable ran and onDisable has not yet.
    static void disable(Behaviour& b);
    // The end of a component's life: routines stopped, onDisable, onDestroy, absent.
    static void retire(Component& c);
    // Makes every Ref to the object absent at once; its memory stays until reclaimed.
    static void markDestroyed(Object& o);
    // Takes the object out of its owner's list (its parent's children or its
    // scene's roots); empty when it is not there.
    static std::unique_ptr<GameObject> detach(GameObject& g);
    static std::unique_ptr<Component> detach(Component& c);
    // Keeps a destroyed object until the frame's reclaim point (freed at once without an engine).
    static void bury(std::unique_ptr<GameObject> g);
    static void bury(std::unique_ptr<Component> c);
};

} // namespace detail
} // namespace engine
