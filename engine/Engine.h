#pragma once
// The engine: scenes, the frame, input dispatch, triggers, timed sequences and
// the draw list. One Engine exists while the game runs (app or test harness).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core.h"
#include "Platform.h"
#include "Scene.h"

namespace engine {

class AudioChannel;
class BoxCollider2D;

struct Time {
    static double time;               // game time since start, seconds
    static double realtime;           // real time since start
    static double deltaTime;          // game time of this frame
    static double timeSinceLevelLoad; // game time since the active scene loaded
    static uint64_t frameCount;
};

// One engine source of random numbers; seeded by the app or a test.
namespace Random {
void seed(uint64_t seed);
int range(int lo, int hi); // uniform in [lo, hi); lo when hi <= lo
float rangeFloat(float lo, float hi);
} // namespace Random

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class Engine;
    float progress_ = 0;
    bool done_ = false;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    static Engine* instance();

    // Platform
    void setRenderer(Renderer* r) { renderer_ = r; }
    void setAudio(AudioBackend* a) { audio_ = a; }
    AudioBackend* audio() const { return audio_; }
    void setScreenSize(int width, int height);
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    static constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;
    float canvasScale() const; // reference units to screen pixels

    // Scenes
    using SceneBuilder = std::function<void(Scene&)>;
    void addScene(std::string name, SceneBuilder builder); // appended to the build list
    int sceneIndex(const std::string& name) const;         // -1 when unknown
    // The load happens at the end of the current frame (applyPendingLoad outside a frame).
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name);
    std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);
    Scene* activeScene() const { return active_.get(); }
    std::string activeSceneName() const;
    Scene& persistentScene() { return *persistent_; }
    void markPersistent(GameObject* root);
    GameObject* find(std::string_view path) const; // "Root/child" across loaded scenes
    GameObject* findWithTag(const std::string& tag) const;
    // Applies a pending scene load now (the harness and the app call frame() instead).
    void applyPendingLoad();

    // Frame
    void frame(double dt, double realDt, const std::vector<InputEvent>& events);
    const DrawList& drawList();
    // Goes up whenever the draw list differs from the one built before it, so a
    // caller can tell a new picture from the same one without comparing lists.
    uint64_t drawRevision();
    void present(); // hands the draw list to the renderer

    // Idle: real seconds until something will change by itself with no input: a
    // pending load, a routine's wait, a behaviour's update (Behaviour::nextUpdateIn)
    // or a wake-up time; 0 for the next frame, infinity for a still screen. The app
    // may sleep this long (or until input comes).
    double secondsUntilNextFrame() const;
    // Asks for a frame at this Time::realtime even on a still screen (a scheduled
    // ad or notification). Forgotten once a frame has run at or after it.
    void wakeAt(double realtime);
    void wakeAfter(double seconds) { wakeAt(Time::realtime + seconds); }
    bool primaryReleasedThisFrame() const { return releasedThisFrame_; }
    bool pointerPressed() const { return pressed_; }
    Vec2 pointerPosition() const { return pointerPos_; }
    GameObject* raycast(Vec2 screenPoint) const; // topmost image that takes hits
    float dragThresholdPx = 10;
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    bool focused() const { return focused_; }

    // Keyboard play. Arrows and Tab move a focus over what a tap could reach
    // (items and buttons not covered by a panel); Enter or Space taps it, by
    // the same pointer dispatch as a finger. The ring shows from the first key
    // until the next pointer press.
    GameObject* keyboardFocus() const;
    GameObject* keyboardCarried() const { return carried_.get(); }
    bool focusRingVisible() const { return focusVisible_ && keyboardFocus(); }
    // What the focus can move to now, in reading order (top row first, left to right).
    std::vector<GameObject*> focusTargets() const;
    // A screen point where a tap reaches g (false when none does).
    bool tapPoint(const GameObject& g, Vec2& out) const;
    std::string focusRingPicture = "#frame:24:9";
    Color focusRingColor{1.0f, 0.78f, 0.05f, 1};
    Color focusRingEdge{0.12f, 0.08f, 0.25f, 1};
    // Another screen (a full-screen ad) covers the game, as on a phone: focus is
    // lost and the app reported paused, playing sound channels pause and game
    // time stands still until it is uncovered; then everything comes back.
    void setCovered(bool covered);
    bool covered() const { return covered_; }

private:
    friend struct detail::Lifetime;
    struct SceneEntry {
        std::string name;
        SceneBuilder builder;
    };
    struct PendingLoad {
        int index = -1;
        std::shared_ptr<AsyncOperation> op;
        int framesWaited = 0;
    };
    bool queueLoad(int index, std::shared_ptr<AsyncOperation> op);
    void doLoad(int index, const std::shared_ptr<AsyncOperation>& op);
    // Frees what was destroyed since the last reclaim point.
    void reclaim();
    void dispatchInput(const std::vector<InputEvent>& events);
    void dispatchPointer(const InputEvent& e);
    void onKey(Key key);
    void moveFocus(Key key);
    void offerBack();
    void keepFocusReachable();
    void updateHover(PointerEvent& ev);
    void runUpdates();
    void runTriggers();
    void applyLayoutsAndCanvases(bool hiddenToo = false);
    void buildDrawList();
    // A template, not a std::function: the per-frame walks must not allocate.
    template <class F>
    void forEachLoadedRoot(F&& fn) const {
        if (active_)
            for (size_t i = 0; i < active_->roots_.size(); ++i) fn(*active_->roots_[i]);
        for (size_t i = 0; i < persistent_->roots_.size(); ++i) fn(*persistent_->roots_[i]);
    }
    void broadcastApp(bool focus, bool value);

    Renderer* renderer_ = nullptr;
    AudioBackend* audio_ = nullptr;
    int screenW_ = 540, screenH_ = 960;
    std::vector<SceneEntry> buildList_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<PendingLoad> pending_;
    bool inFrame_ = false;
    double sceneLoadTime_ = 0;

    // pointer state
    bool pressed_ = false;
    bool dragging_ = false;
    bool releasedThisFrame_ = false;
    Vec2 pointerPos_, pressPos_;
    Ref<GameObject> pressObj_, clickObj_, dragObj_;
    std::vector<Ref<GameObject>> hovered_;
    std::vector<Ref<GameObject>> hoverBefore_; // the chain before the last move, kept for its memory

    // keyboard state: the focus, a picture being carried, and the pointer
    // events a key press makes, one group per frame
    Ref<GameObject> focus_, carried_;
    bool focusVisible_ = false;
    std::vector<std::vector<InputEvent>> keyPointer_;

    using TriggerPairs = std::vector<std::pair<uint64_t, std::pair<Ref<Component>, Ref<Component>>>>;
    TriggerPairs triggerPairs_;
    // Reused every frame so a steady frame allocates nothing.
    TriggerPairs triggerNow_, triggerOld_;
    std::vector<BoxCollider2D*> triggerColliders_;
    std::vector<Rect> triggerBoxes_;
    std::vector<Ref<Behaviour>> updateList_;
    std::vector<double> wakeups_;
    uint64_t drawRevision_ = 0;

    // Destroyed objects wait here until the reclaim point of the frame.
    std::vector<std::unique_ptr<GameObject>> graveObjects_;
    std::vector<std::unique_ptr<Component>> graveComponents_;

    DrawList drawList_;
    bool drawDirty_ = true;
    bool quitRequested_ = false;
    bool focused_ = true;
    bool covered_ = false;
    std::vector<Ref<AudioChannel>> coverPausedChannels_;
};

} // namespace engine
