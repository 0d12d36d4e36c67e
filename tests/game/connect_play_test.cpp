// Playing a small connect board: drag lines, releases, taps, match reports,
// the auto-fill, the hint hand and the power-up counters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "connect/ClickMatcher.h"
#include "connect/HintsAndAutoFillManager.h"
#include "connect/ItemHandler.h"
#include "connect/clickChecker.h"
#include "connect/hintAndAutoConnect.h"
#include "level/Manager.h"
#include "menu/SoundManager.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using testing_support::Harness;

namespace {

const char* kRows[] = {"A", "B", "C", "D"};

struct BoardSetup {
    int columns = 2;
    int rows = 4;             // rows switched on, from the first
    int width = 1080;         // screen size decides the canvas scale factor
    int height = 1920;
    bool freeHintShown = true; // the once-per-installation hint already seen
};

class ConnectPlayTest : public ::testing::Test {
protected:
    std::unique_ptr<Harness> harness;
    BoardSetup setup;

    void SetUp() override { GameConstants::resetForNewRun(); }
    void TearDown() override {
        harness.reset();
        GameConstants::resetForNewRun();
    }

    Harness& h() { return *harness; }

    // Loads the board scene and switches the content set on once the level
    // controller has started, as the board root does in the game.
    void start(BoardSetup s = {}) {
        setup = s;
        harness = std::make_unique<Harness>(1, s.width, s.height);
        if (s.freeHintShown) h().store().setInt("firstTimeHint", 1);
        h().engine().addScene("Board", [this](engine::Scene& sc) { build(sc); });
        loadBoard();
    }
    void loadBoard() {
        h().load("Board");
        h().step(); // the level controller starts
        Manager& m = *Manager::instance;
        m.noOfElements = setup.columns == 3 ? 3 : 4;
        m.is3by3by3 = setup.columns == 3;
        m.is3by3 = setup.columns == 2;
        set()->setActive(true);
        h().step();
    }

    void build(engine::Scene& s) {
        GameObject* canvas = s.createObject("Canvas");
        auto* cv = canvas->addComponent<engine::Canvas>();

        GameObject* hand = s.createObject("Hand", canvas);
        hand->addComponent<engine::Image>()->raycastTarget = false;
        hand->setActive(false);
        GameObject* powerUp = s.createObject("PowerUpPanel", canvas);
        GameObject* noCoins = s.createObject("NoCoinsPanel", canvas);
        noCoins->setActive(false);

        auto* m = s.createObject("Manager", canvas)->addComponent<Manager>();
        m->Hand = hand;
        m->powerUpPanel = powerUp;
        m->notEnoughCoinsPanel = noCoins;

        GameObject* audio = s.createObject("Audio", canvas);
        auto* sm = audio->addComponent<SoundManager>();
        sm->itemClickSound = "sfx/item_click";
        sm->BtnClickSound = "sfx/button_click";
        sm->positiveVoiceOvers = {"voice/positive_0"};
        sm->negativeVoiceOvers = {"voice/negative_0"};
        sm->clickAudioChannel = s.createObject("Click", audio)->addComponent<engine::AudioChannel>();
        sm->VoiceOverAudioChannel = s.createObject("Voice", audio)->addComponent<engine::AudioChannel>();

        GameObject* counts = s.createObject("Counts", canvas);
        auto* hm = counts->addComponent<HintsAndAutoFillManager>();
        hm->hintsAvailable = s.createObject("Hints", counts)->addComponent<engine::Text>();
        hm->autoFillAvailable = s.createObject("AutoFill", counts)->addComponent<engine::Text>();

        GameObject* line = s.createObject("Line", canvas);
        line->size = {1, 12};
        line->pivot = {0, 0.5f};
        line->addComponent<engine::Image>()->raycastTarget = false;
        line->setActive(false);

        GameObject* set = s.createObject("Set", canvas);
        set->size = {1000, 1000};
        auto* matcher = set->addComponent<ClickMatcher>();
        auto* hint = set->addComponent<hintAndAutoConnect>();
        const bool three = setup.columns == 3;
        const std::vector<std::string> names = three ? std::vector<std::string>{"Left", "Middle", "Right"}
                                                     : std::vector<std::string>{"Left", "Right"};
        std::vector<std::vector<engine::Ref<GameObject>>> cols(names.size());
        for (size_t c = 0; c < names.size(); ++c) {
            GameObject* col = s.createObject(names[c], set);
            col->localPosition = {(static_cast<float>(c) - (static_cast<float>(names.size()) - 1) * 0.5f) * 400, 0, 0};
            col->size = {200, 800};
            col->addComponent<engine::LayoutGroup>()->spacing = 40;
            auto* checker = col->addComponent<clickChecker>();
            for (int r = 0; r < 4; ++r) {
                GameObject* item = s.createObject(kRows[r], col);
                item->size = {160, 160};
                auto* frame = item->addComponent<engine::Image>();
                frame->raycastTarget = false;
                frame->setEnabled(false);
                item->addComponent<engine::Animation>()->setEnabled(false);
                auto* ih = item->addComponent<ItemHandler>();
                ih->canvas = cv;
                ih->lineTemplate = line;
                ih->clickChecker = checker;
                ih->clickMatcher = matcher;
                ih->isLeft = three && c == 0;
                ih->isMiddle = three && c == 1;
                ih->isRight = three && c == 2;
                GameObject* pic = s.createObject("Picture", item);
                pic->size = {140, 140};
                pic->addComponent<engine::Image>();
                item->setActive(r < setup.rows);
                cols[c].emplace_back(item);
            }
        }
        matcher->item1 = set->findChild(names.front())->getComponent<clickChecker>();
        matcher->item2 = set->findChild(names.back())->getComponent<clickChecker>();
        hint->objects1 = cols[0];
        hint->objects2 = cols[1];
        if (three) hint->objects3 = cols[2];
        set->setActive(false);
    }

