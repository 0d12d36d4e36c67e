#pragma once
// Private to the engine: small questions about the scene tree that several of
// the engine's steps ask.
#include <vector>

#include "../Core.h"

namespace engine::detail {

// The enabled behaviours of an active subtree, in hierarchy order.
void collectBehaviours(GameObject& g, std::vector<Ref<Behaviour>>& out);

// Alive and active: something the player can see and reach.
inline bool usable(const GameObject* g) { return g && !g->destroyed() && g->activeInHierarchy(); }

inline Vec2 centreOf(const Rect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

} // namespace engine::detail
