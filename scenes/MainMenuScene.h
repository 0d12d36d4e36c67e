#pragma once
// The main menu "MainMenu": wallpaper, title, coin balance, the play button,
// the round buttons and the store, shop, settings and challenges panels.
#include "engine/Engine.h"
#include "loaders/MenuContent.h"

namespace scenes {

inline constexpr const char* kMainMenuSceneName = "MainMenu";

void buildMainMenuScene(engine::Scene& s, const content::MenuContent& c);

} // namespace scenes
