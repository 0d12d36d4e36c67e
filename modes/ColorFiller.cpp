#include "modes/ColorFiller.h"

#include "menu/SoundManager.h"
#include "modes/colorChangerHandler.h"

void ColorFiller::onPointerClick(engine::PointerEvent&) { paint(); }

void ColorFiller::paint() {
    SoundManager::play(&SoundManager::playItemClickedSound);
    engine::Image* img = getComponent<engine::Image>();
    // Always opaque: a region authored with alpha 0 must still show once painted.
    if (img) img->color = {color.r, color.g, color.b, 1};
    if (colorChangerHandler::instance) colorChangerHandler::instance->updateStatus();
    // The region keeps taking pointer hits: regions overlap, and a tap on a
    // painted one must end there rather than paint what lies beneath.
    gameObject().removeComponent(this); // the region can be painted only once
}
