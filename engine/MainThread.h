#pragma once
// Work handed to the main thread from anywhere. Services (the ad network, the
// notification service) post their events and callbacks here; the engine runs
// them at the start of the next frame, before input, so game code only ever
// sees them between frames and on its own thread.
#include <functional>

namespace engine {

namespace MainThread {

// Thread-safe. Runs fn on the main thread at the start of a frame, once
// `delayRealSeconds` of real time have passed since the post was taken in.
void post(std::function<void()> fn, double delayRealSeconds = 0);

// Main thread: runs every posted job that is due. Called by Engine::frame.
void runDue();

// True on the thread that created the engine (or that first ran runDue).
bool isCurrent();
void adoptCurrentThread();

// Drops every pending job (a new engine starts with an empty queue).
void clear();

// Jobs waiting, due or not (for tests and the frame loop's idle check).
int pending();

// Real seconds until the soonest waiting job is due (0: due now; infinity: none).
// A job posted since the last frame counts from now.
double secondsUntilDue();

} // namespace MainThread

} // namespace engine
