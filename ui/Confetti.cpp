/*
 * Builds a root object holding the pieces, then moves and fades them frame by frame until their
 * time is up. burst() draws each piece's place, velocity and spin from one seeded generator, and
 * update() advances them by the frame's time and finally destroys the root.
 */
#include "ui/Confetti.h"

#include <algorithm>
#include <random>

#include "engine/UI.h"
#include "ui/Palette.h"

namespace ui {

using engine::GameObject;

Confetti* Confetti::burst(GameObject* canvas, uint64_t seed, int pieces) {
    if (!canvas || !canvas->scene()) return nullptr;
    engine::Scene& s = *canvas->scene();
    GameObject* root = s.createObject("Confetti", canvas);
    root->size = {1080, 1920};
    auto* c = root->addComponent<Confetti>();
    const engine::Color colours[] = {palette::gold,  palette::pink,   palette::blue,
                                     palette::green, palette::orange, palette::purple};
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    for (int i = 0; i < pieces; ++i) {
        // Even pieces start on the left and odd ones on the right; the sign of the sideways speed
        // below sends both inwards.
        const bool left = i % 2 == 0;
        GameObject* p = s.createObject("Piece", root);
        p->localPosition = {left ? -470.0f : 470.0f, -380 + 120 * u(rng), 0};
        p->size = {16 + 14 * u(rng), 26 + 18 * u(rng)};
        p->localRotation = 360 * u(rng);
        auto* img = p->addComponent<engine::Image>();
        img->picture = i % 3 == 0 ? "#circle" : "#round:30";
        img->color = colours[i % 6];
        img->raycastTarget = false; // never in the way of a tap
        Piece piece;
        piece.obj = p;
        // Up and in towards the middle, a little different each.
        piece.velocity = {(left ? 1 : -1) * (220 + 520 * u(rng)), 1300 + 700 * u(rng)};
        piece.spin = (u(rng) - 0.5f) * 900;
        piece.alpha = img->color.a;
        c->pieces_.push_back(piece);
    }
    root->setAsLastSibling();
    return c;
}

void Confetti::update() {
    const float dt = static_cast<float>(engine::Time::deltaTime);
    t_ += dt;
    constexpr float gravity = 2600, drag = 0.9f;
    // Stays 1 until 1.3 s, then falls evenly to 0 at 1.8 s; at 1.55 s it is 0.5.
    const float fade = std::clamp((kSeconds - t_) / 0.5f, 0.0f, 1.0f);
    for (Piece& p : pieces_) {
        GameObject* g = p.obj.get();
        if (!g) continue;
        p.velocity.y -= gravity * dt;
        // Sideways speed fades by about 40% a second: a step of 0.05 s multiplies it by 0.98.
        p.velocity.x *= 1 - (1 - drag) * dt * 4;
        if (p.velocity.y < -700) p.velocity.y = -700; // a flutter, not a fall
        g->localPosition.x += p.velocity.x * dt;
        g->localPosition.y += p.velocity.y * dt;
        g->localRotation += p.spin * dt;
        // Scales the stored starting alpha, not the current one, so the fade does not compound
        // from frame to frame.
        if (auto* img = g->getComponent<engine::Image>()) img->color.a = p.alpha * fade;
    }
    if (done()) engine::destroy(&gameObject());
}

} // namespace ui
