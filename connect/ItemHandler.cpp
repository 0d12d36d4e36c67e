#include "connect/ItemHandler.h"

#include "engine/Services.h"
#include "level/Manager.h"
#include "menu/SoundManager.h"

using engine::GameObject;
using engine::Vec3;

ItemHandler::GameObjectRef ItemHandler::itemHover;
ItemHandler::GameObjectRef ItemHandler::clickedObject1;
ItemHandler::GameObjectRef ItemHandler::clickedObject2;

namespace {

ItemHandler* handlerOf(GameObject* item) { return item ? item->getComponent<ItemHandler>() : nullptr; }
ItemHandler* handlerOf(const engine::Ref<GameObject>& item) { return handlerOf(item.get()); }

void setHighlight(ItemHandler* item, bool on) {
    if (!item) return;
    if (engine::Image* frame = item->highlight()) frame->setEnabled(on);
}
void setHighlight(const engine::Ref<GameObject>& item, bool on) { setHighlight(handlerOf(item), on); }

// Columns are told apart by name; a board's columns carry distinct names.
bool sameColumn(const GameObject* a, const GameObject* b) {
    if (!a || !b || !a->parent() || !b->parent()) return false;
    return a->parent()->name == b->parent()->name;
}

// A selection that is replaced or cleared stops showing, unless its item is linked
// (then its highlight shows the link): the lit items are what the next link uses.
void unlightIfUnlinked(GameObject* item) {
    ItemHandler* h = handlerOf(item);
    if (h && !h->matchedItem && !h->matchedItemRight) setHighlight(h, false);
}

void select(const engine::Ref<clickChecker>& column, GameObject* item) {
    if (!column) return;
    GameObject* before = column->itemSelected.get();
    column->itemSelected = item;
    if (before && before != item) unlightIfUnlinked(before);
}

void clearSelections(const engine::Ref<ClickMatcher>& matcher) {
    if (!matcher) return;
    select(matcher->item1, nullptr);
    select(matcher->item2, nullptr);
}

void destroyLine(const engine::Ref<GameObject>& line) {
    if (line) engine::destroy(line.get());
}

void playVoiceOver(bool positive) {
    SoundManager::play(positive ? &SoundManager::playPositiveVoiceOver : &SoundManager::playNegativeVoiceOver);
}

// Which link of an item a removal or a new connection uses: the main one
// (matchedItem) or a middle item's right one (matchedItemRight).
enum class Side { Main, Right };

} // namespace

// ---------------------------------------------------------------- helpers

engine::Image* ItemHandler::highlight() const { return gameObject().getComponent<engine::Image>(); }

engine::Animation* ItemHandler::selectionAnim() const { return gameObject().getComponent<engine::Animation>(); }

namespace {

bool threeColumns(const ItemHandler& item) {
    // Without a level controller the board shape shows in the column flags.
    if (Manager::instance) return Manager::instance->is3by3by3;
    return item.isLeft || item.isRight || item.isMiddle;
}

float scaleOf(const engine::Ref<engine::Canvas>& canvas) {
    float s = canvas ? canvas->scaleFactor()
                     : (engine::Engine::instance() ? engine::Engine::instance()->canvasScale() : 1.0f);
    return s > 0 ? s : 1.0f;
}

// Removes the connection held in `side` of item x: its line, the far end's
// highlight (kept for a middle item still linked on its other side) and both links.
void removeConnection(ItemHandler& x, Side side) {
    engine::Ref<GameObject>& link = side == Side::Main ? x.matchedItem : x.matchedItemRight;
    engine::Ref<GameObject>& line = side == Side::Main ? x.matchedLine : x.matchedLineRight;
    destroyLine(line);
    if (ItemHandler* y = handlerOf(link)) {
        // y holds the link on its right side only when it is a middle item and x is a right item.
        const bool yRight = y->isMiddle && x.isRight;
        engine::Ref<GameObject>& back = yRight ? y->matchedItemRight : y->matchedItem;
        // A far end that has moved on to another item keeps that link.
        if (back == &x.gameObject()) {
            const bool keepsOther = y->isMiddle && (yRight ? bool(y->matchedItem) : bool(y->matchedItemRight));
            if (!keepsOther) setHighlight(y, false);
            back.reset();
            (yRight ? y->matchedLineRight : y->matchedLine).reset();
        }
    }
    link.reset();
    line.reset();
}

// A clone of the line template at world position p, under the item's content
// set and beneath the columns.
GameObject* placeLine(const ItemHandler& item, Vec3 p) {
    GameObject* column = item.gameObject().parent();
    GameObject* set = column ? column->parent() : nullptr;
    if (!item.lineTemplate || !set) {
        engine::Log::line("ItemHandler: " + item.gameObject().name +
                          (set ? " has no line template" : " is not inside a content set") + "; no line drawn");
        return nullptr;
    }
    GameObject* line = engine::instantiate(*item.lineTemplate, set);
    if (!line) return nullptr;
    line->setActive(true);
    line->localRotation = 0;
    line->setPosition(p);
    line->setAsFirstSibling();
    return line;
}

void stretch(GameObject* line, Vec3 from, Vec3 to, float scale) {
    if (!line) return;
    const Vec3 d = to - from;
    line->turnAlong(d.xy());
    line->localScale = {d.length() / scale, 1, 1};
}

} // namespace

