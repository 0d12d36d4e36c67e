/*
 * Derives the item's look afresh on each update from its ItemHandler's links and highlight frame,
 * so nothing has to announce a change.
 */
#include "connect/ItemLook.h"

#include "connect/ItemHandler.h"
#include "ui/Palette.h"

void ItemLook::update() {
    auto* h = gameObject().getComponent<ItemHandler>();
    engine::Image* frame = h ? h->highlight() : nullptr;
    if (!frame) return;
    const bool linked = h->matchedItem || h->matchedItemRight;
    // One link on either side ends the waiting state, even while the frame stays enabled.
    const bool waiting = frame->enabled() && !linked;
    frame->color = linked ? kLinkedFrame : ui::palette::gold;
    if (engine::GameObject* ring = gameObject().findChild("Waiting"); ring && ring->activeSelf() != waiting)
        ring->setActive(waiting);
    if (engine::GameObject* badge = gameObject().findChild("Linked"); badge && badge->activeSelf() != linked)
        badge->setActive(linked);
}