    GameObject* set() { return h().find("Canvas/Set"); }
    GameObject* item(const std::string& col, const std::string& row) { return h().find("Canvas/Set/" + col + "/" + row); }
    static ItemHandler& of(GameObject* item) { return *item->getComponent<ItemHandler>(); }
    static bool lit(GameObject* item) { return of(item).highlight()->enabled(); }
    hintAndAutoConnect& hint() { return *set()->getComponent<hintAndAutoConnect>(); }
    std::vector<lineDetails>& records() { return Manager::instance->lines; }
    GameObject* hand() { return h().find("Canvas/Hand"); }
    int voices(const std::string& kind) { return h().countPlayed("voice/" + kind); }
    // Lines are the only clones under the content set besides its columns.
    int lineCount() { return set()->childCount() - setup.columns; }

    void drag(GameObject* from, GameObject* to) { h().drag(from, to); }
    static constexpr Vec2 kEmpty{1060, 40}; // no picture there

    // Press on an item, wander, come back and release on it: a drag, never a click.
    void dragBackOnto(GameObject* from, GameObject* onto) {
        Vec2 p = Harness::screenPoint(from);
        h().pointerMove(p);
        h().pointerDown(p);
        h().pointerMove(kEmpty);
        h().pointerMove(Harness::screenPoint(onto));
        h().pointerUp(Harness::screenPoint(onto));
    }
};

bool linked(GameObject* a, GameObject* b) {
    auto& ha = *a->getComponent<ItemHandler>();
    auto& hb = *b->getComponent<ItemHandler>();
    return (ha.matchedItem == b || ha.matchedItemRight == b) && (hb.matchedItem == a || hb.matchedItemRight == a);
}

// ---------------------------------------------------------------- drag lines

struct DragCase {
    const char* name;
    const char* fromCol;
    const char* fromRow;
    const char* toCol;
    const char* toRow;
    bool matched;
};

class DragConnects : public ConnectPlayTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragConnects, FromTheLeftItemWithALineBeneathTheColumns) {
    const DragCase c = GetParam();
    start();
    GameObject* from = item(c.fromCol, c.fromRow);
    GameObject* to = item(c.toCol, c.toRow);
    drag(from, to);
    GameObject* left = item("Left", std::string(c.fromCol) == "Left" ? c.fromRow : c.toRow);
    GameObject* right = item("Right", std::string(c.fromCol) == "Right" ? c.fromRow : c.toRow);

