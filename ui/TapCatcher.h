#pragma once
// Calls `onTap` for a tap anywhere on its object that no button inside takes.
#include <functional>

#include "engine/Engine.h"

namespace ui {

class TapCatcher : public engine::Behaviour, public engine::PointerClickHandler {
public:
    std::function<void()> onTap;
    void onPointerClick(engine::PointerEvent&) override;
};

} // namespace ui
