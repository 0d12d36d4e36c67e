#pragma once
// Plays real scenes headless, as a player would: fixed 1/60 s steps, a fresh
// in-memory store and analytics log, recorded audio and a fixed seed per test.
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessRenderer.h"
#include "platform/services/MemoryAnalytics.h"
#include "platform/store/MemoryStore.h"

namespace testing_support {

class Harness {
public:
    static constexpr double kStep = 1.0 / 60.0;

    explicit Harness(uint64_t seed = 1, int width = 1080, int height = 1920);
    ~Harness();

    engine::Engine& engine() { return *engine_; }
    platform::HeadlessAudio& audio() { return audio_; }
    platform::HeadlessRenderer& renderer() { return renderer_; }
    platform::MemoryAnalytics& analytics() { return analytics_; }
    platform::MemoryStore& store() { return *store_; }
    // Replaces the store (for example to hand a prepared save to a new run).
    void useStore(std::unique_ptr<platform::MemoryStore> s);

    // Loads a scene and runs the frame that applies the load.
    void load(const std::string& sceneName);
    void step(std::vector<engine::InputEvent> events = {});
    void advance(double seconds);
    double now() const;

    // Pointer input, one frame per event.
    void pointerDown(engine::Vec2 p);
    void pointerMove(engine::Vec2 p);
    void pointerUp(engine::Vec2 p);
    void tap(engine::Vec2 p);
    void tap(const engine::GameObject* object);
    // Press at `from`, move through `steps` points to `to`, release there.
    void drag(engine::Vec2 from, engine::Vec2 to, int steps = 8);
    void drag(const engine::GameObject* from, const engine::GameObject* to, int steps = 8);
    // One key press, then the frames its pointer steps need.
    void key(engine::Key k);
    // Clicks a button's actions directly (for buttons covered by nothing).
    void click(const std::string& path);

    engine::GameObject* find(const std::string& path) const;
    static engine::Vec2 screenPoint(const engine::GameObject* object);

    std::vector<std::string> clipsPlayed(const std::string& op = "") const;
    int countPlayed(const std::string& clipPrefix) const;

private:
    std::unique_ptr<platform::MemoryStore> store_;
    platform::MemoryAnalytics analytics_;
    platform::HeadlessAudio audio_;
    platform::HeadlessRenderer renderer_;
    std::unique_ptr<engine::Engine> engine_;
};

} // namespace testing_support
