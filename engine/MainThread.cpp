/*
 * Queues functions from other threads and runs them on the main one. post puts a job in incoming
 * under the mutex; runDue stamps its due time, moves it to timed and runs it once that time has
 * come. The mutex guards incoming and nextOrder but not timed, so the functions that touch timed
 * belong on the main thread.
 */
#include "MainThread.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "Engine.h"

namespace engine::MainThread {

namespace {

struct Job {
    std::function<void()> fn;
    double delay = 0;
    double dueAt = 0;
    uint64_t order = 0;
};

std::mutex incomingMutex;
std::vector<Job> incoming; // posted, not yet timed (guarded)
std::vector<Job> timed;    // main thread only
uint64_t nextOrder = 0;    // guarded
std::thread::id mainId = std::this_thread::get_id();

} // namespace

void post(std::function<void()> fn, double delayRealSeconds) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(incomingMutex);
    incoming.push_back({std::move(fn), std::max(0.0, delayRealSeconds), 0, nextOrder++});
}

void runDue() {
    {
        std::lock_guard<std::mutex> lock(incomingMutex);
        for (Job& j : incoming) {
            // The delay counts from here: a 2-second job taken in at realtime 10 is due at 12.
            j.dueAt = Time::realtime + j.delay;
            timed.push_back(std::move(j));
        }
        incoming.clear();
    }
    // Jobs posted while these run wait for the next frame, so one event can
    // never chase another within the same frame.
    std::vector<Job> due;
    for (auto it = timed.begin(); it != timed.end();) {
        if (it->dueAt <= Time::realtime + 1e-9) {
            due.push_back(std::move(*it));
            it = timed.erase(it);
        } else {
            ++it;
        }
    }
    // Earlier due times run first; equal ones fall back to the order of posting.
    std::stable_sort(due.begin(), due.end(), [](const Job& a, const Job& b) {
        return a.dueAt != b.dueAt ? a.dueAt < b.dueAt : a.order < b.order;
    });
    // The mutex is free by now, so a job may call post without deadlock.
    for (Job& j : due) j.fn();
}

bool isCurrent() { return std::this_thread::get_id() == mainId; }

void adoptCurrentThread() { mainId = std::this_thread::get_id(); }

void clear() {
    // The dropped jobs are destroyed on return, after the lock is released, so a captured object's
    // destructor may post.
    std::vector<Job> dropIncoming, dropTimed;
    {
        std::lock_guard<std::mutex> lock(incomingMutex);
        dropIncoming.swap(incoming);
    }
    dropTimed.swap(timed);
}

int pending() {
    std::lock_guard<std::mutex> lock(incomingMutex);
    return static_cast<int>(incoming.size() + timed.size());
}

double secondsUntilDue() {
    double soonest = std::numeric_limits<double>::infinity();
    {
        std::lock_guard<std::mutex> lock(incomingMutex);
        for (const Job& j : incoming) soonest = std::min(soonest, j.delay);
    }
    // An overdue job counts as 0, not as a negative wait.
    for (const Job& j : timed) soonest = std::min(soonest, std::max(0.0, j.dueAt - Time::realtime));
    return soonest;
}

} // namespace engine::MainThread
