/*
 * Searches the canvas's children from last to first for an open panel and gives it the key,
 * falling back to `otherwise`.
 */
#include "ui/BackKey.h"

#include "engine/UI.h"
#include "ui/PanelCloseEffect.h"

namespace ui {

using engine::GameObject;

bool BackKey::onBack() {
    GameObject& canvas = gameObject();
    for (int i = canvas.childCount() - 1; i >= 0; --i) {
        GameObject* panel = canvas.child(i);
        // Only an active child with a PanelCloseEffect counts as a panel.
        if (!panel || panel->destroyed() || !panel->activeSelf() || !panel->getComponent<PanelCloseEffect>()) continue;
        if (auto it = actions.find(panel->name); it != actions.end()) {
            // An action registered empty still keeps the key.
            if (it->second) it->second();
            return true;
        }
        if (GameObject* close = panel->findChild("Card/Close"))
            if (auto* b = close->getComponent<engine::Button>(); b && close->activeInHierarchy()) b->click();
        return true;
    }
    if (!otherwise) return false;
    otherwise();
    return true;
}

} // namespace ui