// ---------------------------------------------------------------- pointer events

void ItemHandler::onPointerEnter(engine::PointerEvent&) { itemHover = &gameObject(); }

void ItemHandler::onPointerDown(engine::PointerEvent&) {
    line = placeLine(*this, gameObject().position());
    if (itemHover == &gameObject()) {
        setHighlight(this, true);
        if (engine::Animation* anim = selectionAnim()) {
            anim->setEnabled(true);
            startRoutine(disableAnim(anim));
        }
    }
    setHighlight(this, true);
}

void ItemHandler::onDrag(engine::PointerEvent& ev) { UpdateLine({ev.position.x, ev.position.y, 0}); }

void ItemHandler::UpdateLine(Vec3 pos) {
    if (!line) return;
    stretch(line.get(), gameObject().position(), pos, scaleOf(canvas));
}

namespace {

void cancel(ItemHandler& s) {
    if (!s.matchedItem && !s.matchedItemRight) setHighlight(&s, false);
    destroyLine(s.line);
    s.line.reset();
}

} // namespace

namespace {

// The item under the pointer (the hit may be a picture inside it), or nullptr.
GameObject* itemAt(GameObject* hit) {
    for (; hit; hit = hit->parent())
        if (hit->getComponent<ItemHandler>()) return hit;
    return nullptr;
}

} // namespace

void ItemHandler::onPointerUp(engine::PointerEvent& ev) {
    GameObject* self = &gameObject();
    // Where the pointer is now counts first: the last hover may have been cleared
    // by a tap's evaluation while the pointer stayed on its item.
    GameObject* hovered = itemAt(ev.currentHit.get());
    if (!hovered) hovered = itemHover.get();
    ItemHandler* h = handlerOf(hovered);
    if (!h) {
        // Over empty space with nothing passed over: the dragged line goes.
        cancel(*this);
        return;
    }
    itemHover = hovered;

    if (!threeColumns(*this)) {
        if (matchedItem) removeConnection(*this, Side::Main);
        if (h->matchedItem) removeConnection(*h, Side::Main);
        if (hovered == self || sameColumn(self, hovered)) {
            cancel(*this);
            return;
        }
        // Match makes the links on both ends.
        select(clickChecker, self);
        select(h->clickChecker, hovered);
        Match();
        return;
    }

    // Every removal runs before the decision, so a refused release still takes them back.
    if (isMiddle) {
        if (matchedItem && sameColumn(matchedItem.get(), hovered))
            removeConnection(*this, Side::Main);
        else if (matchedItemRight && sameColumn(matchedItemRight.get(), hovered))
            removeConnection(*this, Side::Right);
        else if (h->isLeft && h->matchedItem)
            removeConnection(*h, Side::Main);
        else if (h->isRight && h->matchedItem)
            removeConnection(*h, Side::Main);
    }
    if (isLeft && matchedItem && !sameColumn(self, hovered)) removeConnection(*this, Side::Main);
    if (isRight && matchedItem && !sameColumn(self, hovered)) removeConnection(*this, Side::Main);
    // Both ends let go, whichever side of the partner held the link (a right
    // item's middle holds it on its right).
    if (isLeft && h->matchedItem && !sameColumn(self, hovered)) removeConnection(*h, Side::Main);
    if (isRight && h->matchedItemRight) removeConnection(*h, Side::Right);

    const bool accepted = hovered != self && !sameColumn(self, hovered) &&
                          (((isLeft || isRight) && h->isMiddle) || (isMiddle && (h->isLeft || h->isRight)));
    if (!accepted) {
        cancel(*this);
        return;
    }
    // Match makes the links on both ends (to a pending tap selection, if there is one).
    select(clickChecker, self);
    select(h->clickChecker, hovered);
    Match();
}

