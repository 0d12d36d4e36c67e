#pragma once
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"

// Plays the selected track on an audio channel of its own object.
class changeBGMusic : public engine::Behaviour {
public:
    std::vector<std::string> audioclip;
    void start() override;

private:
    engine::Routine assignMusic();
};
