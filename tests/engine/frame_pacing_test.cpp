// The frame loop's rules: frames keep their pace while the picture changes, a
// still screen sleeps until its next deadline or the first input, and the time
// of a sleep reaches the game in full. Then the window's and the headless
// drivers, run for real.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/FramePacing.h"
#include "engine/MainThread.h"
#include "engine/UI.h"
#include "platform/headless/HeadlessLoop.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/WindowLoop.h"
#include "tests/support/Harness.h"

using namespace engine;

namespace {

constexpr double kStep = 1.0 / 60.0;

// Runs frames on a clock of its own: each frame takes `work` seconds, then the
// loop waits as told (a sleep may be cut short by an input at `inputAt`).
struct Loop {
    FramePacing pacing;
    double clock = 0;
    double work = 0.002;
    uint64_t revision = 1;
    double ended = 0; // when the last frame's work was done
    FrameTimes times;
    FrameWait wait;

    explicit Loop(double endAt = -1) { pacing.start(0, endAt); }

    // One frame; `changed` says whether it drew something new.
    void frame(bool changed, double due = kNoDeadline, bool keepAwake = false) {
        times = pacing.beginFrame(clock);
        clock += work;
        ended = clock;
        if (changed) ++revision;
        wait = pacing.endFrame({revision, keepAwake, due}, clock);
        if (wait.until != kNoDeadline) clock = std::max(clock, wait.until);
    }
    // Still frames until the loop sleeps; returns how many it took.
    int settle(double due = kNoDeadline) {
        for (int n = 1; n <= 100; ++n) {
            frame(false, due);
            if (wait.inputWakes) return n;
        }
        return -1;
    }
};

} // namespace

TEST(FramePacing, AnAnimationDrawsAtItsPace) {
    Loop loop;
    for (int i = 0; i < 120; ++i) {
        const double began = loop.clock;
        loop.frame(true);
        ASSERT_FALSE(loop.wait.inputWakes) << "frame " << i;
        EXPECT_NEAR(loop.wait.until, began + kStep, 1e-9); // one step after the frame began
    }
    EXPECT_NEAR(loop.pacing.gameTime(), 2.0, 0.02);
    // The same with an unchanged picture while a finger is down, or while the next
    // deadline is within a step.
    for (int i = 0; i < 20; ++i) {
        loop.frame(false, kNoDeadline, true);
        ASSERT_FALSE(loop.wait.inputWakes);
        loop.frame(false, kStep / 2);
        ASSERT_FALSE(loop.wait.inputWakes);
    }
}

TEST(FramePacing, AStillScreenSleepsUntilItsNextDeadline) {
    struct Case {
        const char* what;
        double due;      // seconds after the frame
        double endAt;    // the run's end in game seconds
        double expected; // the sleep's length
    };
    const std::vector<Case> cases = {
        {"only input can change it", kNoDeadline, -1, kNoDeadline},
        {"a wait ends in two seconds", 2.0, -1, 2.0},
        {"the run ends first", kNoDeadline, 1.0, -1}, // -1: until the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loop loop(c.endAt);
        loop.frame(true);
        ASSERT_EQ(loop.settle(c.due), PacingSettings{}.stillFrames);
        const double after = loop.ended;
        if (c.expected == kNoDeadline) {
            EXPECT_EQ(loop.wait.until, kNoDeadline);
        } else if (c.expected < 0) {
            EXPECT_NEAR(loop.wait.until, after + c.endAt - loop.pacing.gameTime(), 1e-9);
        } else {
            EXPECT_NEAR(loop.wait.until, after + c.expected, 1e-9);
        }
    }
}

TEST(FramePacing, ADeadlineWakesItWithTheSleptTimeInFull) {
    Loop loop;
    loop.frame(true);
    loop.settle(2.0);
    const double gameBefore = loop.pacing.gameTime();
    loop.frame(false, kNoDeadline); // woken at the deadline
    EXPECT_NEAR(loop.times.realDt, 2.0 + loop.work, 1e-9);
    EXPECT_EQ(loop.times.dt, loop.times.realDt); // a two-second wait ends after two seconds
    EXPECT_NEAR(loop.pacing.gameTime(), gameBefore + loop.times.dt, 1e-9);
    EXPECT_TRUE(loop.wait.inputWakes); // and nothing changed: back to sleep

    // A stall that was no sleep (a slow frame) is cut short instead.
    loop.frame(true);
    loop.clock += 3.0;
    loop.frame(true);
    EXPECT_NEAR(loop.times.realDt, 3.0 + kStep, 1e-6);
    EXPECT_EQ(loop.times.dt, PacingSettings{}.maxDt);

    // Asleep when the app goes away (a hidden page) for a minute: no game time passes.
    loop.settle(2.0);
    loop.clock += 60.0;
    loop.pacing.skipAbsence(loop.clock);
    const double gameAway = loop.pacing.gameTime();
    loop.frame(true);
    EXPECT_NEAR(loop.times.dt, 0.0, 1e-9);
    EXPECT_NEAR(loop.pacing.gameTime(), gameAway, 1e-9);
}

