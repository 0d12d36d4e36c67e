/*
 * Holds a single unclaimed lead, so a newer one replaces it, and claims it before calling the
 * follower, so the slot is already empty then.
 */
#include "ui/AdLead.h"

namespace ui {

namespace {
AdLead& pending() {
    static AdLead lead;
    return lead;
}
std::function<void(AdLead)>& follower() {
    static std::function<void(AdLead)> f;
    return f;
}
} // namespace

void AdLead::take(AdLead lead) {
    pending() = lead;
    if (follower()) follower()(claim());
}

AdLead AdLead::claim() {
    AdLead lead = pending();
    pending() = {};
    return lead;
}

void AdLead::setFollower(std::function<void(AdLead)> f) { follower() = std::move(f); }

} // namespace ui
