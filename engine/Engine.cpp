// The engine itself: game time, the random source, its start and end, the screen size.
#include "Engine.h"

#include <algorithm>
#include <random>

#include "MainThread.h"
#include "detail/RoutineScheduler.h"

namespace engine {

double Time::time = 0;
double Time::realtime = 0;
double Time::deltaTime = 0;
double Time::timeSinceLevelLoad = 0;
uint64_t Time::frameCount = 0;

namespace {
Engine* current = nullptr;
std::mt19937_64 rng{12345};
} // namespace

void Random::seed(uint64_t s) { rng.seed(s); }

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    // Rejection keeps the draw uniform; our own formula keeps it the same on every standard library.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    do v = rng();
    while (v >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(v % span));
}

float Random::rangeFloat(float lo, float hi) {
    double u = static_cast<double>(rng() >> 11) * (1.0 / 9007199254740992.0);
    return static_cast<float>(lo + (hi - lo) * u);
}

Engine::Engine() {
    current = this;
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    Time::time = Time::realtime = Time::deltaTime = Time::timeSinceLevelLoad = 0;
    Time::frameCount = 0;
    MainThread::adoptCurrentThread();
    MainThread::clear();
}

Engine::~Engine() {
    active_.reset();
    persistent_.reset();
    scheduler::clearAll();
    MainThread::clear();
    graveObjects_.clear();
    graveComponents_.clear();
    if (current == this) current = nullptr;
}

Engine* Engine::instance() { return current; }

void Engine::setScreenSize(int w, int h) {
    screenW_ = std::max(1, w);
    screenH_ = std::max(1, h);
    drawDirty_ = true;
}

float Engine::canvasScale() const { return std::min(screenW_ / kReferenceWidth, screenH_ / kReferenceHeight); }

} // namespace engine
