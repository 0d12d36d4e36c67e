// One frame: time, services, input, updates, routines, triggers, reclaim, loads;
// covering the game; and when the next frame is due.
#include "Engine.h"

#include <algorithm>

#include "MainThread.h"
#include "UI.h"
#include "detail/RoutineScheduler.h"
#include "detail/Walks.h"

namespace engine {
using detail::collectBehaviours;

// Runs one frame in a fixed order. Layout is applied again after each stage that may move or
// create objects, so the hit test, the triggers and the focus work on current positions.
void Engine::frame(double dt, double realDt, const std::vector<InputEvent>& events) {
    inFrame_ = true;
    ++Time::frameCount;
    // Game time stands still while another screen covers the game.
    if (covered_) dt = 0;
    Time::deltaTime = dt;
    Time::time += dt;
    Time::realtime += realDt;
    Time::timeSinceLevelLoad = Time::time - sceneLoadTime_;
    // Cleared before input, so a release is reported only during the frame that dispatched it.
    releasedThisFrame_ = false;

    // Services' events and callbacks, between frames and on this thread.
    MainThread::runDue();
    applyLayoutsAndCanvases();
    dispatchInput(events);
    runUpdates();
    scheduler::runDue();
    applyLayoutsAndCanvases();
    runTriggers();
    // Comes after the callbacks, so what they buried stays in memory until the updates and
    // triggers are through.
    reclaim();
    applyPendingLoad();
    applyLayoutsAndCanvases();
    keepFocusReachable();
    // A wakeup left in the list after its time would make secondsUntilNextFrame answer 0 from then
    // on.
    std::erase_if(wakeups_, [](double at) { return at <= Time::realtime; });
    drawDirty_ = true;
    inFrame_ = false;
}

// Frees the buried objects and components, round by round, until a round buries nothing new.
void Engine::reclaim() {
    // Freeing may bury more (a destroyed object's children are freed with it).
    while (!graveObjects_.empty() || !graveComponents_.empty()) {
        // The lists are moved to locals first, because destructors may add to the members while
        // these are being cleared. Components go before the objects.
        auto objs = std::move(graveObjects_);
        auto comps = std::move(graveComponents_);
        graveObjects_.clear();
        graveComponents_.clear();
        comps.clear();
        objs.clear();
    }
}

// Collects enabled behaviours of active objects, parents before children. The kind bits stand in
// for a dynamic_cast, so a component that sets kBehaviourKind must really be a Behaviour.
void detail::collectBehaviours(GameObject& g, std::vector<Ref<Behaviour>>& out) {
    if (!g.activeInHierarchy() || g.destroyed()) return;
    if (g.componentKinds() & kBehaviourKind)
        for (auto& c : g.components())
            if ((c->kinds() & kBehaviourKind) && c->enabled() && !c->destroyed())
                out.emplace_back(static_cast<Behaviour*>(c.get()));
    for (auto& ch : g.children()) collectBehaviours(*ch, out);
}

void Engine::runUpdates() {
    // A member, not a local: secondsUntilNextFrame reads this list after the frame, and its
    // storage is reused by the next one.
    std::vector<Ref<Behaviour>>& list = updateList_;
    list.clear();
    forEachLoadedRoot([&](GameObject& r) { collectBehaviours(r, list); });
    // All pending start() calls run before the first update(). Objects made meanwhile aren't in
    // the list and wait for the next frame.
    for (auto& r : list) {
        Behaviour* b = r.get();
        if (b && !b->started_ && b->isActiveAndEnabled()) {
            // Set before the call, so nothing start() does can lead to a second start.
            b->started_ = true;
            b->start();
        }
    }
    for (auto& r : list) {
        Behaviour* b = r.get();
        // started_ is tested again: a behaviour disabled by another's start() and enabled by an
        // earlier update() is active here but hasn't started, so it waits a frame.
        if (b && b->started_ && b->isActiveAndEnabled()) b->update();
    }
}

// Inactive objects and disabled channels are included; only destroyed ones are left out.
static void collectChannels(GameObject& g, std::vector<AudioChannel*>& out) {
    if (g.destroyed()) return;
    for (auto& c : g.components())
        if (auto* a = dynamic_cast<AudioChannel*>(c.get()))
            if (!a->destroyed()) out.push_back(a);
    for (auto& ch : g.children()) collectChannels(*ch, out);
}

void Engine::setCovered(bool covered) {
    // Ignoring a repeat protects the list below. A second cover would find the channels already
    // paused, clear the list, and leave nothing to resume.
    if (covered == covered_) return;
    covered_ = covered;
    if (covered) {
        focused_ = false;
        // Behaviours hear of the cover before channels are collected. A channel they pause in
        // response is no longer playing, so it isn't recorded or resumed. Uncovering goes the
        // other way round: channels first, then pause, then focus.
        broadcastApp(true, false);
        broadcastApp(false, true);
        std::vector<AudioChannel*> channels;
        forEachLoadedRoot([&](GameObject& r) { collectChannels(r, channels); });
        coverPausedChannels_.clear();
        for (AudioChannel* a : channels)
            if (a->isPlaying()) {
                a->pause();
                coverPausedChannels_.emplace_back(a);
            }
    } else {
        // Only what the cover paused plays on: a channel the game paused itself stays paused.
        for (auto& r : coverPausedChannels_)
            if (AudioChannel* a = r.get()) a->unPause();
        coverPausedChannels_.clear();
        focused_ = true;
        broadcastApp(false, false);
        broadcastApp(true, true);
    }
    drawDirty_ = true;
}

// focus chooses the callback and value is its argument. The list is taken first, so callbacks may
// change the hierarchy.
void Engine::broadcastApp(bool focus, bool value) {
    std::vector<Ref<Behaviour>> list;
    forEachLoadedRoot([&](GameObject& r) { collectBehaviours(r, list); });
    for (auto& r : list)
        if (Behaviour* b = r.get()) focus ? b->onApplicationFocus(value) : b->onApplicationPause(value);
}

// Takes a moment on the Time::realtime clock, not a delay. A moment already past makes the next
// frame due at once.
void Engine::wakeAt(double realtime) {
    if (realtime == realtime) wakeups_.push_back(realtime); // NaN never wakes anything
}

double Engine::secondsUntilNextFrame() const {
    if (!pending_.empty() || !keyPointer_.empty()) return 0;
    // The earliest need wins: a routine due in 5 seconds, a behaviour in 2 and a wakeup in 0.5
    // give 0.5. Zero means at once.
    double soonest = scheduler::secondsUntilDue();
    for (const Ref<Behaviour>& r : updateList_) {
        if (soonest <= 0) return 0;
        const Behaviour* b = r.get();
        if (!b || !b->isActiveAndEnabled()) continue;
        double in = b->started_ ? b->nextUpdateIn() : 0;
        // False for NaN, so a behaviour answering NaN asks for no frame.
        if (in == in) soonest = std::min(soonest, std::max(0.0, in));
    }
    for (double at : wakeups_) soonest = std::min(soonest, std::max(0.0, at - Time::realtime));
    // A scene loaded or an object made after this frame's updates has behaviours
    // that have not started yet and are in no list above: they start next frame.
    if (soonest > 0) {
        // A lambda can't name itself, so it receives itself as self to recurse. It stops at the
        // first unstarted behaviour.
        auto unstartedIn = [](auto& self, const GameObject& g) -> bool {
            if (!g.activeInHierarchy() || g.destroyed()) return false;
            if (g.componentKinds() & kBehaviourKind)
                for (auto& c : g.components())
                    if ((c->kinds() & kBehaviourKind) && c->enabled() && !c->destroyed() &&
                        !static_cast<const Behaviour*>(c.get())->started_)
                        return true;
            for (auto& ch : g.children())
                if (self(self, *ch)) return true;
            return false;
        };
        bool unstarted = false;
        forEachLoadedRoot([&](GameObject& r) { unstarted = unstarted || unstartedIn(unstartedIn, r); });
        if (unstarted) return 0;
    }
    return soonest;
}

} // namespace engine