    ASSERT_TRUE(linked(left, right));
    GameObject* line = of(left).matchedLine.get();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(of(right).matchedLine.get(), line);
    EXPECT_TRUE(line->activeSelf());
    EXPECT_EQ(line->siblingIndex(), 0) << "drawn beneath the columns";
    EXPECT_EQ(lineCount(), 1) << "the dragged line is replaced, not kept";
    EXPECT_NEAR(Vec3::distance(line->position(), left->position()), 0, 0.01) << "starts at the left item";
    EXPECT_NEAR(line->localScale.x, Vec3::distance(left->position(), right->position()), 0.01);
    EXPECT_TRUE(lit(left));
    EXPECT_TRUE(lit(right));

    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].item1, left);
    EXPECT_EQ(records()[0].item2, right);
    EXPECT_EQ(records()[0].line, line);
    EXPECT_EQ(records()[0].isMatched, c.matched);
    EXPECT_EQ(voices("positive"), c.matched ? 1 : 0);
    EXPECT_EQ(voices("negative"), c.matched ? 0 : 1);
    EXPECT_FALSE(ItemHandler::itemHover);
}

INSTANTIATE_TEST_SUITE_P(Pairs, DragConnects,
                         ::testing::Values(DragCase{"leftToPartner", "Left", "A", "Right", "A", true},
                                           DragCase{"rightToWrongLeft", "Right", "B", "Left", "A", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectPlayTest, DraggedLineLengthIsPointerDistanceInCanvasUnits) {
    start({.width = 2160, .height = 3840}); // canvas scale factor 2
    GameObject* a = item("Left", "A");
    Vec2 p = Harness::screenPoint(a);
    h().pointerMove(p);
    h().pointerDown(p);
    for (float dx : {100.f, 200.f, 300.f}) h().pointerMove({p.x + dx, p.y});
    GameObject* line = of(a).line.get();
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->localScale.x, 150, 0.01);
    EXPECT_NEAR(line->rotation(), 0, 0.01);
    EXPECT_TRUE(lit(a)) << "pressing lights the item";
}

struct CancelCase {
    const char* name;
    const char* releaseRow; // over a left item
};

class TwoColumnRelease : public ConnectPlayTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(TwoColumnRelease, OverItsOwnColumnRemovesTheConnectionAndCancels) {
    start();
    GameObject* a = item("Left", "A");
    drag(a, item("Right", "A"));
    ASSERT_EQ(lineCount(), 1);
    dragBackOnto(a, item("Left", GetParam().releaseRow));
    EXPECT_FALSE(of(a).matchedItem);
    EXPECT_FALSE(of(item("Right", "A")).matchedItem);
    EXPECT_FALSE(lit(a));
    EXPECT_FALSE(lit(item("Right", "A")));
    EXPECT_EQ(lineCount(), 0) << "both the connection's and the dragged line are gone";
}

INSTANTIATE_TEST_SUITE_P(Targets, TwoColumnRelease,
                         ::testing::Values(CancelCase{"itself", "A"}, CancelCase{"neighbour", "B"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectPlayTest, ReleaseOverEmptySpaceConnectsToTheLastItemPassedOver) {
    start();
    GameObject* a = item("Left", "A");
    Vec2 p = Harness::screenPoint(a);
    h().pointerMove(p);
    h().pointerDown(p);
    h().pointerMove(Harness::screenPoint(item("Right", "C")));
    h().pointerMove(kEmpty);
    h().pointerUp(kEmpty);
    EXPECT_TRUE(linked(a, item("Right", "C")));
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(ConnectPlayTest, PressesWithinAFifthOfASecondPlayTheClickOnce) {
    start();
    GameObject* a = item("Left", "A");
    h().tap(a);
    h().tap(a);
    EXPECT_EQ(h().countPlayed("sfx/item_click"), 1);
    h().advance(0.3);
    h().tap(a);
    EXPECT_EQ(h().countPlayed("sfx/item_click"), 2);
}

// ---------------------------------------------------------------- three columns

TEST_F(ConnectPlayTest, ThreeColumnRightToLeftRemovesOnlyTheRightItemsConnection) {
    start({.columns = 3});
    drag(item("Left", "A"), item("Middle", "A"));
    drag(item("Right", "B"), item("Middle", "B"));

    drag(item("Right", "B"), item("Left", "A"));
    EXPECT_FALSE(of(item("Right", "B")).matchedItem);
    EXPECT_FALSE(of(item("Middle", "B")).matchedItemRight);
    EXPECT_TRUE(linked(item("Left", "A"), item("Middle", "A")));
    EXPECT_EQ(lineCount(), 1);
}

TEST_F(ConnectPlayTest, ThreeColumnMiddleToLeftReplacesOnlyTheLeftLink) {
    start({.columns = 3});
    GameObject* m = item("Middle", "A");
    drag(item("Left", "A"), m);
    drag(item("Right", "A"), m);
    engine::Ref<GameObject> rightLine = of(m).matchedLineRight;
    engine::Ref<GameObject> oldLeftLine = of(m).matchedLine;
    ASSERT_EQ(records().size(), 1u);

    drag(m, item("Left", "B"));
    EXPECT_TRUE(linked(m, item("Left", "B")));
    EXPECT_FALSE(of(item("Left", "A")).matchedItem);
    EXPECT_FALSE(oldLeftLine);
    EXPECT_TRUE(linked(m, item("Right", "A")));
    EXPECT_TRUE(rightLine) << "the right line stays";
    ASSERT_EQ(records().size(), 1u) << "the triple's record is overwritten";
    EXPECT_EQ(records()[0].item2, item("Left", "B"));
    EXPECT_FALSE(records()[0].isMatched);
}

// ---------------------------------------------------------------- auto-fill

TEST_F(ConnectPlayTest, AutoFillSkipsALinkedRowAndFreesTheRightItemFromAWrongPartner) {
    start({.rows = 3});
    drag(item("Left", "A"), item("Right", "B"));
    ASSERT_EQ(records().size(), 1u);

    hint().onAutoConnect();
    EXPECT_TRUE(linked(item("Left", "B"), item("Right", "B")));
    EXPECT_FALSE(of(item("Left", "A")).matchedItem);
    EXPECT_FALSE(lit(item("Left", "A")));
    ASSERT_EQ(records().size(), 1u) << "the wrong pair's record is overwritten";
    EXPECT_EQ(records()[0].item1, item("Left", "B"));
    EXPECT_TRUE(records()[0].isMatched);
    EXPECT_EQ(lineCount(), 1);

    // Rows A and C are still free, row D is not in use.
    hint().onAutoConnect();
    hint().onAutoConnect();
    EXPECT_TRUE(linked(item("Left", "A"), item("Right", "A")));
    EXPECT_TRUE(linked(item("Left", "C"), item("Right", "C")));
    EXPECT_FALSE(of(item("Left", "D")).matchedItem);
    hint().onAutoConnect(); // nothing left to fill
    EXPECT_EQ(lineCount(), 3);
}

// ---------------------------------------------------------------- hints

TEST_F(ConnectPlayTest, HintStopsWithTheNextReportAndSkipsALinkedBoard) {
    start({.rows = 2});
    hint().onHintClicked();
    h().advance(0.1);
    drag(item("Left", "A"), item("Right", "B"));
    EXPECT_FALSE(Manager::instance->hintShowing);
    EXPECT_FALSE(hand()->activeSelf());

    drag(item("Left", "B"), item("Right", "A"));
    hint().onHintClicked(); // every left item is linked, both wrongly
    EXPECT_FALSE(Manager::instance->hintShowing);
    EXPECT_FALSE(hand()->activeSelf());
}

TEST_F(ConnectPlayTest, HintHandStartingAtItsTargetStillWaitsAFramePerPass) {
    start();
    // Row A's partner entry put right where the hand starts.
    GameObject* near = set()->scene()->createObject("Near", set());
    near->setPosition(item("Left", "A")->position() + Vec3{50, 50, 0});
    hint().objects2[0] = near;
    hint().onHintClicked();
    h().advance(0.1); // returns: the hand loop does not spin inside one frame
    EXPECT_TRUE(hand()->activeSelf());
    EXPECT_EQ(hand()->position(), hint().startHandPosition);
}

// ---------------------------------------------------------------- power-up counters

TEST_F(ConnectPlayTest, CountLabelsShowHalfASecondAfterStartAndFollowChanges) {
    harness = std::make_unique<Harness>();
    h().store().setInt("Hints", 3);
    h().store().setInt("autoFill", 5);
    h().store().setInt("firstTimeHint", 1);
    h().engine().addScene("Board", [this](engine::Scene& sc) { build(sc); });
    h().load("Board");
    auto* hints = h().find("Canvas/Counts/Hints")->getComponent<engine::Text>();
    auto* fills = h().find("Canvas/Counts/AutoFill")->getComponent<engine::Text>();
    h().advance(0.4);
    EXPECT_EQ(hints->text, "");
    h().advance(0.15);
    EXPECT_EQ(hints->text, "3");
    EXPECT_EQ(fills->text, "5");
    GameConstants::UpdateHint(-1);
    GameConstants::UpdateAutoFill(2);
    EXPECT_EQ(hints->text, "2");
    EXPECT_EQ(fills->text, "7");
}

} // namespace
