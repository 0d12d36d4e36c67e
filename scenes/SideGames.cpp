/*
 * Builds the side games as inactive roots under the board area and hands the finished roots to the
 * Manager. Each builder makes a titled root, then turns its part of the content into boards,
 * pictures or cards and registers them with the components on that root. In the three drag games
 * the objects of a board work through shared references: the draggers know their handler and
 * wrong-drop mark, the handler holds the rounds in playing order, and the hint driver holds each
 * fitting item next to its target. A fitting item and its target carry the same tag, while decoys
 * carry another. buildSideGames has to run before assignSideGames, which copies over the roots
 * that exist.
 */
#include "scenes/SideGames.h"

#include <algorithm>

#include "connect/ItemsFader.h"
#include "connect/RandomGenerator.h"
#include "connect/hintAndAutoConnect.h"
#include "level/Manager.h"
#include "modes/BoardPicker.h"
#include "modes/CardFacePicker.h"
#include "modes/ColorFiller.h"
#include "modes/ItemDragger.h"
#include "modes/MarkUntilFilled.h"
#include "modes/MatchItemHandler.h"
#include "modes/cardScript.h"
#include "modes/colorChangerHandler.h"
#include "modes/disabler.h"
#include "modes/memoryGameManager.h"
#include "modes/timeScript.h"
#include "ui/UiKit.h"