void ItemHandler::onPointerClick(engine::PointerEvent&) {
    GameObject* self = &gameObject();
    const bool three = threeColumns(*this);
    if (three && isMiddle) {
        if (GameObject* other = clickedObject2.get()) {
            if (matchedItem && sameColumn(matchedItem.get(), other)) removeConnection(*this, Side::Main);
            if (matchedItemRight && sameColumn(matchedItemRight.get(), other)) removeConnection(*this, Side::Right);
        }
        if (matchedItem && matchedItemRight) {
            removeConnection(*this, Side::Main);
            removeConnection(*this, Side::Right);
        }
        setHighlight(clickedObject1, false);
        clickedObject1 = self;
    } else if (three && (isLeft || isRight)) {
        if (matchedItem) removeConnection(*this, Side::Main);
        if (ItemHandler* middle = handlerOf(clickedObject1); middle && middle->isMiddle) {
            if (isRight && middle->matchedItemRight) removeConnection(*middle, Side::Right);
            if (isLeft && middle->matchedItem) removeConnection(*middle, Side::Main);
        }
        clickedObject2 = self;
    } else if (!three) {
        if (matchedItem) removeConnection(*this, Side::Main);
    }

    if (clickChecker) {
        ItemHandler* previous = handlerOf(clickChecker->itemSelected);
        if (previous && !previous->matchedItem) setHighlight(previous, false);
    }
    select(clickChecker, self);
    setHighlight(this, true);
    if (engine::Animation* anim = selectionAnim()) {
        anim->setEnabled(true);
        startRoutine(disableAnim(anim));
    }

    if (!three || (clickedObject1 && clickedObject2)) Match();
}

// ---------------------------------------------------------------- evaluation

namespace {

// Draws the final line of a connection from a toward b on item s; returns it.
GameObject* drawConnection(ItemHandler& s, GameObject* a, GameObject* b) {
    destroyLine(s.line);
    GameObject* line = placeLine(s, a->position());
    s.line = line;
    setHighlight(ItemHandler::itemHover, true);
    if (s.lastItem) setHighlight(s.lastItem, true);
    if (ItemHandler* hover = handlerOf(ItemHandler::itemHover)) {
        if (engine::Animation* anim = hover->selectionAnim()) {
            anim->setEnabled(true);
            s.startRoutine(s.disableAnim(anim));
        }
    }
    stretch(line, a->position(), b->position(), scaleOf(s.canvas));
    return line;
}

} // namespace

