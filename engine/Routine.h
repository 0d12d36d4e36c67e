#pragma once
// Timed sequences as C++20 coroutines. A behaviour's member function returns
// Routine and uses co_await wait(s), waitRealtime(s) or nextFrame(). The
// scheduler resumes it on the main thread between frames' update and trigger
// phases, only while its owner is alive and active.
#include <cstdint>
#include <exception>
#include <utility>
#include "engine/Coroutine.h"

namespace engine {

enum class WakeKind { None, GameTime, RealTime, NextFrame };

struct RoutineState {
    WakeKind kind = WakeKind::None;
    double wakeAt = 0;
    uint64_t suspendedFrame = 0;
    std::exception_ptr error;
};

class Routine {
public:
    struct promise_type {
        RoutineState state;
        Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { state.error = std::current_exception(); }
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

// Returned by startRoutine; 0 means "not started".
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// Awaitable that parks the routine until a wake condition holds.
struct WakeAwaiter {
    WakeKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

} // namespace engine
