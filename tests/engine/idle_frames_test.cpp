// What lets the window sleep: the engine's deadline for its next frame, the
// draw list's revision, and layout that skips hidden objects yet shows them
// in place the moment they appear.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "tests/support/Harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

struct Waiter : Behaviour {
    Routine waitThenStop(double seconds) { co_await wait(seconds); }
    Routine realWait(double seconds) { co_await waitRealtime(seconds); }
    Routine everyFrame() {
        for (;;) co_await nextFrame();
    }
};

class IdleFrames : public ::testing::Test {
protected:
    Harness h;
    GameObject* object = nullptr;
    Waiter* waiter = nullptr;
    void SetUp() override {
        h.engine().addScene("Still", [](Scene& s) {
            GameObject* canvas = s.createObject("Canvas");
            canvas->addComponent<Canvas>();
            GameObject* g = s.createObject("Thing", canvas);
            g->addComponent<Image>()->picture = "#rect";
            g->addComponent<Waiter>();
        });
        h.load("Still");
        h.step();
        object = h.find("Canvas/Thing");
        waiter = object->getComponent<Waiter>();
    }
    double deadline() const { return const_cast<Harness&>(h).engine().secondsUntilNextFrame(); }
};

} // namespace

TEST_F(IdleFrames, AStillScreenHasNoDeadline) {
    EXPECT_EQ(deadline(), kNever);
    const uint64_t revision = h.engine().drawRevision();
    h.step();
    h.step();
    EXPECT_EQ(h.engine().drawRevision(), revision); // nothing new to show

    object->localPosition.x += 3;
    h.step();
    EXPECT_GT(h.engine().drawRevision(), revision);
}

