#pragma once
// Private to the engine: the one list of running timed sequences.
#include <cstddef>
#include <cstdint>

#include "../Routine.h"

namespace engine {
class Behaviour;
namespace scheduler {
uint64_t start(Behaviour* owner, Routine routine);
void stop(uint64_t id);
void stopAll(const Behaviour* owner);
void runDue();
void fastForward(const Behaviour* owner, double seconds);
// Real seconds until the earliest waiting routine is due (0: on the next
// frame); infinity when none waits. Game time is taken to run at real speed.
double secondsUntilDue();
size_t count();
bool isRunning(uint64_t id);
void clearAll();
} // namespace scheduler
} // namespace engine
