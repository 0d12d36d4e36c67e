#include "connect/shuffle.h"

#include <algorithm>

#include "engine/Services.h"
#include "level/Manager.h"

void shuffle::start() {
    childrens.clear();
    for (auto& c : gameObject().children()) childrens.emplace_back(c.get());
    startRoutine(shuffling());
    if (is3x3) startRoutine(enabling());
}

namespace {

// One pass of moves over a column of n children.
void reorder(engine::GameObject& column, int n) {
    for (int i = 0; i < n; ++i) {
        // The last position is never a destination; a lone child therefore stays put.
        const int r = engine::Random::range(0, n - 1);
        if (engine::GameObject* c = column.child(i)) c->setSiblingIndex(r);
    }
}

std::vector<engine::GameObject*> shownItems(engine::GameObject& column) {
    std::vector<engine::GameObject*> out;
    for (auto& c : column.children())
        if (c->activeSelf()) out.push_back(c.get());
    return out;
}

// Whether every row on screen already shows partners side by side.
bool linedUp(const std::vector<engine::GameObject*>& columns) {
    if (columns.size() < 2) return false;
    std::vector<std::vector<engine::GameObject*>> shown;
    for (auto* c : columns) shown.push_back(shownItems(*c));
    for (auto& col : shown)
        if (col.size() != shown[0].size()) return false;
    for (size_t k = 0; k < shown[0].size(); ++k)
        for (auto& col : shown)
            if (col[k]->name != shown[0][k]->name) return false;
    return true;
}

} // namespace

engine::Routine shuffle::shuffling() {
    co_await wait(0.15);
    reorder(gameObject(), static_cast<int>(childrens.size()));
}

void shuffle::dealUnsolved() {
    std::vector<engine::GameObject*> columns;
    for (auto* rows : {&object1Childs, &object2Childs, &object3Childs})
        if (!rows->empty() && (*rows)[0] && (*rows)[0]->parent()) columns.push_back((*rows)[0]->parent());
    // Columns shuffled on their own can still line up: a board dealt solved
    // leaves the player nothing to find, so it is shuffled again.
    for (int attempt = 0; attempt < 16 && linedUp(columns); ++attempt)
        for (auto* c : columns) reorder(*c, c->childCount());
    if (!linedUp(columns)) return;
    // Still solved after all that: the first column's top item goes to the bottom.
    std::vector<engine::GameObject*> first = shownItems(*columns[0]);
    if (first.size() > 1) first.front()->setSiblingIndex(first.back()->siblingIndex());
}

namespace {

bool inactiveRowLeft(const std::vector<engine::Ref<engine::GameObject>>& rows) {
    const size_t n = std::min<size_t>(rows.size(), 4);
    for (size_t a = 0; a < n; ++a)
        if (rows[a] && !rows[a]->activeSelf()) return true;
    return false;
}

} // namespace

engine::Routine shuffle::enabling() {
    co_await wait(1);
    int count = 0;
    while (Manager::instance && count < Manager::instance->noOfElements) {
        // Without a row left to switch on the draw below would never succeed.
        if (!inactiveRowLeft(object1Childs)) {
            engine::Log::line("shuffle: no inactive row left on " + gameObject().name + " after " +
                              std::to_string(count) + " rows");
            co_return;
        }
        const size_t a = static_cast<size_t>(engine::Random::range(0, 4));
        if (a >= object1Childs.size() || !object1Childs[a] || object1Childs[a]->activeSelf()) continue;
        object1Childs[a]->setActive(true);
        if (object2Childs.size() > a && object2Childs[a]) object2Childs[a]->setActive(true);
        if (object3Childs.size() > a && object3Childs[a]) object3Childs[a]->setActive(true);
        ++count;
    }
    if (!Manager::instance) {
        engine::Log::line("shuffle: no level controller; rows left as they are");
        co_return;
    }
    dealUnsolved();
}
