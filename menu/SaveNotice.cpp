#include "menu/SaveNotice.h"

#include "engine/Services.h"

void SaveNotice::start() {
    refresh();
    startRoutine(watch());
}

void SaveNotice::refresh() {
    const std::string problem = engine::Services::store->saveProblem();
    if (problem == shown_ && (!strip || strip->activeSelf() == !problem.empty())) return;
    shown_ = problem;
    if (message) message->text = problem;
    if (strip) strip->setActive(!problem.empty());
}

// A look twice a second is plenty for a line that changes only with a write.
engine::Routine SaveNotice::watch() {
    for (;;) {
        co_await waitRealtime(checkEvery);
        refresh();
    }
}
