#pragma once
// One friendly line over the screen while the save cannot be written (a full
// disk, a read-only or locked save), gone as soon as a write gets through.
#include <string>

#include "engine/Engine.h"
#include "engine/UI.h"

class SaveNotice : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> strip; // shown while there is a problem
    engine::Ref<engine::Text> message;
    float checkEvery = 0.5f; // seconds of real time between looks at the store

    void start() override;
    void refresh();

private:
    engine::Routine watch();
    std::string shown_;
};
