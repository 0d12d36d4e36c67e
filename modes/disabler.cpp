/*
 * Each enable rewinds the animation, if one is set, and starts the countdown that deactivates the
 * object.
 */
#include "modes/disabler.h"

void disabler::onEnable() {
    if (anim) anim->reset();
    startRoutine(disableObject());
}

engine::Routine disabler::disableObject() {
    co_await wait(disableTime);
    gameObject().setActive(false);
}
