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
    lastBegan_ = now;
    dueAt_ = kNoDeadline;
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
    // A change in a frame that began when the last frame said something would
    // change by itself (a decoration's beat) is that timed change: it does not
    // count as motion, but the frame after it must show nothing new before the
    // loop sleeps again, which catches anything that moves every frame.
    const bool timed = dueAt_ > lastBegan_ && last_ + kDueSlack >= dueAt_;
    const bool changed = outcome.drawRevision != shown_;
    if (!changed) {
        ++stillFrames_;
    } else {
        shown_ = outcome.drawRevision;
        if (!timed) stillFrames_ = 0;
    }
    lastBegan_ = last_;
    dueAt_ = last_ + outcome.secondsUntilDue;
    if (!changed && stillFrames_ >= settings_.stillFrames && !outcome.keepAwake) {
        double wait = outcome.secondsUntilDue;
        if (endAt_ >= 0) wait = std::min(wait, endAt_ - gameTime_);
        if (wait > settings_.step) {
            slept_ = true;
            return {wait == kNoDeadline ? kNoDeadline : now + wait, true};
        }
    }
    // About one frame a step after this one began, whatever vsync does.
    return {last_ + settings_.step, false};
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
