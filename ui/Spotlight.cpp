#include "ui/Spotlight.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/UI.h"
#include "ui/UiKit.h"

namespace ui {

engine::GameObject* Spotlight::addTo(engine::Scene& s, engine::GameObject* entry, float margin) {
    const engine::Vec2 size{entry->size.x + 2 * margin, entry->size.y + 2 * margin};
    // The frame's corner and width are shares of its shorter side: about 36 and 10 pixels.
    const float side = std::max(1.0f, std::min(size.x, size.y));
    const auto percent = [side](float px) { return std::to_string(static_cast<int>(std::lround(100 * px / side))); };
    const std::string shape = "#frame:" + percent(36) + ":" + percent(10);
    engine::GameObject* ring = picture(s, entry, "Spotlight", shape, {0, 0}, size, palette::gold);
    ring->addComponent<Spotlight>();
    ring->setActive(false);
    return ring;
}

void Spotlight::onEnable() {
    t_ = -kDelay;
    pose();
}

void Spotlight::update() {
    if (settled()) return;
    t_ = std::min(kSeconds, t_ + static_cast<float>(engine::Time::deltaTime));
    pose();
}

void Spotlight::pose() {
    const float u = std::max(0.0f, t_) / kSeconds;
    // Two beats that fade out by the end, where the ring rests at its own size.
    const float beat = std::sin(u * 2 * 3.14159265f * 2);
    const float swell = 1 + 0.035f * std::max(0.0f, beat) * (1 - u);
    gameObject().localScale = {swell, swell, 1};
    if (auto* img = gameObject().getComponent<engine::Image>()) img->color.a = std::clamp(t_ / 0.15f, 0.0f, 1.0f);
}

} // namespace ui
