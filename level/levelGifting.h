/*
 * Declares a behaviour type that adds nothing to its engine base.
 */
#pragma once
#include "engine/Core.h"

class levelGifting : public engine::Behaviour {};
