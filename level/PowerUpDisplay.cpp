/*
 * Defines the static reference, so that every includer shares one object.
 */
#include "level/PowerUpDisplay.h"

engine::Ref<PowerUpDisplay> PowerUpDisplay::current;
