/*
 * Runs timed coroutines for behaviours. start resumes a new routine up to its first wait,
 * WakeAwaiter writes into the coroutine's promise what it waits for, and runDue later resumes
 * those that are due. All of it works on one shared list of records, which owns the coroutine
 * frames. A resumed routine may start or stop others, so entries are flagged running or dead,
 * looked up again after a resume, and swept out in bulk. fastForward drives the same records on a
 * simulated clock.
 */
#include "Routine.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Core.h"
#include "Engine.h"
#include "detail/RoutineScheduler.h"

namespace engine {

// Turns the wait into an absolute deadline: wait(2) reached at Time::time 10 stores wakeAt 12. The
// handle's promise carries it to due(), fastForward and secondsUntilDue.
void WakeAwaiter::await_suspend(Routine::Handle h) noexcept {
    RoutineState& s = h.promise().state;
    s.kind = kind;
    s.suspendedFrame = Time::frameCount;
    switch (kind) {
    case WakeKind::GameTime: s.wakeAt = Time::time + seconds; break;
    case WakeKind::RealTime: s.wakeAt = Time::realtime + seconds; break;
    default: s.wakeAt = 0; break;
    }
}

namespace {
// Owns the coroutine frame behind handle. While running is set the frame is executing and must not
// be destroyed; dead entries only wait to be erased.
struct Record {
    uint64_t id;
    Routine::Handle handle;
    Ref<Behaviour> owner;
    bool running = false;
    bool dead = false;
};
std::vector<Record> records;
// Starts at 1 because 0 means "not started". Ids only grow, and fastForward relies on that to
// recognise routines started during its run.
uint64_t nextId = 1;

// Call this only for a suspended or completed coroutine. The entry stays in the list, so indices
// held further up the call stack remain valid.
void finish(Record& r) {
    if (r.handle) r.handle.destroy();
    r.handle = {};
    r.dead = true;
}

// The pointer is good only until records grows or is swept.
Record* findRecord(uint64_t id) {
    for (auto& r : records)
        if (r.id == id) return &r;
    return nullptr;
}

// Absorbs rounding in summed frame times: ten steps of 0.1 add up to slightly less than 1.0, which
// would otherwise cost an extra frame.
constexpr double kEpsilon = 1e-7;

bool due(const RoutineState& s) {
    // A routine never wakes in the frame it suspended in, so even a wait of zero seconds lasts
    // until a later frame.
    if (Time::frameCount <= s.suspendedFrame) return false;
    switch (s.kind) {
    case WakeKind::GameTime: return Time::time + kEpsilon >= s.wakeAt;
    case WakeKind::RealTime: return Time::realtime + kEpsilon >= s.wakeAt;
    case WakeKind::NextFrame: return true;
    case WakeKind::None: return true;
    }
    return true;
}
} // namespace

namespace scheduler {

uint64_t start(Behaviour* owner, Routine routine) {
    // Takes the frame away from routine, whose destructor would otherwise destroy it when start
    // returns.
    Routine::Handle h = routine.release();
    if (!h) return 0;
    uint64_t id = nextId++;
    records.push_back({id, h, Ref<Behaviour>(owner)});
    // Run at once up to the first wait. The vector may grow meanwhile, but
    // indices stay put: records are only erased at the end of runDue.
    size_t index = records.size() - 1;
    records[index].running = true;
    h.resume();
    // Fetched again by index because the resumed routine may have started others and made the
    // vector reallocate.
    Record* r = &records[index];
    r->running = false;
    // Copied out first: finish destroys the promise that holds the error.
    auto error = r->handle.promise().state.error;
    bool ended = r->handle.done() || r->dead;
    if (ended) finish(*r);
    if (error) std::rethrow_exception(error);
    return ended ? 0 : id;
}

void stop(uint64_t id) {
    Record* r = findRecord(id);
    if (!r || r->dead) return;
    if (r->running) {
        r->dead = true; // freed when it next suspends
        return;
    }
    finish(*r);
}

// Also ends routines whose owner reference has become empty, whichever owner was asked for.
void stopAll(const Behaviour* owner) {
    for (auto& r : records) {
        if (r.dead) continue;
        if (r.owner.get() == owner || !r.owner) {
            if (r.running)
                r.dead = true;
            else
                finish(r);
        }
    }
}

void runDue() {
    // Routines started during this phase wait for the next frame.
    size_t n = records.size();
    for (size_t i = 0; i < n && i < records.size(); ++i) {
        if (records[i].dead || records[i].running) continue;
        Behaviour* owner = records[i].owner.get();
        // An inactive owner ends its routine for good; activating the owner again does not bring
        // it back.
        if (!owner || !owner->gameObject().activeInHierarchy()) {
            finish(records[i]);
            continue;
        }
        if (!due(records[i].handle.promise().state)) continue;
        records[i].running = true;
        records[i].handle.resume();
        Record* again = &records[i];
        again->running = false;
        auto error = again->handle.promise().state.error;
        if (again->handle.done() || again->dead) finish(*again);
        if (error) std::rethrow_exception(error);
    }
    std::erase_if(records, [](const Record& r) { return r.dead && !r.running; });
}

void fastForward(const Behaviour* owner, double seconds) {
    if (!owner || seconds <= 0) return;
    // Game time runs ahead on a clock of our own; what the owner's routines
    // start on the way belongs to the run too. At the end every routine of the
    // run is moved back onto the real clock with the time it still had to wait.
    const double realNow = Time::time;
    const double end = realNow + seconds;
    const uint64_t firstNew = nextId;
    // Running entries are left out, so a routine that itself calls fastForward is not resumed from
    // within.
    auto inRun = [&](const Record& r) { return !r.dead && !r.running && (r.owner.get() == owner || r.id >= firstNew); };
    double now = realNow;
    // The bound stops a routine that keeps waiting for the next frame: such a wait is due at once
    // and does not move now forward.
    for (int guard = 0; guard < 200000; ++guard) {
        // A value past the end stands for "nothing due". From 10 with 5 seconds to run, end is 15
        // and this is 16; real-time waits get it too and so never wake here.
        double next = end + 1;
        for (const auto& r : records) {
            if (!inRun(r)) continue;
            const RoutineState& s = r.handle.promise().state;
            double at = s.kind == WakeKind::GameTime ? s.wakeAt : s.kind == WakeKind::RealTime ? end + 1 : now;
            next = std::min(next, std::max(at, now));
        }
        if (next > end) break;
        now = next;
        Time::time = now;
        size_t n = records.size();
        for (size_t i = 0; i < n && i < records.size(); ++i) {
            if (!inRun(records[i])) continue;
            Behaviour* b = records[i].owner.get();
            if (!b || !b->gameObject().activeInHierarchy()) {
                finish(records[i]);
                continue;
            }
            const RoutineState& s = records[i].handle.promise().state;
            // due() can't be used here: the frame count stands still during the run, so it would
            // reject whatever suspended on the way.
            if (s.kind == WakeKind::GameTime && now + kEpsilon < s.wakeAt) continue;
            if (s.kind == WakeKind::RealTime) continue;
            records[i].running = true;
            records[i].handle.resume();
            Record* again = &records[i];
            again->running = false;
            auto error = again->handle.promise().state.error;
            if (again->handle.done() || again->dead) finish(*again);
            if (error) {
                Time::time = realNow;
                std::rethrow_exception(error);
            }
        }
        std::erase_if(records, [](const Record& r) { return r.dead && !r.running; });
    }
    Time::time = realNow;
    const double ahead = now - realNow;
    for (auto& r : records) {
        if (!inRun(r)) continue;
        RoutineState& s = r.handle.promise().state;
        // These deadlines were compared with the simulated clock; left as they are, they would
        // come too late by the time run ahead.
        if (s.kind == WakeKind::GameTime) s.wakeAt -= ahead;
    }
}

// Returns infinity when nothing is waiting and 0 when a routine is due or waits for the next
// frame. Routines of inactive owners don't count, as runDue ends them without resuming them.
double secondsUntilDue() {
    double soonest = std::numeric_limits<double>::infinity();
    for (auto& r : records) {
        if (r.dead || r.running || !r.handle) continue;
        Behaviour* owner = r.owner.get();
        if (!owner || !owner->gameObject().activeInHierarchy()) continue;
        const RoutineState& s = r.handle.promise().state;
        double in = 0;
        if (s.kind == WakeKind::GameTime)
            in = s.wakeAt - Time::time;
        else if (s.kind == WakeKind::RealTime)
            in = s.wakeAt - Time::realtime;
        soonest = std::min(soonest, std::max(0.0, in));
        if (soonest <= 0) break;
    }
    return soonest;
}

size_t count() {
    size_t c = 0;
    for (auto& r : records)
        if (!r.dead) ++c;
    return c;
}

// True for a suspended routine as well: it means "not ended", unlike the running flag of a record.
bool isRunning(uint64_t id) {
    Record* r = findRecord(id);
    return r && !r->dead;
}

void clearAll() {
    for (auto& r : records)
        if (!r.running)
            finish(r);
        else
            r.dead = true;
    std::erase_if(records, [](const Record& r) { return r.dead && !r.running; });
}

} // namespace scheduler
} // namespace engine
