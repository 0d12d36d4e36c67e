#pragma once
// The back key of a screen (Escape, or a phone's back button): the open panel
// drawn on top gets it — its own action when one is given by name, else its
// close button; a panel with neither keeps it (the player chooses there).
// With no panel open, `otherwise` runs. It sits on the screen's canvas.
#include <functional>
#include <map>
#include <string>

#include "engine/Engine.h"

namespace ui {

class BackKey : public engine::Behaviour, public engine::BackHandler {
public:
    std::map<std::string, std::function<void()>> actions;
    std::function<void()> otherwise;
    bool onBack() override;
};

} // namespace ui
