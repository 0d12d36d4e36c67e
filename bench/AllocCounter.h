#pragma once
// Counts heap allocations made by the benchmark program (operator new is
// replaced in AllocCounter.cpp), so a benchmark can report them per frame.
#include <cstdint>

namespace bench {
uint64_t allocationsSoFar();
// While true, each allocation prints its call stack on stderr (for finding them).
extern bool traceAllocations;
} // namespace bench
