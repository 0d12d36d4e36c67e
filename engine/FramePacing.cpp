#include "FramePacing.h"

#include <algorithm>
#include <cmath>

#include "Engine.h"
#include "MainThread.h"

namespace engine {

void FramePacing::start(double now, double endAt) {
    endAt_ = endAt;
    last_ = now;
    gameTime_ = 0;
    shown_ = 0;
    stillFrames_ = 0;
    slept_ = false;
    dueFrom_ = dueUntil_ = -kNoDeadline;
}

FrameTimes FramePacing::beginFrame(double now) {
    const double realDt = now - last_;
    last_ = now;
    const double dt = slept_ ? realDt : std::min(realDt, settings_.maxDt);
    slept_ = false;
    gameTime_ += dt;
    return {dt, realDt};
}

void FramePacing::skipAbsence(double now) {
    last_ = now;
    slept_ = false;
}

FrameTimes FramePacing::fixedStep() {
    gameTime_ += settings_.step;
    return {settings_.step, settings_.step};
}

FrameWait FramePacing::endFrame(const FrameOutcome& outcome, double now) {
    // A new picture on a frame that began when the last deadline fell due is that
    // deadline's work (an animation's next pose, a wait that ended) and counts as
    // still; any other new picture means something moves by itself.
    const bool due = last_ >= dueFrom_ && last_ <= dueUntil_;
    if (outcome.drawRevision == shown_ || due) {
        ++stillFrames_;
    } else {
        stillFrames_ = 0;
    }
    shown_ = outcome.drawRevision;
    const double step = settings_.step;
    const double soonest = outcome.secondsUntilDue;
    if (soonest > step && soonest != kNoDeadline) {
        // The frames from a step before the deadline to two after it.
        dueFrom_ = now + soonest - step;
        dueUntil_ = now + soonest + 2 * step;
    } else if (soonest == kNoDeadline || now > dueUntil_) {
        // A deadline within a step keeps the one that is about to fall due.
        dueFrom_ = dueUntil_ = -kNoDeadline;
    }
    if (stillFrames_ >= settings_.stillFrames && !outcome.keepAwake) {
        double wait = soonest;
        if (endAt_ >= 0) wait = std::min(wait, endAt_ - gameTime_);
        if (wait > step) {
            slept_ = true;
            return {wait == kNoDeadline ? kNoDeadline : now + wait, true};
        }
    }
    // About one frame a step after this one began, whatever vsync does.
    return {last_ + step, false};
}

FrameOutcome FramePacing::outcomeOf(Engine& engine, const RunPlan& plan) {
    FrameOutcome o;
    o.drawRevision = engine.drawRevision();
    o.keepAwake = engine.pointerPressed();
    o.secondsUntilDue = std::min(engine.secondsUntilNextFrame(), MainThread::secondsUntilDue());
    if (plan.secondsUntilDue) o.secondsUntilDue = std::min(o.secondsUntilDue, plan.secondsUntilDue());
    return o;
}

long FramePacing::stepsToReach(double seconds) const {
    return std::max(1L, static_cast<long>(std::ceil(seconds / settings_.step - 1e-6)));
}

PlatformHookup::PlatformHookup(Engine& engine, AudioBackend& audio, Renderer& renderer) : engine_(engine) {
    engine_.setAudio(&audio);
    engine_.setRenderer(&renderer);
}

PlatformHookup::~PlatformHookup() {
    engine_.setAudio(nullptr);
    engine_.setRenderer(nullptr);
}

bool startScene(Engine& engine, const RunPlan& plan) {
    return plan.scene.empty() ? engine.loadScene(0) : engine.loadScene(plan.scene);
}

} // namespace engine
