/*
 * Hands a click to `onTap`, and ignores it when none is set.
 */
#include "ui/TapCatcher.h"

namespace ui {

void TapCatcher::onPointerClick(engine::PointerEvent&) {
    if (onTap) onTap();
}

} // namespace ui
