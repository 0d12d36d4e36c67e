/*
 * Deactivates each direct child, so reactivating the parent alone leaves them off.
 */
#include "modes/disableChilds.h"

void disableChilds::onDisable() {
    for (int i = 0; i < gameObject().childCount(); ++i) gameObject().child(i)->setActive(false);
}
