#pragma once
// The first scene of the build: the first-run consent dialog, then the loading
// bar that leads into the main menu.
#include "engine/Engine.h"
#include "loaders/MenuContent.h"

namespace scenes {

inline constexpr const char* kConsentSceneName = "Consent";

void buildConsentScene(engine::Scene& s, const content::MenuContent& c);

} // namespace scenes
