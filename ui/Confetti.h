#pragma once
// A short burst of confetti over the screen when a level is won: pieces in the
// game's colours fly up from both sides, tumble down and fade, then the burst
// removes itself, so the screen behind it can go still again.
#include <cstdint>
#include <vector>

#include "engine/Engine.h"

namespace ui {

class Confetti : public engine::Behaviour {
public:
    static constexpr float kSeconds = 1.8f;
    // Adds a burst as the last child of `canvas` (drawn over everything there).
    static Confetti* burst(engine::GameObject* canvas, uint64_t seed = 1, int pieces = 56);

    void update() override;
    double nextUpdateIn() const override { return 0; }
    bool done() const { return t_ >= kSeconds; }

private:
    struct Piece {
        engine::Ref<engine::GameObject> obj;
        engine::Vec2 velocity;
        float spin = 0;
        float alpha = 1;
    };
    std::vector<Piece> pieces_;
    float t_ = 0;
};

} // namespace ui
