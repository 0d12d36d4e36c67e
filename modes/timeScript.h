#pragma once
// A seconds counter on a text label.
#include "engine/Engine.h"
#include "engine/UI.h"

class timeScript : public engine::Behaviour {
public:
    engine::Ref<engine::Text> counterText;
    bool timeCounter = true;
    float seconds = 0;

    void start() override;
    void update() override;
    // The label changes on each whole second of the level.
    double nextUpdateIn() const override;
    void endGame();
};
