/*
 * Polls the image on each update, calling setActive only on a change.
 */
#include "modes/MarkUntilFilled.h"

void MarkUntilFilled::update() {
    if (!filled || !mark) return;
    const bool show = !filled->enabled();
    if (mark->activeSelf() != show) mark->setActive(show);
}
