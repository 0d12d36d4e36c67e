#pragma once
// The ad managers as scene objects: the ad manager every scene that can come
// first carries (it keeps the first one made, across scene loads), and the
// sample scene's alternative ad manager with a few buttons to try it.
#include "engine/Engine.h"
#include "loaders/AdsContent.h"

class AdsManager;

namespace scenes {

// An "AdsManager" object with its settings, unless one already runs. Returns
// the one made here, or null.
AdsManager* buildAdsManager(engine::Scene& s, const content::AdsManagerSettings& settings);

// An "AdsManager_new" object and its try-out buttons on the canvas.
void buildAlternativeAds(engine::Scene& s, engine::GameObject* canvas, const content::AdsManagerNewSettings& settings);

} // namespace scenes