void ItemHandler::Match() {
    GameObject* self = &gameObject();
    Manager* manager = Manager::instance.get();

    if (!threeColumns(*this)) {
        GameObject* left = clickMatcher && clickMatcher->item1 ? clickMatcher->item1->itemSelected.get() : nullptr;
        GameObject* right = clickMatcher && clickMatcher->item2 ? clickMatcher->item2->itemSelected.get() : nullptr;
        if (left && right) {
            GameObject* other = self == left ? right : left;
            // Links that either end still holds go first, so no far end is left naming it.
            if (matchedItem) removeConnection(*this, Side::Main);
            if (ItemHandler* o = handlerOf(other); o && o->matchedItem) removeConnection(*o, Side::Main);
            // Always drawn and reported from the left item, whichever end was dragged.
            GameObject* drawn = drawConnection(*this, left, right);
            matchedItem = other;
            matchedLine = drawn;
            if (ItemHandler* o = handlerOf(other)) {
                o->matchedItem = self;
                o->matchedLine = drawn;
            }
            const bool matched = left->name == right->name;
            playVoiceOver(matched);
            if (manager) manager->updatePoints(left, right, matched, drawn);
            clearSelections(clickMatcher);
        }
        itemHover.reset();
        return;
    }

    // A pending tap selection wins over the hovered item, when it can be this
    // item's partner: a left or right item for a middle one, a middle item for
    // the others (never this item itself, never an item of the same kind).
    GameObject* partner = nullptr;
    if (isMiddle && clickedObject2 && clickedObject2 != self)
        partner = clickedObject2.get();
    else if (!isMiddle && clickedObject1 && clickedObject1 != self)
        partner = clickedObject1.get();
    else
        partner = itemHover.get();
    itemHover = partner;
    if (!partner) return;

    ItemHandler* h = handlerOf(partner);
    // Links that the two ends hold on the sides this connection takes go first.
    if (h) {
        const bool selfRight = isMiddle && h->isRight;
        const bool partnerRight = h->isMiddle && isRight;
        if (selfRight ? bool(matchedItemRight) : bool(matchedItem))
            removeConnection(*this, selfRight ? Side::Right : Side::Main);
        if (partnerRight ? bool(h->matchedItemRight) : bool(h->matchedItem))
            removeConnection(*h, partnerRight ? Side::Right : Side::Main);
    }
    GameObject* drawn = drawConnection(*this, self, partner);
    if (isMiddle) {
        if (h && h->isLeft) {
            matchedItem = partner;
            matchedLine = drawn;
            h->matchedItem = self;
            h->matchedLine = drawn;
        } else if (h && h->isRight) {
            matchedItemRight = partner;
            matchedLineRight = drawn;
            h->matchedItem = self;
            h->matchedLine = drawn;
        }
    } else if (isLeft) {
        matchedItem = partner;
        matchedLine = drawn;
        if (h) {
            h->matchedItem = self;
            h->matchedLine = drawn;
        }
    } else if (isRight) {
        matchedItem = partner;
        matchedLine = drawn;
        if (h) {
            h->matchedItemRight = self;
            h->matchedLineRight = drawn;
        }
    }

    auto complete = [](ItemHandler* m) { return m && m->isMiddle && m->matchedItem && m->matchedItemRight; };
    ItemHandler* middle = complete(h) ? h : complete(this) ? this : nullptr;
    if (middle) {
        playVoiceOver(self->name == partner->name);
        GameObject* m = &middle->gameObject();
        GameObject* l = middle->matchedItem.get();
        GameObject* r = middle->matchedItemRight.get();
        const bool matched = m->name == l->name && m->name == r->name;
        if (manager) manager->updatePoints(m, l, r, matched, middle->matchedLine.get(), middle->matchedLineRight.get());
        clickedObject1.reset();
        clickedObject2.reset();
    }
    clearSelections(clickMatcher);
    itemHover.reset();
}

void ItemHandler::AutoConnect(GameObject* obj1, GameObject* obj2) {
    clickedObject1 = obj1;
    clickedObject2 = obj2;
    if (clickMatcher) {
        select(clickMatcher->item1, obj1);
        select(clickMatcher->item2, obj2);
    }
    itemHover = obj2;

    if (threeColumns(*this) && (isLeft || isRight)) {
        if (matchedItem) removeConnection(*this, Side::Main);
        if (ItemHandler* middle = handlerOf(obj1)) {
            if (isLeft && middle->matchedItem) removeConnection(*middle, Side::Main);
            if (isRight && middle->matchedItemRight) removeConnection(*middle, Side::Right);
        }
    } else if (!threeColumns(*this)) {
        if (matchedItem) removeConnection(*this, Side::Main);
    }
    // Frees the partner from a wrong link first.
    if (ItemHandler* second = handlerOf(obj2); second && second->matchedItem) removeConnection(*second, Side::Main);

    if (clickChecker) {
        ItemHandler* previous = handlerOf(clickChecker->itemSelected);
        if (previous && !previous->matchedItem) setHighlight(previous, false);
    }
    select(clickChecker, &gameObject());
    setHighlight(this, true);
    if (engine::Animation* anim = selectionAnim()) {
        anim->setEnabled(true);
        startRoutine(disableAnim(anim));
    }
    Match();
}

engine::Routine ItemHandler::disableAnim(Ref<engine::Animation> anim) {
    if (!playSoundOnce) {
        playSoundOnce = true;
        SoundManager::play(&SoundManager::playItemClickedSound);
    }
    co_await wait(0.2);
    playSoundOnce = false;
    co_await wait(0.3);
    if (anim) {
        anim->reset();
        anim->setEnabled(false);
    }
}
