#pragma once
// A ring that points out one entry of a list: it fades in around the entry,
// swells twice like a heartbeat and then rests still until it is hidden, so
// the screen can go quiet again while the entry stays marked.
#include "engine/Engine.h"

namespace ui {

class Spotlight : public engine::Behaviour {
public:
    // It shows once a panel it sits in has popped in, then beats for kSeconds.
    static constexpr float kDelay = 0.3f, kSeconds = 1.1f;
    // Adds a hidden ring as the last child of `entry`, `margin` outside its rect.
    static engine::GameObject* addTo(engine::Scene& s, engine::GameObject* entry, float margin);

    void onEnable() override;
    void update() override;
    double nextUpdateIn() const override { return settled() ? kNoUpdateNeeded : 0; }
    bool settled() const { return t_ >= kSeconds; }

private:
    float t_ = 0;
    void pose();
};

} // namespace ui
