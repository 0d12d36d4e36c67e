#pragma once
// The hint hand and the auto-fill of one content set (or one drop board).
#include <vector>

#include "engine/Engine.h"
#include "level/HintDriver.h"

class hintAndAutoConnect : public HintDriver {
public:
    std::vector<engine::Ref<engine::GameObject>> objects1;
    std::vector<engine::Ref<engine::GameObject>> objects2;
    std::vector<engine::Ref<engine::GameObject>> objects3;
    engine::Ref<engine::GameObject> hand;
    engine::Ref<engine::GameObject> targetObject;
    engine::Ref<engine::GameObject> targetObject2;
    engine::Vec3 startHandPosition;
    float speed = 1000;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    void onHintClicked() override;
    void onAutoConnect() override;
    void stopHand() override;
    bool canShowHint() const override;
    bool canAutoConnect() const override;

private:
    // The row a hint, respectively an auto-fill, would take; objects1.size() for none.
    size_t hintRow() const;
    size_t autoConnectRow() const;
    engine::Routine firstTimeHint();
    engine::Routine UIsequence();
    std::vector<engine::RoutineHandle> sequences_;
};
