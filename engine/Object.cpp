/*
 * Keeps the table that turns a slot and generation into an object. Construction claims a slot,
 * markDestroyed raises its generation so that older pairs stop resolving, and the destructor
 * returns the slot for reuse. The table has no lock, so it must not be used from several threads
 * at once.
 */
#include "Object.h"

#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
std::vector<Slot>& slots() {
    static std::vector<Slot> s(1); // slot 0 is never used
    return s;
}
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> f;
    return f;
}
size_t live = 0;

void claim(Object* o, uint32_t& slot, uint32_t& gen) {
    auto& s = slots();
    auto& f = freeSlots();
    if (!f.empty()) {
        slot = f.back();
        f.pop_back();
    } else {
        slot = static_cast<uint32_t>(s.size());
        s.push_back({});
    }
    s[slot].object = o;
    // A reused slot keeps its raised generation, so a pair from its last owner does not match.
    gen = s[slot].generation;
    ++live;
}
} // namespace

Object::Object() { claim(this, slot_, generation_); }
Object::Object(const Object&) { claim(this, slot_, generation_); }

void Object::markDestroyed() {
    if (destroyed_) return;
    destroyed_ = true;
    auto& s = slots()[slot_];
    ++s.generation;
    // 0 marks an empty Ref, so the count wraps to 1.
    if (s.generation == 0) s.generation = 1;
}

Object::~Object() {
    // Changes nothing if the object was marked earlier: the generation rises once per object.
    markDestroyed();
    slots()[slot_].object = nullptr;
    freeSlots().push_back(slot_);
    --live;
}

Object* registry::resolve(uint32_t slot, uint32_t generation) {
    auto& s = slots();
    if (slot >= s.size()) return nullptr;
    const Slot& e = s[slot];
    return e.generation == generation ? e.object : nullptr;
}

size_t registry::liveCount() { return live; }

void fatalAbsentRef() {
    std::fputs("pictolink: use of an absent object (a reference was not tested before use)\n", stderr);
    std::abort();
}

} // namespace engine
