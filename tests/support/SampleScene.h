#pragma once
// A small scene for trying the engine end to end: a picture to drag, a button
// that counts taps and a label counted up by a routine, and the alternative ad
// manager with its try-out buttons. Only tests use it; it needs no content files.
#include <string>
#include <vector>

#include "engine/Core.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/UI.h"
#include "loaders/AdsContent.h"

namespace testing_support {

inline constexpr const char* kSampleSceneName = "Sample";

void buildSampleScene(engine::Scene& s);

// Adds the sample scene to the build list, with the alternative ad manager on its canvas.
void addSampleScene(engine::Engine& engine, const content::AdsManagerNewSettings& alternativeAds = {});

// Moves its object with the pointer, keeping the spot where it was grabbed under the finger.
class FollowPointer : public engine::Behaviour, public engine::BeginDragHandler, public engine::DragHandler {
public:
    void onBeginDrag(engine::PointerEvent& e) override;
    void onDrag(engine::PointerEvent& e) override;

private:
    engine::Vec2 grab_;
};

// Counts clicks of the button it is wired to and shows the count.
class TapCounter : public engine::Behaviour {
public:
    engine::Ref<engine::Text> label;
    void tapped();
    int taps() const { return taps_; }

private:
    int taps_ = 0;
};

// Shows the whole seconds of game time since it started, counted by a routine.
class SecondsCounter : public engine::Behaviour {
public:
    engine::Ref<engine::Text> label;
    // Counting starts with the scene (or with each re-activation), not at the first update.
    void onEnable() override;
    int seconds() const { return seconds_; }

private:
    engine::Routine tick();
    int seconds_ = 0;
};

} // namespace testing_support
