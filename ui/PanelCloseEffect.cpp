/*
 * Leaves a fading copy of a panel's card on screen once the panel itself has gone inactive.
 * onDisable clones the card under the panel's parent, since anything inside the panel would vanish
 * with it. The clone then loses its buttons, touch targets and root animations, and CloseGhost
 * shrinks, fades and finally destroys it.
 */
#include "ui/PanelCloseEffect.h"

#include <algorithm>

#include "engine/UI.h"
#include "ui/UiKit.h"

namespace ui {

using engine::GameObject;
using engine::Image;
using engine::Text;

namespace {
void makeInert(GameObject& g) {
    for (auto* b : g.getComponents<engine::Button>()) g.removeComponent(b);
    for (auto* img : g.getComponents<Image>()) img->raycastTarget = false;
    for (auto& c : g.children()) makeInert(*c);
}

void scaleAlpha(GameObject& g, float k) {
    for (auto* img : g.getComponents<Image>()) img->color.a *= k;
    for (auto* t : g.getComponents<Text>()) t->color.a *= k;
    for (auto& c : g.children()) scaleAlpha(*c, k);
}

class CloseGhost : public engine::Behaviour {
public:
    float t = 0;
    static constexpr float kDuration = 0.18f;
    double nextUpdateIn() const override { return 0; }
    void update() override {
        float dt = static_cast<float>(engine::Time::deltaTime);
        float before = 1 - t / kDuration;
        t += dt;
        float after = std::max(0.0f, 1 - t / kDuration);
        float s = 0.85f + 0.15f * after;
        gameObject().localScale = {s, s, 1};
        // Scaling by the ratio of two frames keeps each picture's own opacity as the base: going
        // from half faded (0.5) to 0.25 multiplies every alpha by 0.5.
        if (before > 0) scaleAlpha(gameObject(), after / before);
        if (t >= kDuration) engine::destroy(&gameObject());
    }
};
} // namespace

void PanelCloseEffect::onDisable() {
    GameObject& panel = gameObject();
    // A panel being destroyed, or one with no parent to hold the copy, closes without the effect.
    if (panel.dying() || !panel.parent()) return;
    GameObject* cardObj = modalCard(&panel);
    if (!cardObj) return;
    GameObject* ghost = engine::instantiate(*cardObj, panel.parent());
    if (!ghost) return;
    ghost->name = panel.name + "Closing";
    // The copy sits one level higher than the card did, so the panel's offset is added in.
    ghost->localPosition = panel.localPosition + cardObj->localPosition;
    makeInert(*ghost);
    for (auto* a : ghost->getComponents<engine::Animation>()) ghost->removeComponent(a);
    ghost->addComponent<CloseGhost>();
}

} // namespace ui
