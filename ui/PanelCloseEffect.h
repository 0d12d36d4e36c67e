#pragma once
// Plays a short shrink-and-fade of a panel's card when the panel is closed, on
// a copy that takes no touches, so closing feels as soft as opening. Every
// modal panel carries one; the back key finds the open panels by it.
#include "engine/Engine.h"

namespace ui {

class PanelCloseEffect : public engine::Behaviour {
public:
    void onDisable() override;
};

} // namespace ui
