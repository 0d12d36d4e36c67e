/*
 * Shows one message at a time on the toast that woke last: say() finds it through `current`, and
 * show() raises the strip and restarts its hide timer.
 */
#include "ui/Toast.h"

#include "engine/Services.h"

engine::Ref<Toast> Toast::current;

void Toast::awake() { current = this; }

void Toast::onDestroy() {
    // Another toast may have taken the slot by now, and must keep it.
    if (current.get() == this) current = nullptr;
}

bool Toast::say(const std::string& text) {
    engine::Log::line("Toast: " + text);
    Toast* t = current.get();
    if (!t) return false;
    t->show(text);
    return true;
}

void Toast::show(const std::string& text) {
    if (message) message->text = text;
    if (strip) {
        strip->setActive(true);
        strip->setAsLastSibling();
    }
    gameObject().setAsLastSibling(); // over whatever panel opened since
    // The earlier message's timer would otherwise hide this one too soon.
    if (hide_) stopRoutine(hide_);
    hide_ = startRoutine(hideLater());
}

engine::Routine Toast::hideLater() {
    co_await waitRealtime(showFor);
    if (strip) strip->setActive(false);
}