namespace scenes {

using engine::Animation;
using engine::BoxCollider2D;
using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::Ref;
using engine::Scene;
using engine::TweenClip;
using engine::TweenKey;
using engine::TweenTrack;
using engine::Vec2;
using engine::Vec3;
namespace pal = ui::palette;

namespace {

constexpr float kTitleY = 615; // over the puzzle screen's instruction bar, which it hides
const Color kDropZone{1, 1, 1, 0.55f};
const Color kPieceGap{0.38f, 0.32f, 0.55f, 0.18f};

// The side game's screen: a panel behind the play area and a title that says what to do.
GameObject* sideRoot(Scene& s, GameObject* area, const std::string& name, const std::string& title, Color ribbon) {
    GameObject* root = ui::node(s, area, name, {0, 0}, {kBoardWidth, kBoardHeight});
    // The panel is 40 units shorter than the board and sits 20 lower, so its bottom edge stays on
    // the board's edge and all 40 units are left free at the top. It takes no raycasts because it
    // is only a backdrop.
    ui::card(s, root, "Panel", {0, -20}, {kBoardWidth, kBoardHeight - 40}, {1, 0.988f, 0.96f, 0.92f}, 6)
        ->getComponent<Image>()
        ->raycastTarget = false;
    GameObject* bar = ui::picture(s, root, "Title", "#round:50", {0, kTitleY}, {920, 96}, ribbon);
    ui::label(s, bar, "Text", title, {0, 2}, {880, 80}, 42, pal::white);
    root->setActive(false);
    return root;
}

GameObject* subtitle(Scene& s, GameObject* parent, const std::string& text) {
    return ui::label(s, parent, "Subtitle", text, {0, 520}, {900, 70}, 44, pal::purpleDark);
}

TweenClip popClip(float from, float peak, float seconds) {
    TweenClip c;
    TweenTrack t;
    t.property = TweenTrack::Property::Scale;
    t.ease = engine::Ease::OutQuad;
    t.keys = {TweenKey{0, Vec3{from, from, 1}}, TweenKey{seconds * 0.6f, Vec3{peak, peak, 1}},
              TweenKey{seconds, Vec3{1, 1, 1}}};
    c.tracks.push_back(t);
    return c;
}

// The wrong-drop mark: shows itself with a pop for a moment, then hides again.
GameObject* buildCross(Scene& s, GameObject* dragArea, const std::string& picture) {
    GameObject* cross = ui::picture(s, dragArea, "Cross", picture, {0, 0}, {170, 170});
    auto* anim = cross->addComponent<Animation>();
    anim->clip = popClip(0.3f, 1.25f, 0.3f);
    auto* d = cross->addComponent<disabler>();
    // Longer than the 0.3-second pop, so the clip can finish before the mark is hidden.
    d->disableTime = 0.7f;
    d->anim = anim;
    cross->setActive(false);
    return cross;
}

// A fill target: its picture appears with a pop when the drop succeeds.
void addTargetPop(GameObject* target) {
    auto* a = target->addComponent<Animation>();
    a->clip = popClip(0.5f, 1.15f, 0.35f);
}

// A draggable picture. Its trigger box is smaller than the picture so a drop
// has to land over the target, not merely brush it.
ItemDragger* buildItem(Scene& s, GameObject* parent, const std::string& name, const std::string& picture, Vec2 pos,
                       Vec2 size, const std::string& tag, MatchItemHandler* handler, GameObject* cross) {
    GameObject* item = ui::picture(s, parent, name, picture, pos, size, pal::white, true);
    item->tag = tag;
    auto* box = item->addComponent<BoxCollider2D>();
    // A 180-unit picture gets a 99-unit box.
    box->size = {size.x * 0.55f, size.y * 0.55f};
    auto* d = item->addComponent<ItemDragger>();
    d->matchItemHandler = handler;
    d->cross = cross;
    return d;
}

// The faint backing where an item rests. Callers create it before the item, so the item is drawn
// over it.
GameObject* restingSlot(Scene& s, GameObject* parent, Vec2 pos, Vec2 size) {
    return ui::picture(s, parent, "Slot", "#round:24", pos, size, {0.85f, 0.8f, 0.95f, 0.6f});
}

// The pieces that the board builders pass around; the pointers own nothing. dropBoard leaves cross
// null, and each caller fills it in before building the items, because every dragger stores that
// pointer.
struct DropBoardParts {
    GameObject* board;
    GameObject* area;
    MatchItemHandler* handler;
    hintAndAutoConnect* hint;
    GameObject* cross;
};

// A board of one root: its counter, hint driver and drag area; inactive until picked.
DropBoardParts dropBoard(Scene& s, GameObject* root, const std::string& name) {
    DropBoardParts p{};
    p.board = ui::node(s, root, name, {0, 0}, {kBoardWidth, kBoardHeight});
    p.handler = p.board->addComponent<MatchItemHandler>();
    p.hint = p.board->addComponent<hintAndAutoConnect>();
    // The drag area keeps the items inside the panel and below the title.
    p.area = ui::node(s, p.board, "Area", {0, -40}, {kBoardWidth - 40, kBoardHeight - 120});
    p.board->setActive(false);
    return p;
}

// Entries share the drag area's origin and scale, as the drag clamp expects.
GameObject* entry(Scene& s, GameObject* area, const std::string& name, bool first) {
    GameObject* e = ui::node(s, area, name, {0, 0}, area->size);
    // Callers pass true for the first entry alone, so a board opens with a single round showing.
    e->setActive(first);
    return e;
}

// Centres n positions on 0: three with a gap of 300 give -300, 0 and 300, two give -150 and 150,
// and none gives an empty list. The casts come before the subtraction because unsigned arithmetic
// would wrap for positions left of the centre.
std::vector<float> spread(size_t n, float gap) {
    std::vector<float> xs;
    for (size_t i = 0; i < n; ++i) xs.push_back((static_cast<float>(i) - (static_cast<float>(n) - 1) / 2) * gap);
    return xs;
}

// ---- drop the one that fits ----
GameObject* buildDropTheEmoji(Scene& s, GameObject* area, const content::SideGameContent& c) {
    GameObject* root = sideRoot(s, area, "DropTheEmoji", "Drag the picture that fits", pal::orange);
    auto* picker = root->addComponent<BoardPicker>();
    for (size_t b = 0; b < c.drop.size(); ++b) {
        const auto& board = c.drop[b];
        DropBoardParts p = dropBoard(s, root, "Board" + std::to_string(b));
        // The title is optional here; a board without one gets no subtitle.
        if (!board.title.empty()) subtitle(s, p.board, board.title);
        p.cross = buildCross(s, p.area, c.cross);
        std::vector<Ref<GameObject>> entries;
        for (size_t r = 0; r < board.rounds.size(); ++r) {
            const auto& round = board.rounds[r];
            GameObject* e = entry(s, p.area, "Round" + std::to_string(r), r == 0);
            // The asking picture keeps clear of the place its answer goes.
            ui::picture(s, e, "Who", round.target, {0, 320}, {290, 290});
            GameObject* zone = ui::picture(s, e, "DropZone", "#circle", {0, 10}, {230, 230}, kDropZone);
            GameObject* mark = ui::label(s, zone, "Mark", "?", {0, 4}, {200, 200}, 120, {0.6f, 0.52f, 0.8f, 0.8f});
            // The first item of a round is the one that fits. A round therefore needs at least one
            // item, both for front() here and for the modulo below.
            GameObject* target = ui::picture(s, e, "Target", round.items.front(), {0, 10}, {190, 190});
            target->tag = "matchedItem";
            // Only the Image is switched off. The object and its collider stay on, so the place
            // exists for a drop while its picture is still hidden.
            target->getComponent<Image>()->setEnabled(false);
            target->addComponent<BoxCollider2D>();
            addTargetPop(target);
            auto* until = zone->addComponent<MarkUntilFilled>();
            until->filled = target->getComponent<Image>();
            until->mark = mark;
            // The fitting item moves along the row from round to round; deterministic, no draw needed.
            const size_t n = round.items.size();
            // With three items, board 0 puts the fitting one at positions 0, 1, 2, 0 in successive
            // rounds, and board 1 starts at position 1.
            const size_t fitAt = (r + b) % n;
            std::vector<float> xs = spread(n, 300);
            // All the slots come before the first item, so an item dragged along the row is drawn
            // over its neighbours' slots too.
            for (size_t i = 0; i < n; ++i) restingSlot(s, e, {xs[i], -360}, {240, 240});
            auto* fader = e->addComponent<ItemsFader>();
            for (size_t i = 0; i < n; ++i) {
                // Adding n before subtracting keeps the unsigned value from wrapping. With n = 3
                // and fitAt = 1, the positions show pictures 2, 0 and 1.
                size_t pic = (i + n - fitAt) % n; // position fitAt shows items[0]
                bool fits = pic == 0;
                ItemDragger* d =
                    buildItem(s, e, fits ? "Fits" : "Decoy" + std::to_string(pic), round.items[pic], {xs[i], -360},
                              {180, 180}, fits ? "matchedItem" : "unmatchedItem", p.handler, p.cross);
                if (fits) {
                    // The two hint lists run in parallel: an item and its target share an index.
                    // Add to both or to neither, or every later pair shifts.
                    p.hint->objects1.emplace_back(&d->gameObject());
                    p.hint->objects2.emplace_back(target);
                } else {
                    // Only decoys go to the fader; the fitting item must not be among the pictures
                    // it handles.
                    fader->items.emplace_back(d->gameObject().getComponent<Image>());
                }
            }
            entries.emplace_back(e);
        }
        // The mark was created before the rounds, since the draggers needed it. Moving it to the
        // end draws it over them.
        p.cross->setAsLastSibling();
        // The handler receives the rounds in the order they were built, which is also the order of
        // the hint pairs.
        p.handler->items = std::move(entries);
        picker->boards.emplace_back(p.board);
    }
    return root;
}

// ---- sort by theme ----
GameObject* buildDropByTheme(Scene& s, GameObject* area, const content::SideGameContent& c) {
    GameObject* root = sideRoot(s, area, "DropByTheme", "Drag each picture to its group", pal::green);
    auto* picker = root->addComponent<BoardPicker>();
    const Color basketColours[] = {Color::rgb255(255, 236, 214), Color::rgb255(218, 240, 255),
                                   Color::rgb255(226, 248, 222)};
    for (size_t b = 0; b < c.theme.size(); ++b) {
        const auto& board = c.theme[b];
        DropBoardParts p = dropBoard(s, root, "Board" + std::to_string(b));
        const size_t nt = board.themes.size();
        const float basketW = nt == 2 ? 430 : 300;
        const Vec2 basketSize{basketW, 560};
        // The gap is the basket width plus 30: two themes stand at -230 and 230, three at -330, 0
        // and 330.
        std::vector<float> xs = spread(nt, basketW + 30);
        GameObject* baskets = ui::node(s, p.area, "Baskets", {0, 0}, p.area->size);
        // Keeps each slot by theme and position, so the items built further down can be paired
        // with the slot of the same picture.
        std::vector<std::vector<GameObject*>> slots(nt);
        for (size_t t = 0; t < nt; ++t) {
            const auto& th = board.themes[t];
            const Vec2 at{xs[t], 170};
            GameObject* basket = ui::card(s, baskets, th.name, at, basketSize, basketColours[t % 3], 10);
            basket->getComponent<Image>()->raycastTarget = false;
            ui::picture(s, basket, "Icon", th.icon, {-basketW / 2 + 58, 215}, {84, 84});
            ui::label(s, basket, "Name", th.name, {47.5f, 215}, {basketW - 115, 80}, 44, pal::ink,
                      engine::TextAlign::Left);
            // The limit leaves at least 22 units between the two columns. A 430-wide basket gets
            // spots of 150, a 300-wide one gets 300 / 2 - 22 = 128.
            const float spot = std::min(150.0f, basketW / 2 - 22);
            // Slots in a grid of two columns; each shows the picture that will fill it. Only
            // slots live under Slots, so a slot's next sibling is the next slot to fill.
            const Vec2 holderAt{0, -50};
            std::vector<Vec2> spots;
            for (size_t j = 0; j < th.items.size(); ++j) {
                // A lone item is centred. Otherwise even positions go left and odd ones right, a
                // quarter of the basket's width from the middle.
                const float sx = th.items.size() == 1 ? 0 : (j % 2 == 0 ? -1.0f : 1.0f) * basketW / 4;
                // The integer division j / 2 gives the row. In a 300-wide basket item 3 lands at x
                // = 75 and y = 90 - 1 * (128 + 40) = -78.
                spots.push_back({sx, 90 - static_cast<float>(j / 2) * (spot + 40)});
                // The backing spots hang from the basket itself, so the holder's offset is added
                // by hand; the slots are children of the holder and use the bare position.
                ui::picture(s, basket, "Spot" + std::to_string(j), "#round:30", holderAt + spots.back(), {spot, spot},
                            kDropZone);
            }
            GameObject* holder = ui::node(s, basket, "Slots", holderAt, {basketW, 400});
            for (size_t j = 0; j < th.items.size(); ++j) {
                GameObject* slot =
                    ui::picture(s, holder, "Slot" + std::to_string(j), th.items[j], spots[j], {spot - 12, spot - 12});
                // The item built further down forms the same string from the theme's name. Both
                // places must change together, and two themes on one board need different names.
                slot->tag = th.name + "Theme";
                slot->getComponent<Image>()->setEnabled(false);
                addTargetPop(slot);
                // The open slot catches a drop anywhere on its basket.
                auto* box = slot->addComponent<BoxCollider2D>();
                box->size = basketSize;
                // Undoes the slot's own position so that the box is centred on the basket. In a
                // 300-wide basket, slot 0 sits at (-75, 40), which gives an offset of (75, -40).
                box->offset = Vec2{0, 0} - holderAt - spots[j];
                // Every slot's box covers the whole basket, so just the first is enabled;
                // otherwise the boxes of one basket would overlap completely.
                box->setEnabled(j == 0);
                slots[t].push_back(slot);
            }
        }
        p.cross = buildCross(s, p.area, c.cross);
        // Items come one at a time, taking turns between the themes.
        std::vector<Ref<GameObject>> entries;
        // The longest theme sets the number of turns, so no item is left out when the themes
        // differ in size.
        size_t longest = 0;
        for (auto& th : board.themes) longest = std::max(longest, th.items.size());
        for (size_t j = 0; j < longest; ++j)
            for (size_t t = 0; t < nt; ++t) {
                // A theme that has run out is passed over: with three items in the first theme and
                // one in the second, the order is first, second, first, first.
                if (j >= board.themes[t].items.size()) continue;
                // The list's size serves as the running number, and its being empty marks the
                // first entry, so the entry may be added only at the end of the loop body.
                GameObject* e = entry(s, p.area, "Item" + std::to_string(entries.size()), entries.empty());
                restingSlot(s, e, {0, -400}, {260, 260});
                ItemDragger* d = buildItem(s, e, "Item", board.themes[t].items[j], {0, -400}, {230, 230},
                                           board.themes[t].name + "Theme", p.handler, p.cross);
                d->isDropByTheme = true;
                p.hint->objects1.emplace_back(&d->gameObject());
                // Items of a theme come in the same order as its slots, so the slot that is next
                // to fill shows the picture of the item being dragged.
                p.hint->objects2.emplace_back(slots[t][j]);
                entries.emplace_back(e);
            }
        p.cross->setAsLastSibling();
        p.handler->items = std::move(entries);
        picker->boards.emplace_back(p.board);
    }
    return root;
}

// ---- put the missing piece in its place ----
void buildPieceBoards(Scene& s, GameObject* root, BoardPicker* picker, const std::vector<content::PieceBoard>& boards,
                      bool place, const content::SideGameContent& c) {
    // Given to the target and the fitting piece alike; the decoys are tagged "OtherPiece".
    const std::string tag = "PieceTheme";
    for (size_t b = 0; b < boards.size(); ++b) {
        DropBoardParts p = dropBoard(s, root, std::string(place ? "Place" : "Split") + std::to_string(b));
        subtitle(s, p.board, place ? "Which piece finishes the picture?" : "Which half finishes the picture?");
        p.cross = buildCross(s, p.area, c.cross);
        std::vector<Ref<GameObject>> entries;
        for (size_t r = 0; r < boards[b].rounds.size(); ++r) {
            const auto& round = boards[b].rounds[r];
            GameObject* e = entry(s, p.area, "Round" + std::to_string(r), r == 0);
            const Vec2 centre{0, 190};
            const float full = 460, half = full / 2;
            ui::picture(s, e, "Frame", "#round:8", centre, {full + 40, full + 40}, pal::white);
            Vec2 gapPos, gapSize, pieceSize;
            std::string offered;
            // Chooses which part is missing: the right half for a split board, the top right
            // quarter for a place board. The remaining parts are laid out around the centre to
            // form a 460-unit square.
            if (!place) {
                ui::picture(s, e, "Left", content::piecePicture(round.picture, "left"), {centre.x - half / 2, centre.y},
                            {half, full});
                gapPos = {centre.x + half / 2, centre.y};
                gapSize = {half, full};
                // The offered half is smaller than its 230 by 460 gap but keeps the same 1 to 2
                // proportions, so it is not distorted.
                pieceSize = {130, 260};
                offered = "right";
            } else {
                ui::picture(s, e, "TopLeft", content::piecePicture(round.picture, "tl"),
                            {centre.x - half / 2, centre.y + half / 2}, {half, half});
                ui::picture(s, e, "BottomLeft", content::piecePicture(round.picture, "bl"),
                            {centre.x - half / 2, centre.y - half / 2}, {half, half});
                ui::picture(s, e, "BottomRight", content::piecePicture(round.picture, "br"),
                            {centre.x + half / 2, centre.y - half / 2}, {half, half});
                gapPos = {centre.x + half / 2, centre.y + half / 2};
                gapSize = {half, half};
                pieceSize = {210, 210};
                offered = "tr";
            }
            GameObject* gap = ui::picture(s, e, "Gap", "#round:12", gapPos, gapSize - Vec2{8, 8}, kPieceGap);
            // The target is the whole picture; it catches drops over the gap only.
            GameObject* target = ui::picture(s, e, "Target", round.picture, centre, {full, full});
            target->tag = tag;
            target->getComponent<Image>()->setEnabled(false);
            auto* box = target->addComponent<BoxCollider2D>();
            box->size = gapSize;
            // The box is placed relative to the target's centre: (115, 0) for the right half,
            // (115, 115) for the top right quarter.
            box->offset = gapPos - centre;
            addTargetPop(target);

            // The round's own picture comes first and the decoys after it, so index 0 is the
            // fitting piece and the list is never empty, even without decoys.
            std::vector<std::string> pieces{round.picture};
            pieces.insert(pieces.end(), round.decoys.begin(), round.decoys.end());
            const size_t n = pieces.size();
            // Varies the fitting position by round and by board: with three pieces, the first
            // round of boards 0, 1 and 2 has it at 1, 0 and 2.
            const size_t fitAt = (r + 2 * b + 1) % n;
            std::vector<float> xs = spread(n, 300);
            for (size_t i = 0; i < n; ++i) restingSlot(s, e, {xs[i], -390}, pieceSize + Vec2{30, 30});
            for (size_t i = 0; i < n; ++i) {
                // Position fitAt gets index 0, the fitting piece; the others follow in a circle.
                size_t pic = (i + n - fitAt) % n;
                bool fits = pic == 0;
                ItemDragger* d = buildItem(s, e, fits ? "Fits" : "Decoy" + std::to_string(pic),
                                           content::piecePicture(pieces[pic], offered), {xs[i], -390}, pieceSize,
                                           fits ? tag : "OtherPiece", p.handler, p.cross);
                // Set for both kinds of board. A place board differs by having isPlaceEmoji set as
                // well, so testing isSplitEmoji alone does not tell them apart.
                d->isSplitEmoji = true;
                d->isPlaceEmoji = place;
                // Decoys get the round's whole picture too, not the picture they were cut from.
                d->SplitEmojiFull = round.picture;
                // Only the fitting piece knows the gap; on decoys placeholder is not set here.
                if (fits) d->placeholder = gap;
                if (fits) {
                    p.hint->objects1.emplace_back(&d->gameObject());
                    p.hint->objects2.emplace_back(target);
                }
            }
            entries.emplace_back(e);
        }
        p.cross->setAsLastSibling();
        p.handler->items = std::move(entries);
        picker->boards.emplace_back(p.board);
    }
}

GameObject* buildPlaceEmoji(Scene& s, GameObject* area, const content::SideGameContent& c) {
    GameObject* root = sideRoot(s, area, "PlaceEmoji", "Drag the missing piece into place", pal::blue);
    auto* picker = root->addComponent<BoardPicker>();
    // Both kinds share one picker, split boards first, so the place boards' indices start at the
    // number of split boards.
    buildPieceBoards(s, root, picker, c.split, false, c);
    buildPieceBoards(s, root, picker, c.place, true, c);
    return root;
}

// ---- colour ----
GameObject* buildColorGame(Scene& s, GameObject* area, const content::SideGameContent& c) {
    GameObject* root = sideRoot(s, area, "ColorGame", "Tap to colour the picture", pal::pink);
    auto* gen = root->addComponent<RandomGenerator>();
    gen->isColorGame = true;
    const float side = 760;
    for (size_t i = 0; i < c.colour.size(); ++i) {
        const auto& pic = c.colour[i];
        GameObject* holder = ui::node(s, root, "Picture" + std::to_string(i), {0, 60}, {side, side});
        auto* handler = holder->addComponent<colorChangerHandler>();
        for (size_t r = 0; r < pic.regions.size(); ++r) {
            // Every region picture has the full size and the same position, so the regions lie
            // exactly on top of each other and together make up the drawing.
            GameObject* region = ui::picture(s, holder, "Region" + std::to_string(r), pic.regionPicture(r), {0, 0},
                                             {side, side}, pal::white, true);
            content::ColourRegion shape = pic.regions[r];
            // Limits a region's touches to its own shape. Without this the topmost region would
            // cover the ones below it. The lambda holds a copy of the shape, so it does not depend
            // on the content staying alive.
            region->getComponent<Image>()->hitShape = [shape](Vec2 uv) { return shape.hit(uv); };
            region->addComponent<ColorFiller>()->color = shape.color;
            handler->colorObjects.emplace_back(region); // exactly the regions built, so the count always matches
        }
        // A small finished picture to colour by.
        // Below the drawing's corner, never over it.
        GameObject* hint = ui::card(s, holder, "Example", {side / 2 - 50, -side / 2 - 95}, {150, 150}, pal::white, 20);
        hint->getComponent<Image>()->raycastTarget = false;
        ui::picture(s, hint, "Picture", pic.picture, {0, 6}, {116, 116});
        holder->setActive(false);
        // The pictures are inactive when they are registered, so none shows until one is
        // activated.
        gen->objects1.emplace_back(holder);
    }
    return root;
}

// ---- memory ----
GameObject* buildMemoryGame(Scene& s, GameObject* area, const content::SideGameContent& c) {
    GameObject* root = sideRoot(s, area, "MemoryGame", "Find the pairs", pal::purple);
    root->tag = "Manager";
    auto* mgr = root->addComponent<memoryGameManager>();
    mgr->cardBack = content::kCardBackPicture;
    auto* faces = root->addComponent<CardFacePicker>();
    faces->pool = c.memoryFaces;
    // The number of faces is fixed here, while the number of cards comes from the content;
    // consider both when changing either.
    faces->count = 4;
    faces->manager = mgr;
    GameObject* pill = ui::picture(s, root, "Timer", "#round:50", {0, 500}, {360, 80}, pal::purpleDark);
    GameObject* counter = ui::label(s, pill, "Counter", "Seconds:00", {0, 2}, {340, 70}, 40, pal::white);
    counter->addComponent<timeScript>();
    const float cardSide = 270, gap = 36;
    for (int i = 0; i < c.memoryCards; ++i) {
        const int row = i / 3, col = i % 3;
        // The last row may be short: with eight cards, row 2 holds 8 - 6 = 2.
        const int inRow = std::min(3, c.memoryCards - row * 3);
        // Centres each row by its own number of cards. The step is 270 + 36 = 306, so a full row
        // stands at -306, 0 and 306, and a row of two at -153 and 153.
        const float x = (static_cast<float>(col) - (static_cast<float>(inRow) - 1) / 2) * (cardSide + gap);
        const float y = 230 - static_cast<float>(row) * (cardSide + gap);
        GameObject* slot = ui::card(s, root, "Slot" + std::to_string(i), {x, y}, {cardSide, cardSide}, pal::white, 14);
        // The slot is only a frame; the card inside it is what takes the tap.
        slot->getComponent<Image>()->raycastTarget = false;
        GameObject* card = ui::picture(s, slot, "Card", content::kCardBackPicture, {0, 4},
                                       {cardSide - 34, cardSide - 34}, pal::white, true);
        auto* script = card->addComponent<cardScript>();
        // The listener keeps a Ref and tests it before use, so a click does nothing once the
        // script is gone.
        Ref<cardScript> ref(script);
        card->addComponent<engine::Button>()->addListener([ref] {
            if (ref) ref->flipcard();
        });
        mgr->cards.emplace_back(card);
    }
    return root;
}

} // namespace

SideGameRoots buildSideGames(Scene& s, GameObject* boardArea, const content::SideGameContent& c,
                             ConnectionBoardBuilder buildConnectionBoard) {
    SideGameRoots r;
    // These five roots are built even when their content lists are empty; such a root has its
    // title but no boards, pictures or cards to play.
    r.colorGame = buildColorGame(s, boardArea, c);
    r.dropTheEmoji = buildDropTheEmoji(s, boardArea, c);
    r.dropByTheme = buildDropByTheme(s, boardArea, c);
    r.placeEmoji = buildPlaceEmoji(s, boardArea, c);
    r.memoryGame = buildMemoryGame(s, boardArea, c);
    GameObject* conn = sideRoot(s, boardArea, "EmojiConnection", "Link the pictures that go together", pal::orange);
    // The connection board draws its own panel; ours would only sit behind it.
    if (GameObject* panel = conn->findChild("Panel")) engine::destroy(panel);
    // The builder is tested first because it may be empty. If there is none, or it reports
    // failure, the root made for it is destroyed and the result's field keeps its default.
    if (buildConnectionBoard && buildConnectionBoard(s, conn))
        r.EmojiConnection = conn;
    else
        engine::destroy(conn);
    return r;
}

// Copies only the roots that are set, so a game that was not built leaves the Manager's field as
// it was.
void assignSideGames(Manager& m, const SideGameRoots& r) {
    if (r.colorGame) m.colorGame = r.colorGame;
    if (r.dropTheEmoji) m.dropTheEmoji = r.dropTheEmoji;
    if (r.dropByTheme) m.dropByTheme = r.dropByTheme;
    if (r.EmojiConnection) m.EmojiConnection = r.EmojiConnection;
    if (r.placeEmoji) m.placeEmoji = r.placeEmoji;
    if (r.memoryGame) m.memoryGame = r.memoryGame;
}

} // namespace scenes
