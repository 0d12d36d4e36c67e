#pragma once
// Shows which state an item is in, by shape as well as colour: chosen and
// waiting for its partner (a gold frame and a pulsing ring, its child
// "Waiting"), or linked (a blue frame and a chain badge, its child "Linked").
// It sits on the item, beside its ItemHandler.
#include "engine/Engine.h"
#include "engine/UI.h"

class ItemLook : public engine::Behaviour {
public:
    void update() override;

private:
    static constexpr engine::Color kLinkedFrame = engine::Color::rgb255(110, 150, 250);
};
