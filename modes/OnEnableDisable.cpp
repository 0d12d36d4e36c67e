/*
 * Runs each list in order, skipping empty functions, whose call would throw.
 */
#include "modes/OnEnableDisable.h"

void OnEnableDisable::onEnable() {
    for (auto& action : enable)
        if (action) action();
}

void OnEnableDisable::onDisable() {
    for (auto& action : disable)
        if (action) action();
}
