#pragma once
// A picture item of a drop board: follows the finger inside the drag area and
// judges the drop against the target its trigger box overlaps.
#include <string>

#include "connect/HintTarget.h"
#include "engine/Engine.h"
#include "engine/UI.h"

class MatchItemHandler;

class ItemDragger : public engine::Behaviour,
                    public engine::BeginDragHandler,
                    public engine::DragHandler,
                    public engine::EndDragHandler,
                    public engine::PointerClickHandler,
                    public engine::TriggerHandler,
                    public engine::KeyboardCarried,
                    public HintTarget {
public:
    engine::Ref<engine::GameObject> parentRect;    // the drag area (the item's grandparent)
    engine::Ref<engine::GameObject> draggableRect; // the item itself
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool isDropped = false;
    engine::Ref<MatchItemHandler> matchItemHandler;
    engine::Ref<engine::GameObject> cross;
    engine::Vec2 startPos; // local to the item's parent
    std::string SplitEmojiFull;
    bool isDropByTheme = false;
    bool isSplitEmoji = false;
    bool isPlaceEmoji = false;
    bool once = false;
    // What marks the missing piece on its board; hidden once the piece is in place.
    engine::Ref<engine::GameObject> placeholder;

    void awake() override;
    void CalculateBounds();

    void onBeginDrag(engine::PointerEvent& ev) override;
    void onDrag(engine::PointerEvent& ev) override;
    void onEndDrag(engine::PointerEvent& ev) override;
    void onPointerClick(engine::PointerEvent& ev) override;
    void onTriggerStay2D(engine::BoxCollider2D& other) override;
    bool awaitingDelivery() const override { return !once; }

private:
    void dropByTheme(engine::GameObject& target);
    void dropSplit(engine::GameObject& target);
    void dropPlain(engine::GameObject& target);
    void refuseDrop();
    void backToStart();
    void showCrossAt();
    void hideSelf();
};
