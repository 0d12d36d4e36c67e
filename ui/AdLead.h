#pragma once
// Where a house ad's call to action leads: the item it advertised ("shop" with
// a tab and an index, or "store"). The ad records the lead when the player
// takes the call to action; the screen that can show the item (the main menu)
// follows it at once when it is up, else at its next visit, never in the
// middle of a level.
#include <functional>
#include <string>

namespace ui {

struct AdLead {
    enum class Kind { None, Wallpaper, Track, Store } kind = Kind::None;
    int index = 0;
    bool empty() const { return kind == Kind::None; }

    // Records a lead; the follower, when one is set, takes it at once.
    static void take(AdLead lead);
    // The lead not followed yet, cleared as it is handed out.
    static AdLead claim();
    // Set by the screen that follows leads while it is up; empty when it goes.
    static void setFollower(std::function<void(AdLead)> follower);
};

} // namespace ui