TEST_F(IdleFrames, TheNextFrameIsDueWhenSomethingWaitsOrPlays) {
    struct Case {
        const char* what;
        std::function<void()> start;
        double expected; // seconds from now, before any frame runs
    };
    const std::vector<Case> cases = {
        {"a game-time wait", [&] { waiter->startRoutine(waiter->waitThenStop(2.0)); }, 2.0},
        {"a real-time wait", [&] { waiter->startRoutine(waiter->realWait(0.5)); }, 0.5},
        {"a routine on every frame", [&] { waiter->startRoutine(waiter->everyFrame()); }, 0},
        {"a wake-up time", [&] { h.engine().wakeAfter(7.0); }, 7.0},
        {"a playing animation",
         [&] {
             auto* a = object->addComponent<Animation>();
             a->clip.tracks.push_back({TweenTrack::Property::Scale, "", {{0, {1, 1, 1}}, {1, {2, 2, 1}}}});
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp(); // a fresh scene each time
        c.start();
        if (c.expected == 0) h.step(); // the new behaviour joins the frame's list
        EXPECT_NEAR(deadline(), c.expected, 1e-6);
    }
}

// Whatever a frame creates after its updates ran (a scene it loaded, an object a
// routine made) starts on the next frame, so that frame is due at once even when
// nothing in it will ask for more.
TEST_F(IdleFrames, WhatAFrameCreatedStartsOnTheNextFrame) {
    struct Quiet : Behaviour {
        bool begun = false;
        void start() override { begun = true; }
    };
    h.engine().addScene("Next", [](Scene& s) { s.createObject("Quiet")->addComponent<Quiet>(); });
    struct Loader : Behaviour {
        Routine loadNext() {
            co_await nextFrame();
            Engine::instance()->loadScene("Next");
        }
    };
    auto* loader = object->addComponent<Loader>();
    h.step(); // the loader starts
    EXPECT_EQ(deadline(), kNever);
    loader->startRoutine(loader->loadNext());
    // Frames until the routine has loaded the scene: its behaviour has not started.
    for (int i = 0; i < 5 && !h.find("Quiet"); ++i) h.step();
    ASSERT_NE(h.find("Quiet"), nullptr);
    EXPECT_FALSE(h.find("Quiet")->getComponent<Quiet>()->begun);
    EXPECT_EQ(deadline(), 0);
    h.step();
    EXPECT_TRUE(h.find("Quiet")->getComponent<Quiet>()->begun);
    EXPECT_EQ(deadline(), kNever);
}

TEST_F(IdleFrames, ADecorativeLoopAsksForItsPosesOnly) {
    TweenClip clip;
    clip.tracks.push_back({TweenTrack::Property::Scale, "", {{0, {1, 1, 1}}, {1, {2, 2, 1}}, {2, {1, 1, 1}}}});
    clip.loop = true;
    // The loop at 10 poses a second, and the same loop at full rate on a twin
    // started in the same frame, to compare poses with.
    GameObject* twin = h.engine().activeScene()->createObject("Twin", h.find("Canvas"));
    auto* slow = object->addComponent<Animation>();
    slow->clip = clip;
    slow->posesPerSecond = 10;
    twin->addComponent<Animation>()->clip = clip;
    twin->setActive(false); // only the slow loop asks for frames at first
    h.step();
    EXPECT_GT(deadline(), 0.0);
    EXPECT_LE(deadline(), 0.1 + 1e-6);

    int poses = 0;
    float last = object->localScale.x;
    for (int i = 0; i < 30; ++i) {
        h.step();
        if (object->localScale.x == last) continue;
        ++poses;
        last = object->localScale.x;
    }
    EXPECT_GE(poses, 4); // 0.5 s at 10 poses a second, not 30 frames' worth
    EXPECT_LE(poses, 6);

    // A pose is the clip's within a beat of that moment (restart both
    // together), and every loop shows exactly the poses of the one before, so
    // what a pose draws can be made once and reused.
    slow->reset();
    twin->setActive(true);
    twin->getComponent<Animation>()->reset();
    std::vector<float> seen;
    for (int i = 0; i < 300; ++i) {
        h.step();
        // The clip changes its scale by at most 1 a second: 0.1 in a beat.
        EXPECT_NEAR(object->localScale.x, twin->localScale.x, 0.1f + 1e-4f) << "frame " << i;
        if (seen.empty() || seen.back() != object->localScale.x) seen.push_back(object->localScale.x);
    }
    ASSERT_GE(seen.size(), 45u); // five seconds at 10 poses a second
    for (std::size_t i = 0; i + 20 < seen.size(); ++i) EXPECT_EQ(seen[i + 20], seen[i]) << "pose " << i;
}

TEST_F(IdleFrames, AnObjectThatAppearsIsLaidOutBeforeItShows) {
    GameObject* canvas = h.find("Canvas");
    GameObject* panel = h.engine().activeScene()->createObject("Panel", canvas);
    panel->size = {400, 400};
    panel->setActive(false);
    auto* stack = panel->addComponent<LayoutGroup>();
    stack->spacing = 10;
    GameObject* a = h.engine().activeScene()->createObject("A", panel);
    GameObject* b = h.engine().activeScene()->createObject("B", panel);
    a->size = b->size = {100, 50};
    h.step();
    EXPECT_EQ(a->localPosition.y, 0); // hidden: not laid out frame after frame

    panel->setActive(true); // laid out on the spot, before any frame
    EXPECT_FLOAT_EQ(a->localPosition.y, 30);
    EXPECT_FLOAT_EQ(b->localPosition.y, -30);
}

TEST_F(IdleFrames, DecorationsStartedApartPoseOnTheSameBeat) {
    TweenClip clip;
    clip.tracks.push_back({TweenTrack::Property::Scale, "", {{0, {1, 1, 1}}, {0.7f, {2, 2, 1}}, {1.4f, {1, 1, 1}}}});
    clip.loop = true;
    auto* first = object->addComponent<Animation>();
    first->clip = clip;
    first->posesPerSecond = kDecorationPosesPerSecond;
    for (int i = 0; i < 7; ++i) h.step(); // the second starts off the first's beat
    GameObject* other = h.engine().activeScene()->createObject("Other", h.find("Canvas"));
    other->addComponent<Image>()->picture = "#rect";
    auto* second = other->addComponent<Animation>();
    second->clip = clip;
    second->posesPerSecond = kDecorationPosesPerSecond;
    h.step();

    int shared = 0, alone = 0;
    float a = object->localScale.x, b = other->localScale.x;
    for (int i = 0; i < 120; ++i) {
        h.step();
        const bool movedA = object->localScale.x != a, movedB = other->localScale.x != b;
        a = object->localScale.x;
        b = other->localScale.x;
        if (movedA && movedB) ++shared;
        if (movedA != movedB) ++alone;
        // Between beats the engine lets the loop sleep until the next one.
        EXPECT_LE(deadline(), 1.0 / kDecorationPosesPerSecond + 1e-6);
    }
    EXPECT_GE(shared, 38); // two seconds at 20 poses a second
    EXPECT_LE(shared, 41);
    EXPECT_EQ(alone, 0);
}
