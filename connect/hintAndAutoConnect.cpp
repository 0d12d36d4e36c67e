#include "connect/hintAndAutoConnect.h"

#include <algorithm>

#include "connect/HintTarget.h"
#include "connect/ItemHandler.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "level/Manager.h"
#include "state/GameConstants.h"
#include "state/SaveKeys.h"

namespace {

constexpr float kArrival = 50;             // the hand counts as arrived this close to a target
const engine::Vec3 kHandOffset{50, 50, 0}; // up and right of the item, so the item stays visible

bool threeColumnBoard() { return Manager::instance && Manager::instance->is3by3by3; }

bool takesHint(engine::GameObject& item) {
    if (auto* h = item.getComponent<ItemHandler>(); h && !h->matchedItem) return true;
    // The drop boards' items take hints too, until they are delivered.
    if (auto* t = item.getComponent<HintTarget>(); t && t->awaitingDelivery()) return true;
    return false;
}

} // namespace

void hintAndAutoConnect::awake() {
    if (!Manager::instance) {
        engine::Log::line("hintAndAutoConnect: no level controller when " + gameObject().name + " was created");
        return;
    }
    hand = Manager::instance->Hand;
    Manager::instance->hintAndAutoConnect = this;
}

void hintAndAutoConnect::onEnable() {
    if (GameConstants::firstTimeHint != 0) return;
    // Marked as shown before it runs: the free hint comes once per installation.
    engine::Services::store->setInt(SaveKeys::FirstTimeHint, 1);
    GameConstants::firstTimeHint = 1;
    startRoutine(firstTimeHint());
}

void hintAndAutoConnect::onDisable() {
    for (auto h : sequences_) stopRoutine(h);
    sequences_.clear();
    if (hand && !hand->dying()) {
        hand->setPosition(startHandPosition);
        hand->setActive(true);
    }
}

engine::Routine hintAndAutoConnect::firstTimeHint() {
    co_await wait(3);
    onHintClicked();
}

size_t hintAndAutoConnect::hintRow() const {
    for (size_t i = 0; i < objects1.size(); ++i) {
        engine::GameObject* item = objects1[i].get();
        // In the hierarchy: a drop board's next item waits in an entry not yet shown.
        if (item && item->activeInHierarchy() && takesHint(*item)) return i;
    }
    return objects1.size();
}

size_t hintAndAutoConnect::autoConnectRow() const {
    for (size_t i = 0; i < objects1.size(); ++i) {
        engine::GameObject* left = objects1[i].get();
        if (!left || !left->activeSelf()) continue;
        auto* handler = left->getComponent<ItemHandler>();
        if (handler && !handler->matchedItem) return i;
    }
    return objects1.size();
}

bool hintAndAutoConnect::canShowHint() const { return hintRow() < objects1.size(); }

bool hintAndAutoConnect::canAutoConnect() const { return autoConnectRow() < objects1.size(); }

void hintAndAutoConnect::onHintClicked() {
    const size_t row = hintRow();
    if (row == objects1.size()) return;
    if (!hand) {
        engine::Log::line("hintAndAutoConnect: no hint hand on " + gameObject().name);
        return;
    }
    if (row >= objects2.size() || (!objects3.empty() && row >= objects3.size())) {
        engine::Log::line("hintAndAutoConnect: row " + std::to_string(row) + " of " + gameObject().name +
                          " has no partner entry");
        return;
    }
    startHandPosition = objects1[row]->position() + kHandOffset;
    hand->setPosition(startHandPosition);
    targetObject = objects2[row];
    if (!objects3.empty()) targetObject2 = objects3[row];
    hand->setActive(true);
    if (Manager::instance) Manager::instance->hintShowing = true;
    if (auto h = startRoutine(UIsequence())) sequences_.push_back(h);
}

engine::Routine hintAndAutoConnect::UIsequence() {
    if (hand) hand->setActive(true);
    // The hand is a decoration: it moves on the shared beat, as far as its speed
    // takes it since its last pose, and the loop sleeps between poses.
    double posed = engine::Time::time;
    for (;;) {
        bool waited = false;
        // Steps toward one target until the hand is near it; false once the hand is gone.
        auto near = [this](const engine::Ref<engine::GameObject>& target) {
            return !target || engine::Vec3::distance(hand->position(), target->position()) <= kArrival;
        };
        // A step ends just within reach of the target, not past it.
        auto stepToward = [&](const engine::Ref<engine::GameObject>& target) {
            const double now = engine::Time::time;
            const float left = engine::Vec3::distance(hand->position(), target->position()) - kArrival + 0.5f;
            hand->setPosition(engine::Vec3::moveTowards(hand->position(), target->position(),
                                                        std::min(static_cast<float>(now - posed) * speed, left)));
            posed = now;
        };
        while (hand && !near(targetObject)) {
            stepToward(targetObject);
            co_await wait(engine::secondsToNextBeat());
            waited = true;
        }
        if (threeColumnBoard()) {
            while (hand && !near(targetObject2)) {
                stepToward(targetObject2);
                co_await wait(engine::secondsToNextBeat());
                waited = true;
            }
        }
        if (!hand) co_return;
        // Back to the start for the next pass; it stays shown (toggling it would
        // wake its components and allocate at every pass).
        hand->setPosition(startHandPosition);
        hand->setActive(true);
        // A hand that starts at its target would otherwise spin within one frame.
        if (!waited) co_await nextFrame();
        posed = engine::Time::time;
    }
}

void hintAndAutoConnect::stopHand() {
    if (Manager::instance) Manager::instance->hintShowing = false;
    if (hand) hand->setActive(false);
    for (auto h : sequences_) stopRoutine(h);
    sequences_.clear();
}

void hintAndAutoConnect::onAutoConnect() {
    if (const size_t i = autoConnectRow(); i < objects1.size()) {
        engine::GameObject* left = objects1[i].get();
        auto* handler = left->getComponent<ItemHandler>();
        if (i >= objects2.size() || !objects2[i]) {
            engine::Log::line("hintAndAutoConnect: row " + std::to_string(i) + " of " + gameObject().name +
                              " has no partner entry");
            return;
        }
        if (!threeColumnBoard()) {
            handler->AutoConnect(left, objects2[i].get());
            return;
        }
        ItemHandler* right = i < objects3.size() && objects3[i] ? objects3[i]->getComponent<ItemHandler>() : nullptr;
        if (!right) {
            engine::Log::line("hintAndAutoConnect: row " + std::to_string(i) + " of " + gameObject().name +
                              " has no right item");
            return;
        }
        handler->AutoConnect(objects2[i].get(), left);
        right->AutoConnect(objects2[i].get(), objects3[i].get());
        return;
    }
}
