#include "Harness.h"

#include <gtest/gtest.h>

#include "engine/Services.h"

namespace testing_support {

using engine::InputEvent;
using engine::Vec2;

Harness::Harness(uint64_t seed, int width, int height)
    : store_(std::make_unique<platform::MemoryStore>()),
      // A player who has said yes; the consent scene sets the answer when it runs.
      analytics_([] { return static_cast<int64_t>(engine::Time::time * 1000); }, true) {
    engine_ = std::make_unique<engine::Engine>();
    engine_->setAudio(&audio_);
    engine_->setRenderer(&renderer_);
    engine_->setScreenSize(width, height);
    audio_.setClock([] { return engine::Time::time; });
    engine::Random::seed(seed);
    engine::Services::reset();
    engine::Services::store = store_.get();
    engine::Services::analytics = &analytics_;
}

Harness::~Harness() {
    engine_.reset();
    engine::Services::reset();
}

void Harness::useStore(std::unique_ptr<platform::MemoryStore> s) {
    store_ = std::move(s);
    engine::Services::store = store_.get();
}

void Harness::load(const std::string& sceneName) {
    EXPECT_TRUE(engine_->loadScene(sceneName)) << sceneName;
    step();
}

void Harness::step(std::vector<InputEvent> events) {
    engine_->frame(kStep, kStep, events);
    engine_->present();
}

void Harness::advance(double seconds) {
    int frames = static_cast<int>(seconds / kStep + 0.5);
    for (int i = 0; i < frames; ++i) step();
}

double Harness::now() const { return engine::Time::time; }

static InputEvent pointer(InputEvent::Type t, Vec2 p) {
    InputEvent e;
    e.type = t;
    e.position = p;
    return e;
}

void Harness::pointerDown(Vec2 p) { step({pointer(InputEvent::Type::PointerDown, p)}); }
void Harness::pointerMove(Vec2 p) { step({pointer(InputEvent::Type::PointerMove, p)}); }
void Harness::pointerUp(Vec2 p) { step({pointer(InputEvent::Type::PointerUp, p)}); }

void Harness::key(engine::Key k) {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    e.key = k;
    step({e});
    for (int i = 0; i < 5; ++i) step();
}

void Harness::tap(Vec2 p) {
    pointerMove(p);
    pointerDown(p);
    pointerUp(p);
}

void Harness::tap(const engine::GameObject* object) {
    ASSERT_NE(object, nullptr);
    tap(screenPoint(object));
}

void Harness::drag(Vec2 from, Vec2 to, int steps) {
    pointerMove(from);
    pointerDown(from);
    for (int i = 1; i <= steps; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(steps);
        pointerMove(from + (to - from) * f);
    }
    pointerUp(to);
}

void Harness::drag(const engine::GameObject* from, const engine::GameObject* to, int steps) {
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    drag(screenPoint(from), screenPoint(to), steps);
}

void Harness::click(const std::string& path) {
    engine::GameObject* g = find(path);
    ASSERT_NE(g, nullptr) << "no object at " << path;
    auto* b = g->getComponent<engine::Button>();
    ASSERT_NE(b, nullptr) << "no button at " << path;
    b->click();
    step();
}

engine::GameObject* Harness::find(const std::string& path) const { return engine_->find(path); }

Vec2 Harness::screenPoint(const engine::GameObject* object) {
    // The centre of the object's rect, wherever its pivot is.
    engine::Rect b = object->worldBounds();
    return {b.x + b.w * 0.5f, b.y + b.h * 0.5f};
}

std::vector<std::string> Harness::clipsPlayed(const std::string& op) const {
    std::vector<std::string> out;
    for (auto& c : audio_.calls())
        if ((op.empty() && (c.op == "play" || c.op == "oneShot")) || c.op == op) out.push_back(c.clip);
    return out;
}

int Harness::countPlayed(const std::string& prefix) const {
    int n = 0;
    for (auto& c : clipsPlayed())
        if (c.rfind(prefix, 0) == 0) ++n;
    return n;
}

} // namespace testing_support
