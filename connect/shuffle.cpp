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

engine::Routine shuffle::shuffling() {
    co_await wait(0.15);
    engine::GameObject& column = gameObject();
    for (int i = 0; i < static_cast<int>(childrens.size()); ++i) {
        const int n = static_cast<int>(childrens.size());
        // The last position is never a destination; a lone child therefore stays put.
        const int r = engine::Random::range(0, n - 1);
        if (engine::GameObject* c = column.child(i)) c->setSiblingIndex(r);
    }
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
    if (!Manager::instance) engine::Log::line("shuffle: no level controller; rows left as they are");
}
