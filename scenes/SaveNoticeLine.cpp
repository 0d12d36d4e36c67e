/*
 * Builds the save notice: a root that carries the script, and below it a coloured strip with an
 * empty message.
 */
#include "scenes/SaveNoticeLine.h"

#include "menu/SaveNotice.h"
#include "ui/UiKit.h"

namespace scenes {

using engine::GameObject;

GameObject* buildSaveNotice(engine::Scene& s, GameObject* canvas, float y, float width) {
    GameObject* root = ui::node(s, canvas, "SaveNotice", {0, 0}, {0, 0});
    GameObject* strip = ui::picture(s, root, "Strip", "#round:50", {0, y}, {width, 92}, {0.55f, 0.10f, 0.14f, 1.0f});
    GameObject* text = ui::label(s, strip, "Message", "", {0, 0}, {width - 40, 80}, 32, ui::palette::white);
    auto* notice = root->addComponent<SaveNotice>();
    notice->strip = strip;
    notice->message = text->getComponent<engine::Text>();
    // Hiding the strip hides its message too, while the root with the script stays active.
    strip->setActive(false);
    return root;
}

} // namespace scenes
