/*
 * Compares the panels' open state with the last one seen and moves or restores the object only on
 * a change.
 */
#include "menu/BalanceOverPanels.h"

void BalanceOverPanels::update() {
    bool open = false;
    for (const auto& p : panels) open = open || (p && p->activeInHierarchy());
    engine::GameObject& g = gameObject();
    if (open == raised_) return;
    raised_ = open;
    if (open) {
        // Read before the move, because closing puts these values back.
        home_ = g.localPosition;
        index_ = g.siblingIndex();
        g.setAsLastSibling();
        g.localPosition = {0, -914, 0};
        g.localScale = {0.72f, 0.72f, 1};
    } else {
        g.setSiblingIndex(index_);
        g.localPosition = home_;
        g.localScale = {1, 1, 1};
    }
}
