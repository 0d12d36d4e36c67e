#pragma once
// A short line over the screen that tells the player why a button did not do
// what they hoped ("No video right now. Try again in a moment."), then fades.
// One lives on each scene's canvas; callers reach it through `current`.
#include <string>

#include "engine/Engine.h"
#include "engine/UI.h"

class Toast : public engine::Behaviour {
public:
    static engine::Ref<Toast> current;
    engine::Ref<engine::GameObject> strip;
    engine::Ref<engine::Text> message;
    float showFor = 2.5f; // seconds of real time

    void awake() override;
    void onDestroy() override;
    // Shows the line on the current scene's toast; false when the scene has none.
    static bool say(const std::string& text);
    void show(const std::string& text);
    bool showing() const { return strip && strip->activeSelf(); }
    std::string text() const { return message ? message->text : ""; }

private:
    engine::Routine hideLater();
    engine::RoutineHandle hide_;
};
