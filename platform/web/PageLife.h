#pragma once
// The page's life as the game hears it (page/page.js calls in): the page hidden
// or shown again, and the phone's back gesture.
#include <functional>

namespace platform::web {

// The driver of the frame loop says what hiding and showing does: the game hears
// the app going to the background (SDL's background events, so the pause path is
// the desktop's), runs that frame now, and stops its loop and time until shown.
void onPageAway(std::function<void(bool away)> handler);

// Queues the app events of going to the background (true) or coming back.
void pushBackgroundEvent(bool background);

} // namespace platform::web

extern "C" {
// 1 hidden (another app, the home screen, the screen off, a phone turned sideways), 0 shown again.
void pictolink_page_away(int away);
// The back gesture: the game's Back key.
void pictolink_back();
}
