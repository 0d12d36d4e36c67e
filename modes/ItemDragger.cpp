#include "modes/ItemDragger.h"

#include <algorithm>

#include "engine/Services.h"
#include "menu/SoundManager.h"
#include "modes/MatchItemHandler.h"

using engine::BoxCollider2D;
using engine::GameObject;
using engine::Image;
using engine::Vec3;

namespace {

void positiveVoice() { SoundManager::play(&SoundManager::playPositiveVoiceOver); }

void negativeVoice() { SoundManager::play(&SoundManager::playNegativeVoiceOver); }

// The target's pop starts again from its first pose. A reset alone would leave
// a clip that has already played frozen at that pose (a shrunken picture).
void resetAnimation(GameObject& target) {
    if (auto* a = target.getComponent<engine::Animation>()) {
        a->reset();
        a->setEnabled(false);
        a->setEnabled(true);
    }
}

} // namespace

void ItemDragger::awake() {
    GameObject* p = gameObject().parent();
    parentRect = p ? p->parent() : nullptr;
    draggableRect = &gameObject();
    CalculateBounds();
    isDropped = false;
    // Kept in the board's own space (local to the item's parent), so the item
    // still returns to its place after the window has been resized.
    Vec3 l = gameObject().localPosition;
    startPos = {l.x, l.y};
}

void ItemDragger::CalculateBounds() {
    // Without a drag area the item may go anywhere its own rect allows.
    engine::Rect area = parentRect ? parentRect->localRect() : engine::Rect{-1e6f, -1e6f, 2e6f, 2e6f};
    engine::Rect own = draggableRect ? draggableRect->localRect() : engine::Rect{};
    minX = area.xMin() + 0.5f * own.w;
    maxX = area.xMax() - 0.5f * own.w;
    minY = area.yMin() + 0.5f * own.h;
    maxY = area.yMax() - 0.5f * own.h;
}

void ItemDragger::onBeginDrag(engine::PointerEvent&) { isDropped = false; }

void ItemDragger::onDrag(engine::PointerEvent& ev) {
    GameObject* p = gameObject().parent();
    GameObject* area = p ? p->parent() : nullptr;
    Vec3 world{ev.position.x, ev.position.y, 0};
    Vec3 local = area ? area->worldToLocal(world) : world;
    // max before min keeps an item wider than the area pinned at its left edge, never undefined.
    float x = std::max(minX, std::min(local.x, maxX));
    float y = std::max(minY, std::min(local.y, maxY));
    gameObject().localPosition = {x, y, gameObject().localPosition.z};
}

void ItemDragger::onEndDrag(engine::PointerEvent& ev) {
    GameObject* hit = ev.currentHit.get();
    if (hit && !isDropped) {
        isDropped = true;
    }
}

void ItemDragger::onPointerClick(engine::PointerEvent&) { SoundManager::play(&SoundManager::playItemClickedSound); }

void ItemDragger::onTriggerStay2D(BoxCollider2D& other) {
    if (!isDropped) return;
    isDropped = false;
    GameObject& target = other.gameObject();
    if (isDropByTheme)
        dropByTheme(target);
    else if (isSplitEmoji)
        dropSplit(target);
    else
        dropPlain(target);
}

void ItemDragger::dropByTheme(GameObject& target) {
    GameObject& item = gameObject();
    if (target.tag == item.tag && !once) {
        once = true;
        hideSelf();
        resetAnimation(target);
        positiveVoice();
        if (auto* img = target.getComponent<Image>()) img->setEnabled(true);
        if (auto* box = target.getComponent<BoxCollider2D>()) box->setEnabled(false);
        // The slots of a theme fill in sibling order: open the next one.
        if (GameObject* parent = target.parent(); parent && target.siblingIndex() < parent->childCount() - 1)
            if (auto* next = parent->child(target.siblingIndex() + 1)->getComponent<BoxCollider2D>())
                next->setEnabled(true);
        if (matchItemHandler) matchItemHandler->UpdateItems();
    } else if (target.tag != item.tag && target.tag.find("Theme") != std::string::npos) {
        refuseDrop();
    } else {
        backToStart();
    }
}

void ItemDragger::dropSplit(GameObject& target) {
    GameObject& item = gameObject();
    if (target.tag == item.tag && !once) {
        once = true;
        hideSelf();
        item.tag = "dummy";
        resetAnimation(target);
        Image* targetImage = target.getComponent<Image>();
        if (isPlaceEmoji && targetImage)
            if (auto* own = item.getComponent<Image>()) targetImage->picture = own->picture;
        if (targetImage) {
            targetImage->picture = SplitEmojiFull;
            targetImage->setEnabled(true);
        }
        // The finished picture has see-through edges: the mark of the hole must not show through them.
        if (placeholder) placeholder->setActive(false);
        positiveVoice();
        backToStart();
        if (matchItemHandler) matchItemHandler->UpdateItems();
        item.removeComponent(this); // nothing of this object may be touched after this line
    } else if (target.tag != item.tag && target.tag.find("Theme") != std::string::npos) {
        refuseDrop();
    } else {
        backToStart();
    }
}

void ItemDragger::dropPlain(GameObject& target) {
    GameObject& item = gameObject();
    if (target.tag == "matchedItem" && item.tag == "matchedItem" && !once) {
        once = true;
        hideSelf();
        resetAnimation(target);
        if (auto* img = target.getComponent<Image>()) img->setEnabled(true);
        if (auto* box = target.getComponent<BoxCollider2D>()) box->setEnabled(false);
        positiveVoice();
        if (matchItemHandler) matchItemHandler->UpdateItems();
    } else if (target.tag == "unmatchedItem" || item.tag == "unmatchedItem") {
        refuseDrop();
    } else {
        backToStart();
    }
}

// A wrong drop: the cross shows where the item was let go, the item goes home.
void ItemDragger::refuseDrop() {
    showCrossAt();
    backToStart();
    negativeVoice();
    if (cross) cross->setActive(true);
}

void ItemDragger::backToStart() {
    gameObject().localPosition = Vec3{startPos.x, startPos.y, gameObject().localPosition.z};
}

void ItemDragger::showCrossAt() {
    if (!cross) return;
    cross->localPosition = gameObject().localPosition;
    cross->localRotation = gameObject().localRotation;
}

void ItemDragger::hideSelf() {
    if (auto* img = gameObject().getComponent<Image>()) img->setEnabled(false);
}