TEST(FramePacing, InputWakesItAndWhatItChangesKeepsThePace) {
    Loop loop;
    loop.frame(true);
    loop.settle();
    ASSERT_TRUE(loop.wait.inputWakes);
    ASSERT_EQ(loop.wait.until, kNoDeadline);
    loop.clock += 5.0; // a tap five seconds later ends the sleep
    loop.frame(true);  // and changes the picture
    EXPECT_NEAR(loop.times.dt, 5.0 + loop.work, 1e-9);
    // Frames keep their pace until the picture has stayed the same a while.
    EXPECT_EQ(loop.settle(), PacingSettings{}.stillFrames);
    // A finger that goes down keeps the loop awake even on an unchanged picture.
    for (int i = 0; i < 30; ++i) {
        loop.frame(false, kNoDeadline, true);
        ASSERT_FALSE(loop.wait.inputWakes);
    }
    loop.frame(false);
    EXPECT_TRUE(loop.wait.inputWakes); // released on a still picture: asleep at once
}

// An animation that poses 20 times a second (its next pose named as the deadline)
// sleeps between its poses rather than drawing every frame; one that draws every
// frame without naming a deadline, even beside it, keeps the pace; input still
// ends the sleep at once.
TEST(FramePacing, AnAnimationThatPosesNowAndThenSleepsBetweenPoses) {
    constexpr double kPose = 0.05;
    Loop loop;
    double nextPose = kPose;
    int poses = 0;
    // One frame of the animation: it poses when its time has come and names the next.
    const auto frame = [&](bool alsoEveryFrame = false) {
        const bool poseNow = loop.clock + 1e-9 >= nextPose;
        if (poseNow) {
            nextPose = loop.clock + kPose;
            ++poses;
        }
        const double due = std::max(0.0, nextPose - (loop.clock + loop.work));
        loop.frame(poseNow || alsoEveryFrame, alsoEveryFrame ? 0.0 : due);
    };
    loop.frame(true); // the scene appears
    while (loop.clock < 1.0) frame();
    // Once settled: a frame a pose, every pose on time, not a frame a step.
    int frames = 0;
    poses = 0;
    while (loop.clock < 2.0) {
        frame();
        ++frames;
    }
    EXPECT_GE(poses, 19);
    EXPECT_LE(frames, poses + 1);
    EXPECT_TRUE(loop.wait.inputWakes);
    EXPECT_NEAR(loop.wait.until - loop.ended, kPose - loop.work, 1e-6);

    // A tap during the wait: the frame runs then, and the wait after it is the
    // rest of the time to the pose.
    loop.clock = loop.ended + 0.01;
    frame();
    EXPECT_TRUE(loop.wait.inputWakes);
    EXPECT_NEAR(loop.wait.until, nextPose, 1e-9);

    // Something else that moves every frame: one frame a step again.
    for (int i = 0; i < 60; ++i) {
        const double began = loop.clock;
        frame(true);
        ASSERT_FALSE(loop.wait.inputWakes) << "frame " << i;
        ASSERT_NEAR(loop.wait.until, began + kStep, 1e-9);
    }
    // A change on a frame no deadline asked for wakes the pace, even while an
    // animation names its next pose.
    ASSERT_GT(loop.settle(1.0), 0);
    loop.clock = loop.ended + 0.2; // well before that deadline
    loop.frame(true, 1.0);
    EXPECT_FALSE(loop.wait.inputWakes);
}

TEST(FramePacing, FixedStepsReachTheEnd) {
    FramePacing pacing;
    struct Case {
        double end;
        long steps;
    };
    for (const Case& c : {Case{2.0, 120}, Case{2.001, 121}, Case{0, 1}, Case{kStep, 1}, Case{0.5, 30}}) {
        EXPECT_EQ(pacing.stepsToReach(c.end), c.steps) << c.end;
    }
    pacing.start(0, 0.5);
    for (int i = 0; i < 29; ++i) EXPECT_EQ(pacing.fixedStep().dt, kStep);
    EXPECT_FALSE(pacing.runOver());
    pacing.fixedStep();
    EXPECT_TRUE(pacing.runOver());
}

