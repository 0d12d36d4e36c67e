#pragma once
// The frame loop's rules, once for every platform: when to draw, when the screen
// counts as still, how long the loop may sleep and which deadline ends the sleep.
// A platform's driver (the window, the browser page, the headless runner) owns
// the clock, the events and the waiting; it asks this what to do after each frame.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace engine {

class Engine;
class AudioBackend;
class Renderer;

inline constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

struct PacingSettings {
    double step = 1.0 / 60.0; // a frame's length while anything moves; the headless step
    double maxDt = 0.1;       // a long stall must not make the game jump
    int stillFrames = 6;      // frames in a row that draw nothing new before the loop may sleep
};

// The game and real seconds one frame covers: Engine::frame's first two arguments.
struct FrameTimes {
    double dt = 0;
    double realDt = 0;
};

// What a frame left behind, as the driver reads it off the engine.
struct FrameOutcome {
    uint64_t drawRevision = 0;
    // A finger is down (its next move must not wait for a deadline), or the driver
    // has work in flight that it checks every frame: the loop stays awake.
    bool keepAwake = false;
    // Seconds until something changes by itself (the engine's timed work, posted
    // jobs falling due, the driver's own services); kNoDeadline when only input can.
    double secondsUntilDue = kNoDeadline;
};

// How the driver waits before the next frame.
struct FrameWait {
    // On the driver's clock; kNoDeadline: until an event arrives.
    double until = 0;
    // True when the screen is still and the loop sleeps: any event ends the wait
    // at once. False between the frames of something moving, which keep their
    // pace: pointer moves wait for the deadline, but a press, a key or a window
    // change still ends the wait early, so the frame that shows it starts then.
    bool inputWakes = false;
};

// What a driver is asked to run, whatever the app's own options were.
struct RunPlan {
    std::string scene;                       // the first scene; empty: the build list's first
    double endAt = -1;                       // game seconds the run lasts; negative: until the game quits
    std::string screenshot;                  // a PNG of the screen written when the run ends, once shotAt is reached
    double shotAt = 0;                       // game seconds
    std::function<void()> afterFrame;        // the app's own work after each frame (a service's poll, a log)
    std::function<double()> secondsUntilDue; // when that work next falls due; null: never by itself
    std::function<void()> whileAway;         // that work while a hidden page runs no frames (reminders)

    bool wantsShot(double gameTime) const { return !screenshot.empty() && gameTime + 1e-9 >= shotAt; }
};

class FramePacing {
public:
    explicit FramePacing(PacingSettings settings = {}) : settings_(settings) {}

    // The run starts at `now` on the driver's clock and ends by itself after
    // `endAt` game seconds (negative: only a quit ends it).
    void start(double now, double endAt = -1);

    // A frame begins at `now`: the times it covers. The time of a sleep passes in
    // full, so a two-second wait still ends after two seconds; any other stall is
    // cut to maxDt.
    FrameTimes beginFrame(double now);
    // The app was away until `now` (a hidden page): that time passes for nothing,
    // and the next frame covers only what follows.
    void skipAbsence(double now);
    // A headless frame: one fixed step of game and real time.
    FrameTimes fixedStep();

    // The frame that began last has run and been presented; `now` is the time after
    // it. Keeps the pace while the draw list changes; once it has stayed the same
    // for stillFrames frames, sleeps until input or the soonest deadline (the run's
    // end among them), unless that is due within a step. A change made on the frame
    // a deadline fell due counts as the same picture: an animation that poses 20
    // times a second sleeps between its poses.
    FrameWait endFrame(const FrameOutcome& outcome, double now);

    // What the engine left after its frame: its draw revision, whether a finger is
    // down, and the soonest of its own deadline, the posted jobs' and the plan's.
    static FrameOutcome outcomeOf(Engine& engine, const RunPlan& plan);

    double gameTime() const { return gameTime_; }
    // Game time has reached the run's end.
    bool runOver() const { return endAt_ >= 0 && gameTime_ + 1e-9 >= endAt_; }
    // Whole fixed steps up to the first at or past `seconds`; at least one, which
    // applies the first scene load.
    long stepsToReach(double seconds) const;
    const PacingSettings& settings() const { return settings_; }

private:
    PacingSettings settings_;
    double endAt_ = -1;
    double last_ = 0;     // when the last frame began
    double gameTime_ = 0; // game seconds of the run so far
    uint64_t shown_ = 0;  // the draw revision last seen
    int stillFrames_ = 0; // frames since the draw list last changed
    bool slept_ = false;  // the wait after the last frame was a sleep
    // Frames that begin within this span on the driver's clock meet the deadline
    // the engine last named more than a step ahead.
    double dueFrom_ = -kNoDeadline;
    double dueUntil_ = -kNoDeadline;
};

// Gives the engine the platform's sound and renderer for a run, and takes them
// back before the platform goes away: the scene's audio channels still talk to
// the backend while the engine tears down.
class PlatformHookup {
public:
    PlatformHookup(Engine& engine, AudioBackend& audio, Renderer& renderer);
    ~PlatformHookup();
    PlatformHookup(const PlatformHookup&) = delete;
    PlatformHookup& operator=(const PlatformHookup&) = delete;

private:
    Engine& engine_;
};

// Loads the plan's first scene: false when it does not exist.
bool startScene(Engine& engine, const RunPlan& plan);

} // namespace engine
