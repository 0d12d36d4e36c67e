#include "modes/MatchItemHandler.h"

#include "connect/ItemsFader.h"
#include "connect/hintAndAutoConnect.h"
#include "level/Manager.h"

void MatchItemHandler::UpdateItems() {
    if (count >= 0 && count < static_cast<int>(items.size()) && items[static_cast<size_t>(count)])
        if (auto* fader = items[static_cast<size_t>(count)]->getComponent<ItemsFader>())
            fader->startRoutine(fader->fading());
    if (Manager::instance && Manager::instance->hintAndAutoConnect) Manager::instance->hintAndAutoConnect->stopHand();
    startRoutine(updating());
}

engine::Routine MatchItemHandler::updating() {
    co_await wait(time);
    const int n = static_cast<int>(items.size());
    // A second success on one entry would step past the end; the content check
    // prevents it, and the bounds test keeps it harmless if it ever happens.
    if (count >= 0 && count < n && items[static_cast<size_t>(count)])
        items[static_cast<size_t>(count)]->setActive(false);
    ++count;
    if (count == n) {
        if (Manager::instance) Manager::instance->WINORFAIL();
    } else if (count < n && items[static_cast<size_t>(count)]) {
        items[static_cast<size_t>(count)]->setActive(true);
    }
}