// What the drivers read off a real engine after a frame.
TEST(FramePacing, TheOutcomeGathersEveryDeadline) {
    testing_support::Harness h;
    h.engine().addScene("Still", [](Scene& s) {
        GameObject* canvas = s.createObject("Canvas");
        canvas->addComponent<Canvas>();
        s.createObject("Thing", canvas)->addComponent<Image>()->picture = "#rect";
    });
    h.load("Still");
    h.step();
    RunPlan plan;
    EXPECT_EQ(FramePacing::outcomeOf(h.engine(), plan).secondsUntilDue, kNoDeadline);

    h.engine().wakeAfter(9.0);
    EXPECT_NEAR(FramePacing::outcomeOf(h.engine(), plan).secondsUntilDue, 9.0, 1e-6);
    // A job posted to run later (an ad that loads in a second and a half) wakes the loop too.
    MainThread::post([] {}, 1.5);
    EXPECT_NEAR(FramePacing::outcomeOf(h.engine(), plan).secondsUntilDue, 1.5, 1e-6);
    h.step(); // taken in: now timed from this frame
    EXPECT_NEAR(FramePacing::outcomeOf(h.engine(), plan).secondsUntilDue, 1.5, 1e-6);
    plan.secondsUntilDue = [] { return 0.25; }; // the app's own service
    EXPECT_NEAR(FramePacing::outcomeOf(h.engine(), plan).secondsUntilDue, 0.25, 1e-9);

    const Vec2 middle = testing_support::Harness::screenPoint(h.find("Canvas/Thing"));
    EXPECT_FALSE(FramePacing::outcomeOf(h.engine(), plan).keepAwake);
    h.pointerDown(middle);
    EXPECT_TRUE(FramePacing::outcomeOf(h.engine(), plan).keepAwake);
    h.pointerUp(middle);
    MainThread::clear();
}

namespace {

void addStillScene(Engine& engine) {
    engine.addScene("Still", [](Scene& s) {
        GameObject* canvas = s.createObject("Canvas");
        canvas->addComponent<Canvas>();
        s.createObject("Thing", canvas)->addComponent<Image>()->picture = "#rect";
    });
}

} // namespace

// The real window on SDL's dummy video driver: a still screen runs a handful of
// frames, then sleeps to the end of the run; no frame is spent in between.
TEST(WindowLoop, AStillScreenSleepsUntilTheRunEnds) {
    platform::SdlPlatform sdl;
    platform::SdlOptions options;
    options.width = 60;
    options.height = 100;
    options.hidden = true;
    std::string error;
    ASSERT_TRUE(sdl.init(options, error)) << error;
    Engine engine;
    addStillScene(engine);
    RunPlan plan;
    plan.endAt = 0.6;
    int frames = 0;
    plan.afterFrame = [&] { ++frames; };
    EXPECT_EQ(platform::runWindow(sdl, engine, FramePacing{}, plan), 0);
    EXPECT_GE(Time::time + 1e-9, 0.6);
    // Six unchanged frames after the first, the frame the sleep ends in, and a
    // little slack: a loop that spins would run about 36.
    EXPECT_LE(frames, PacingSettings{}.stillFrames + 4);
}

TEST(HeadlessLoop, FixedStepsToTheEndThenTheScreenshot) {
    Engine engine;
    addStillScene(engine);
    const std::filesystem::path shot = std::filesystem::path(testing::TempDir()) / "headless_loop_shot.png";
    std::filesystem::remove(shot);
    RunPlan plan;
    plan.endAt = 0.5;
    plan.screenshot = shot.string();
    plan.shotAt = 0.5;
    EXPECT_EQ(platform::runHeadless(engine, FramePacing{}, plan, {PICTOLINK_SOURCE_DIR, 60, 100}), 0);
    EXPECT_NEAR(Time::time, 0.5, 1e-9); // thirty steps of 1/60 s
    EXPECT_TRUE(std::filesystem::exists(shot));

    // A run that ends before the screenshot's time writes none.
    std::filesystem::remove(shot);
    Engine again;
    addStillScene(again);
    plan.shotAt = 1.0;
    EXPECT_EQ(platform::runHeadless(again, FramePacing{}, plan, {PICTOLINK_SOURCE_DIR, 60, 100}), 0);
    EXPECT_FALSE(std::filesystem::exists(shot));
    // An unknown first scene fails the run.
    Engine none;
    plan.scene = "Nowhere";
    EXPECT_EQ(platform::runHeadless(none, FramePacing{}, plan, {PICTOLINK_SOURCE_DIR, 60, 100}), 1);
}
