/*
 * On each enable, reads the level controller's two click flags and, when exactly one is set, fits
 * the card's icons and message to it.
 */
#include "level/PowerUpChoice.h"

#include <string>

#include "engine/UI.h"
#include "level/Manager.h"
#include "ui/UiKit.h"

void PowerUpChoice::onEnable() {
    Manager* m = Manager::instance.get();
    engine::GameObject* card = ui::modalCard(&gameObject());
    if (!m || !card || m->hintClicked == m->autoFillClicked) return; // not one of them: both stay
    const bool hint = m->hintClicked;
    for (const char* name : {"HintIcon", "AutoIcon"})
        if (engine::GameObject* icon = card->findChild(name)) {
            // With hint false, "HintIcon" gives true == false and is hidden, while "AutoIcon"
            // gives false == false and is shown.
            const bool mine = (std::string(name) == "HintIcon") == hint;
            icon->setActive(mine);
            icon->localPosition.x = 0;
        }
    if (engine::Text* t = ui::textOf(card->findChild("Message")))
        t->text =
            hint ? "Out of hints!\nGet one more for 200 coins." : "Out of auto-fills!\nGet one more for 200 coins.";
}
