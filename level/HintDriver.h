#pragma once
// What the level controller asks of the hint and auto-fill driver of the board
// on show. The driver registers itself with the controller when it wakes.
#include "engine/Engine.h"

class HintDriver : public engine::Behaviour {
public:
    virtual void onHintClicked() = 0;
    virtual void onAutoConnect() = 0;
    virtual void stopHand() = 0;
    // Whether a hint, respectively an auto-fill, would do anything on the board now.
    virtual bool canShowHint() const = 0;
    virtual bool canAutoConnect() const = 0;
};
