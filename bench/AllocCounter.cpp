// Replaces the global allocation functions with counting ones for the whole
// benchmark program. Only the count is added; memory comes from malloc as usual.
#include "AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <execinfo.h>
#include <unistd.h>

namespace bench {
bool traceAllocations = false;
}

namespace {
// Constant-initialised, so allocations made while other files' statics are being constructed are
// counted too. Relaxed order is enough because only the total matters and no other data is handed
// between threads through it.
std::atomic<uint64_t> allocations{0};
// Set while this thread prints a stack. An operator new call made by the printing itself is then
// counted but not traced, instead of recursing without end; other threads keep their own flag.
thread_local bool tracing = false;

void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (bench::traceAllocations && !tracing) {
        tracing = true;
        void* frames[12];
        const int n = backtrace(frames, 12);
        // Writes straight to descriptor 2, without the malloc'd string array that
        // backtrace_symbols would return.
        backtrace_symbols_fd(frames, n, 2);
        write(2, "--\n", 3);
        tracing = false;
    }
    // malloc(0) may return null, which would look like a failure here, while operator new must
    // give a non-null pointer even for size 0.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc expects a multiple of the alignment, so the size is rounded up: 100 bytes at
    // alignment 64 gives 163 / 64 * 64 = 128.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace

namespace bench {
uint64_t allocationsSoFar() { return allocations.load(std::memory_order_relaxed); }
} // namespace bench

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms turn bad_alloc into null; the failed attempt has already been counted.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
// Every delete form can end in free, since malloc and aligned_alloc memory are both released by
// it; the size and alignment arguments are not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
