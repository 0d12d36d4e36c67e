#include "scenes/ConnectBoard.h"

#include "connect/ClickMatcher.h"
#include "connect/ItemHandler.h"
#include "connect/ItemLook.h"
#include "connect/RandomGenerator.h"
#include "connect/clickChecker.h"
#include "connect/hintAndAutoConnect.h"
#include "connect/shuffle.h"
#include "ui/UiKit.h"

namespace scenes {

using engine::GameObject;
using engine::Ref;
using engine::Scene;
using engine::Vec2;

namespace {

engine::TweenClip selectionClip() {
    // A quick squash-and-pop while an item is chosen.
    engine::TweenClip c;
    engine::TweenTrack t;
    t.property = engine::TweenTrack::Property::Scale;
    t.path = "Card";
    t.ease = engine::Ease::OutQuad;
    t.keys = {{0, {1, 1, 1}}, {0.12f, {1.12f, 1.12f, 1}}, {0.3f, {0.96f, 0.96f, 1}}, {0.45f, {1, 1, 1}}};
    c.tracks.push_back(t);
    return c;
}

GameObject* buildItem(Scene& s, GameObject* column, const std::string& name, const std::string& picture, float size) {
    float frame = size + 36;
    GameObject* item = ui::node(s, column, name, {0, 0}, {frame, frame});
    // The item's own image is its highlight frame, off at rest.
    auto* glow = item->addComponent<engine::Image>();
    glow->picture = "#round:24";
    glow->color = ui::palette::gold;
    glow->raycastTarget = false;
    glow->setEnabled(false);
    auto* anim = item->addComponent<engine::Animation>();
    anim->clip = selectionClip();
    anim->setEnabled(false);
    GameObject* card = ui::picture(s, item, "Card", "#round:18", {0, 0}, {size, size}, ui::palette::cardEdge, true);
    ui::picture(s, card, "Face", "#round:18", {0, 5}, {size, size - 6}, ui::palette::card);
    ui::picture(s, card, "Picture", picture, {0, 6}, {size * 0.72f, size * 0.72f});
    GameObject* ring =
        ui::picture(s, item, "Waiting", "#frame:26:7", {0, 0}, {frame + 22, frame + 22}, ui::palette::orange);
    auto* waiting = ring->addComponent<engine::Animation>();
    waiting->clip = ui::pulse(0.05f, 0.7f, true);
    waiting->posesPerSecond = engine::kDecorationPosesPerSecond;
    ring->setActive(false);
    GameObject* badge =
        ui::picture(s, item, "Linked", "ui/link_badge", {frame * 0.4f, frame * 0.4f}, {size * 0.34f, size * 0.34f});
    badge->setActive(false);
    item->addComponent<ItemLook>();
    item->setActive(false); // the shuffle switches on the rows in use
    return item;
}

} // namespace

GameObject* buildLineTemplate(Scene& s, GameObject* parent) {
    GameObject* line = s.createObject("Line", parent);
    line->size = {1, 24};
    line->pivot = {0, 0.5f};
    auto* img = line->addComponent<engine::Image>();
    img->picture = kLinePicture;
    img->raycastTarget = false;
    line->setActive(false);
    return line;
}

GameObject* buildContentSet(Scene& s, GameObject* parent, const content::ConnectBoard& board, const std::string& name,
                            const ConnectLayout& layout, const ConnectContext& ctx) {
    GameObject* set = ui::node(s, parent, name, {0, 0}, {1000, 1200});
    size_t columns = board.rows.empty() ? 0 : board.rows.front().pictures.size();
    static const char* kNames2[] = {"Left", "Right"};
    static const char* kNames3[] = {"Left", "Middle", "Right"};
    auto* matcher = set->addComponent<ClickMatcher>();
    auto* hint = set->addComponent<hintAndAutoConnect>();

    std::vector<GameObject*> cols;
    std::vector<std::vector<Ref<GameObject>>> items(columns);
    for (size_t c = 0; c < columns; ++c) {
        float offset = (static_cast<float>(c) - (static_cast<float>(columns) - 1) * 0.5f) * layout.columnGap;
        const char* colName = columns == 3 ? kNames3[c] : kNames2[c];
        float span = 4 * (layout.itemSize + 36) + 3 * layout.spacing;
        GameObject* col = layout.rows ? ui::node(s, set, colName, {0, -offset}, {span, layout.itemSize + 36})
                                      : ui::node(s, set, colName, {offset, 0}, {layout.itemSize + 36, span});
        auto* lg = col->addComponent<engine::LayoutGroup>();
        lg->axis = layout.rows ? engine::LayoutGroup::Axis::Horizontal : engine::LayoutGroup::Axis::Vertical;
        lg->spacing = layout.spacing;
        auto* checker = col->addComponent<clickChecker>();
        col->addComponent<shuffle>();
        cols.push_back(col);
        for (const auto& row : board.rows) {
            GameObject* item = buildItem(s, col, row.name, row.pictures[c], layout.itemSize);
            auto* h = item->addComponent<ItemHandler>();
            h->canvas = ctx.canvas;
            h->lineTemplate = ctx.lineTemplate;
            h->clickChecker = checker;
            h->clickMatcher = matcher;
            if (columns == 3) {
                h->isLeft = c == 0;
                h->isMiddle = c == 1;
                h->isRight = c == 2;
            }
            items[c].emplace_back(item);
        }
    }
    matcher->item1 = cols.front()->getComponent<clickChecker>();
    matcher->item2 = cols.back()->getComponent<clickChecker>();
    // The first column's shuffle also switches on the rows in use.
    auto* first = cols.front()->getComponent<shuffle>();
    first->is3x3 = true;
    first->object1Childs = items[0];
    if (columns > 1) first->object2Childs = items[1];
    if (columns > 2) first->object3Childs = items[2];
    hint->objects1 = items[0];
    if (columns > 1) hint->objects2 = items[1];
    if (columns > 2) hint->objects3 = items[2];
    set->setActive(false);
    return set;
}

GameObject* buildBoardKind(Scene& s, GameObject* parent, const std::string& name,
                           const std::vector<content::ConnectBoard>& boards, bool threeColumns,
                           const ConnectLayout& layout, const ConnectContext& ctx, bool onDemand) {
    GameObject* root = ui::node(s, parent, name, {0, 0}, {1000, 1200});
    auto* gen = root->addComponent<RandomGenerator>();
    gen->threeByThree = threeColumns;
    if (!onDemand) {
        for (size_t i = 0; i < boards.size(); ++i)
            gen->objects1.emplace_back(buildContentSet(s, root, boards[i], "Set" + std::to_string(i), layout, ctx));
        root->setActive(false);
        return root;
    }
    // Only the drawn board is built, when it is drawn: a level costs the same
    // with forty authored boards or twenty thousand.
    gen->setCount = static_cast<int>(boards.size());
    Scene* scene = &s;
    const std::vector<content::ConnectBoard>* all = &boards;
    engine::Ref<GameObject> where(root);
    gen->makeSet = [scene, all, where, layout, ctx](int i) -> GameObject* {
        if (!where || i < 0 || static_cast<size_t>(i) >= all->size()) return nullptr;
        // Built under a switched-off holder, then moved in still switched off, so
        // that its behaviours wake when the set is switched on, as built sets do.
        GameObject* holder = scene->createObject("Building", where.get());
        holder->setActive(false);
        GameObject* set =
            buildContentSet(*scene, holder, (*all)[static_cast<size_t>(i)], "Set" + std::to_string(i), layout, ctx);
        set->setParent(where.get());
        engine::destroy(holder);
        return set;
    };
    root->setActive(false);
    return root;
}

GameObject* buildConnectionBoard(Scene& s, GameObject* root, const std::vector<content::ConnectBoard>& boards,
                                 const ConnectContext& ctx) {
    ConnectLayout rows;
    rows.rows = true;
    rows.columnGap = 560;
    rows.itemSize = 190;
    rows.spacing = 24;
    // A few boards, copied by the caller: built at once, as they need not outlive it.
    GameObject* board = buildBoardKind(s, root, "Board", boards, false, rows, ctx, false);
    board->setActive(true);
    return board;
}

} // namespace scenes
