/*
 * Maps a trigger number to an engine action; other numbers do nothing.
 */
#include "modes/menuScript.h"

void menuScript::triggerMenu(int trigger) {
    if (trigger == 0)
        engine::Engine::instance()->loadScene("gameScene");
    else if (trigger == 1)
        engine::Engine::instance()->quit();
}
