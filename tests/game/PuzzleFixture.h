#pragma once
// Plays the real puzzle scene, built from the shipped content, in the harness.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "connect/ItemHandler.h"
#include "connect/clickChecker.h"
#include "connect/hintAndAutoConnect.h"
#include "level/Manager.h"
#include "scenes/GameContent.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/Player.h"
#include "tests/support/ShippedData.h"

namespace testing_support {

// Counts writes per key and the steps they came in, so a test can tell "stored
// once, in one step" from "written per coin".
class CountingStore : public platform::MemoryStore {
public:
    void setInt(const std::string& key, int32_t value) override {
        ++writes[key];
        steps.push_back({key});
        MemoryStore::setInt(key, value);
    }
    void setInts(const engine::KeyValues& values) override {
        steps.emplace_back();
        for (const auto& kv : values) {
            ++writes[kv.key];
            steps.back().insert(kv.key);
        }
        MemoryStore::setInts(values);
    }
    // The step that wrote key last, or empty.
    std::set<std::string> stepOf(const std::string& key) const {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            if (it->count(key)) return *it;
        return {};
    }
    std::map<std::string, int> writes;
    std::vector<std::set<std::string>> steps;
};

class PuzzleFixture : public ::testing::Test {
protected:
    Harness h;
    Player player{h};
    scenes::GameContent content;

    void SetUp() override {
        GameConstants::resetForNewRun();
        content = scenes::gameContent(*testing_support::shippedData());
        h.engine().addScene("Pictolink", [this](engine::Scene& s) { scenes::buildPuzzleScene(s, content.puzzle); });
        h.engine().addScene("MainMenu", [](engine::Scene& s) { s.createObject("MenuStandIn"); });
    }
    void TearDown() override { GameConstants::resetForNewRun(); }

    // Swaps in a store that counts its writes (before the level starts).
    CountingStore& countStoreWrites() {
        auto counting = std::make_unique<CountingStore>();
        CountingStore& ref = *counting;
        h.useStore(std::move(counting));
        return ref;
    }

    // Starts the stored level (or `level` through the testing override) and waits until its board shows.
    void startLevel(int level = 0) {
        content.puzzle.testingLevel = level;
        h.load("Pictolink");
        h.advance(1.5);
    }
    // Plays `level` with the once-per-installation free hint already seen.
    void play(int level) {
        h.store().setInt("levelNo", level);
        h.store().setInt("firstTimeHint", 1);
        startLevel();
        ASSERT_NE(activeSet(), nullptr) << "level " << level << " shows no connect board";
    }
    // Steps until pred holds; fails after `limit` seconds.
    void advanceUntil(const std::function<bool()>& pred, double limit = 30) {
        const double t0 = h.now();
        while (!pred()) {
            if (h.now() - t0 > limit) {
                ADD_FAILURE() << "condition not reached within " << limit << " s";
                return;
            }
            h.step();
        }
    }
    Manager& manager() { return *Manager::instance; }

    // The board in play, through the player's helpers.
    engine::GameObject* activeSet() const { return player.activeSet(); }
    engine::GameObject* column(const std::string& name) const {
        engine::GameObject* set = activeSet();
        return set ? set->findChild(name) : nullptr;
    }
    // Active items of a column in screen order (top to bottom).
    std::vector<engine::GameObject*> items(const std::string& col) const { return player.items(col); }
    engine::GameObject* item(const std::string& col, const std::string& name) const { return player.item(col, name); }
    // The picture inside an item: where a finger lands.
    static engine::GameObject* face(engine::GameObject* item) { return Player::face(item); }
    void connect(engine::GameObject* a, engine::GameObject* b) { h.drag(face(a), face(b)); }
    // Links every row of the board in play correctly.
    void solve() { ASSERT_TRUE(player.solveBoard()) << "no connect board in play"; }
    // Whether two items are linked to each other.
    static bool linked(engine::GameObject* a, engine::GameObject* b) {
        auto* ha = a ? a->getComponent<ItemHandler>() : nullptr;
        auto* hb = b ? b->getComponent<ItemHandler>() : nullptr;
        return ha && hb && (ha->matchedItem == b || ha->matchedItemRight == b) &&
               (hb->matchedItem == a || hb->matchedItemRight == a);
    }
    // The board's hint and auto-fill driver.
    hintAndAutoConnect& hint() const { return *activeSet()->getComponent<hintAndAutoConnect>(); }
    // The left items in authored row order, as the hint and the auto-fill take them.
    std::vector<engine::GameObject*> authoredLeft() const {
        std::vector<engine::GameObject*> out;
        for (auto& o : hint().objects1)
            if (o && o->activeSelf()) out.push_back(o.get());
        return out;
    }
    // Whether an item's highlight frame is on.
    static bool lit(engine::GameObject* item) {
        auto* ih = item ? item->getComponent<ItemHandler>() : nullptr;
        return ih && ih->highlight() && ih->highlight()->enabled();
    }
    // Lines are drawn as clones under the active content set, beside its columns.
    int lineCount() const {
        engine::GameObject* set = activeSet();
        int n = 0;
        if (set)
            for (auto& c : set->children())
                if (!c->getComponent<clickChecker>()) ++n;
        return n;
    }
    int stored(const std::string& key, int def = 0) { return h.store().getInt(key, def); }
    bool hasEvent(const std::string& name) const {
        for (auto& e : const_cast<Harness&>(h).analytics().events())
            if (e.name == name) return true;
        return false;
    }
};

} // namespace testing_support
