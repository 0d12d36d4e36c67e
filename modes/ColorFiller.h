#pragma once
// One paintable region of a colour picture: a tap paints it, once.
#include "engine/Engine.h"
#include "engine/UI.h"

class ColorFiller : public engine::Behaviour, public engine::PointerClickHandler {
public:
    engine::Color color;

    void onPointerClick(engine::PointerEvent& ev) override;
    void paint();
};
