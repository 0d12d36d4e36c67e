/*
 * Waits briefly after start, then switches on one board: colour games draw at random from
 * objects1, while other kinds follow a progress counter. With nothing to pick from, either routine
 * logs and ends.
 */
#include "connect/RandomGenerator.h"

#include "engine/Services.h"
#include "state/GameConstants.h"

void RandomGenerator::start() { startRoutine(isColorGame ? generateColorGame() : generate()); }

engine::Routine RandomGenerator::generate() {
    co_await wait(0.1);
    // Ready sets take precedence: makeSet is used only while objects1 is empty, and setCount then
    // bounds the index.
    const bool onDemand = objects1.empty() && makeSet;
    const int n = onDemand ? setCount : static_cast<int>(objects1.size());
    if (n <= 0) {
        engine::Log::line("RandomGenerator: no content sets on " + gameObject().name);
        co_return;
    }
    // With n at 5, a counter of 2 picks set 2, while 5 or -1 draws from 0 to 4.
    const int k = threeByThree ? GameConstants::Game3x3x3No : GameConstants::Game3x3No;
    // Boards are introduced in authored order, one per won level of this kind;
    // after the last one (or with a damaged counter) any board may come up.
    const int pick = (k >= 0 && k < n) ? k : engine::Random::range(0, n);
    engine::Ref<engine::GameObject> set =
        onDemand ? engine::Ref<engine::GameObject>(makeSet(pick)) : objects1[static_cast<size_t>(pick)];
    if (set)
        set->setActive(true);
    else
        engine::Log::line("RandomGenerator: content set " + std::to_string(pick) + " of " + gameObject().name +
                          " is missing");
}

engine::Routine RandomGenerator::generateColorGame() {
    co_await wait(0.1);
    const int n = static_cast<int>(objects1.size());
    if (n == 0) {
        engine::Log::line("RandomGenerator: no pictures on " + gameObject().name);
        co_return;
    }
    const int pick = engine::Random::range(0, n);
    if (auto& set = objects1[static_cast<size_t>(pick)]) set->setActive(true);
}
