#pragma once
// One picture item of a connect board: drag a line from it, tap it, and the
// connection state stored on both ends of every link.
#include "connect/ClickMatcher.h"
#include "connect/clickChecker.h"
#include "engine/Engine.h"
#include "engine/UI.h"

class ItemHandler : public engine::Behaviour,
                    public engine::PointerEnterHandler,
                    public engine::PointerDownHandler,
                    public engine::DragHandler,
                    public engine::PointerUpHandler,
                    public engine::PointerClickHandler {
public:
    template <class T>
    using Ref = engine::Ref<T>;
    using GameObjectRef = Ref<engine::GameObject>;

    Ref<engine::Canvas> canvas;
    GameObjectRef lineTemplate;
    static GameObjectRef itemHover;
    GameObjectRef lastItem;
    GameObjectRef line;
    Ref<::clickChecker> clickChecker;
    Ref<ClickMatcher> clickMatcher;
    GameObjectRef matchedItem;
    GameObjectRef matchedLine;
    bool isLeft = false, isRight = false, isMiddle = false;
    GameObjectRef matchedItemRight;
    GameObjectRef matchedLineRight;
    static GameObjectRef clickedObject1;
    static GameObjectRef clickedObject2;
    bool playSoundOnce = false;

    // Pointer events
    void onPointerEnter(engine::PointerEvent&) override;
    void onPointerDown(engine::PointerEvent&) override;
    void onDrag(engine::PointerEvent&) override;
    void onPointerUp(engine::PointerEvent&) override;
    void onPointerClick(engine::PointerEvent&) override;

    void UpdateLine(engine::Vec3 pos);
    void Match();
    void AutoConnect(engine::GameObject* obj1, engine::GameObject* obj2);
    engine::Routine disableAnim(Ref<engine::Animation> anim);

    // The item's highlight frame and selection animation (on its own object).
    engine::Image* highlight() const;
    engine::Animation* selectionAnim() const;
};
