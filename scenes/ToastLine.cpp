/*
 * Builds the toast as a root carrying the Toast component, which is handed the strip and the text
 * it works with.
 */
#include "scenes/ToastLine.h"

#include "ui/Toast.h"
#include "ui/UiKit.h"

namespace scenes {

using engine::GameObject;

GameObject* buildToast(engine::Scene& s, GameObject* canvas) {
    GameObject* root = ui::node(s, canvas, "Toast", {0, 0}, {0, 0});
    GameObject* strip = ui::picture(s, root, "Strip", "#round:50", {0, -560}, {940, 110}, {0.16f, 0.12f, 0.28f, 0.94f});
    GameObject* text = ui::label(s, strip, "Message", "", {0, 0}, {900, 90}, 38, ui::palette::white);
    auto* toast = root->addComponent<Toast>();
    toast->strip = strip;
    toast->message = text->getComponent<engine::Text>();
    // Hides the strip and its label, not the root that holds the component.
    strip->setActive(false);
    return root;
}

} // namespace scenes
