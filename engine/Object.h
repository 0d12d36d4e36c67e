#pragma once
// Every engine object (scene objects and their components) has a slot in one
// registry. A Ref<T> remembers (slot, generation); destroying an object bumps the
// generation at once, so every Ref to it tests false from that moment, and a slot
// reused later never revives an old Ref.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

namespace detail {
struct Lifetime;
}

class Object {
public:
    Object();
    Object(const Object&); // a copy is a new object with its own slot
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }
    bool destroyed() const { return destroyed_; }

private:
    friend struct detail::Lifetime;
    // Makes every Ref to this object absent at once. Memory stays until the
    // owner frees it at the frame's reclaim point.
    void markDestroyed();

    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    bool destroyed_ = false;
};

namespace registry {
Object* resolve(uint32_t slot, uint32_t generation);
size_t liveCount();
} // namespace registry

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p && !p->destroyed()) {
            slot_ = p->slot();
            gen_ = p->generation();
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

    T* get() const {
        if (gen_ == 0) return nullptr;
        return static_cast<T*>(registry::resolve(slot_, gen_));
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }
    void reset() { slot_ = gen_ = 0; }

    // Ref<Derived> from Ref<Base> when the object really is a Derived.
    template <class U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    T* checked() const;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0; // 0 never names a live object
};

[[noreturn]] void fatalAbsentRef();

template <class T>
T* Ref<T>::checked() const {
    T* p = get();
    if (!p) fatalAbsentRef();
    return p;
}

} // namespace engine
