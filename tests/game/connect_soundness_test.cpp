// Connect boards that stay sound whatever the player does: a board is won only
// when every row is linked and judged once, links always have two ends and a
// line, a release over nothing leaves nothing, power-ups are spent only when
// they act, and no board is dealt already solved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connect/ItemHandler.h"
#include "connect/clickChecker.h"
#include "connect/hintAndAutoConnect.h"
#include "engine/Services.h"
#include "level/Manager.h"
#include "state/GameConstants.h"
#include "tests/game/PuzzleFixture.h"

using engine::GameObject;
using engine::Vec2;
using testing_support::Harness;
using testing_support::PuzzleFixture;

namespace {

constexpr int kTwoRows = 1;
constexpr int kFourRows = 3;
constexpr int kThreeColumns = 4;

ItemHandler& of(GameObject* item) { return *item->getComponent<ItemHandler>(); }

// Every link names its partner both ways, on the right side, with one living
// line between them; every line on the board belongs to a link. Empty if sound.
std::string unsoundLink(GameObject* set) {
    if (!set) return "no board";
    std::vector<GameObject*> lines, owned;
    std::vector<ItemHandler*> all;
    for (auto& c : set->children()) {
        if (!c->getComponent<clickChecker>()) {
            lines.push_back(c.get());
            continue;
        }
        for (auto& it : c->children())
            if (auto* ih = it->getComponent<ItemHandler>()) all.push_back(ih);
    }
    for (ItemHandler* x : all) {
        const std::string name = x->gameObject().parent()->name + "/" + x->gameObject().name;
        auto check = [&](const engine::Ref<GameObject>& link, const engine::Ref<GameObject>& line,
                         bool rightSide) -> std::string {
            if (!link) return line ? name + " keeps a line without a partner" : "";
            ItemHandler* y = link->getComponent<ItemHandler>();
            if (!y) return name + " names a non-item";
            // Which side of the partner names x back.
            const bool backRight = y->isMiddle && x->isRight;
            const engine::Ref<GameObject>& back = backRight ? y->matchedItemRight : y->matchedItem;
            const engine::Ref<GameObject>& backLine = backRight ? y->matchedLineRight : y->matchedLine;
            if (back != &x->gameObject()) return name + " names " + link->name + ", which does not name it back";
            if (!line) return name + " is linked without a line";
            if (backLine != line) return name + " and " + link->name + " hold different lines";
            if (rightSide && !x->isMiddle) return name + " holds a right link but is no middle item";
            owned.push_back(line.get());
            return "";
        };
        if (auto e = check(x->matchedItem, x->matchedLine, false); !e.empty()) return e;
        if (auto e = check(x->matchedItemRight, x->matchedLineRight, true); !e.empty()) return e;
    }
    for (GameObject* l : lines)
        if (std::find(owned.begin(), owned.end(), l) == owned.end()) return "a line belongs to no link";
    return "";
}

class ConnectSoundnessTest : public PuzzleFixture {
protected:
    // Rows in authored order (the auto-fill's order): left, second and (three columns) right items.
    struct Row {
        GameObject *left, *second, *right;
    };
    std::vector<Row> rows() {
        std::vector<Row> out;
        auto& d = hint();
        for (size_t i = 0; i < d.objects1.size(); ++i)
            if (d.objects1[i]->activeSelf())
                out.push_back(
                    {d.objects1[i].get(), d.objects2[i].get(), d.objects3.empty() ? nullptr : d.objects3[i].get()});
        return out;
    }
    void tapItem(GameObject* it) { h.tap(face(it)); }
    void linkTriple(const Row& r) {
        connect(r.left, r.second);
        connect(r.right, r.second);
    }
    // A point of the board with no picture under it, between the first two columns.
    Vec2 emptyPoint() {
        Vec2 a = Harness::screenPoint(face(items("Left").front()));
        Vec2 b = Harness::screenPoint(face(items(manager().is3by3by3 ? "Middle" : "Right").front()));
        return {(a.x + b.x) / 2, a.y};
    }
    bool panel(const std::string& name) { return h.find("Canvas/" + name)->activeSelf(); }
};

// ---------------------------------------------------------------- judging

TEST_F(ConnectSoundnessTest, AThreeColumnBoardIsWonOnlyWhenEveryRowIsLinked) {
    play(kThreeColumns);
    auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    linkTriple(r[0]);
    linkTriple(r[1]);
    tapItem(r[0].second); // takes both links of the first triple back
    ASSERT_FALSE(of(r[0].second).matchedItem);
    tapItem(r[2].second); // the tap selection moves on to the row linked next
    linkTriple(r[2]);
    EXPECT_FALSE(manager().winStarted()) << "won with a row unlinked";
    EXPECT_EQ(manager().lines.size(), 2u);
    h.advance(2);
    EXPECT_FALSE(panel("WinPanel"));

    linkTriple(r[0]);
    EXPECT_TRUE(manager().winStarted());
    h.advance(1.5);
    EXPECT_TRUE(panel("WinPanel"));
}

struct RelinkCase {
    const char* name;
    int level;
    bool wrong; // relink the first row's second item to another row's, else to its own again
};

class RelinkAfterWin : public ConnectSoundnessTest, public ::testing::WithParamInterface<RelinkCase> {};

// In the second before the win panel opens the board still takes input.
TEST_P(RelinkAfterWin, NeitherFailsTheBoardNorCountsItAgain) {
    const RelinkCase c = GetParam();
    play(c.level);
    const bool three = c.level == kThreeColumns;
    const char* counter = three ? "Game3x3x3No" : "Game3x3No";
    auto r = rows();
    for (auto& row : r) three ? linkTriple(row) : connect(row.left, row.second);
    ASSERT_TRUE(manager().winStarted());
    ASSERT_EQ(stored(counter), 1);

    if (three)
        connect(r[0].second, c.wrong ? r[1].right : r[0].right); // the middle item to a right item
    else
        connect(r[0].left, c.wrong ? r[1].second : r[0].second);
    h.advance(2);
    const std::string level = " Level " + std::to_string(c.level);
    EXPECT_TRUE(panel("WinPanel"));
    EXPECT_FALSE(panel("FailedPanel"));
    EXPECT_FALSE(manager().failed());
    EXPECT_FALSE(hasEvent(level + " Failed"));
    EXPECT_TRUE(hasEvent(level + " Complete"));
    EXPECT_EQ(stored(counter), 1) << "one won board skips no authored board";
    EXPECT_EQ(h.countPlayed("voice/lose"), 0);
}

INSTANTIATE_TEST_SUITE_P(Relinks, RelinkAfterWin,
                         ::testing::Values(RelinkCase{"twoColumnsSamePartner", kTwoRows, false},
                                           RelinkCase{"threeColumnsSamePartner", kThreeColumns, false},
                                           RelinkCase{"threeColumnsWrongPartner", kThreeColumns, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectSoundnessTest, AnAutoFillCompletingAReportedTripleCountsTheBoardOnce) {
    h.store().setInt("autoFill", 1);
    play(kThreeColumns);
    auto r = rows();
    linkTriple(r[1]);
    linkTriple(r[2]);
    connect(r[0].right, r[0].second); // the first row waits for its left item only
    ASSERT_FALSE(manager().winStarted());
    h.click("Canvas/BottomBar/AutoFill");
    EXPECT_TRUE(manager().winStarted());
    EXPECT_EQ(stored("Game3x3x3No"), 1);
    EXPECT_EQ(GameConstants::Game3x3x3No, 1);
    h.advance(2);
    EXPECT_FALSE(panel("FailedPanel"));
}

// ---------------------------------------------------------------- links

TEST_F(ConnectSoundnessTest, ARefusedLeftToRightDragAfterATripleLeavesNoHalfLink) {
    play(kThreeColumns);
    auto r = rows();
    linkTriple(r[0]);
    connect(r[0].left, r[0].right); // refused: left to right
    EXPECT_EQ(unsoundLink(activeSet()), "");
    EXPECT_FALSE(of(r[0].second).matchedItemRight);
    EXPECT_FALSE(of(r[0].second).matchedItem);
}

TEST_F(ConnectSoundnessTest, DraggingFromATappedMiddleItemLinksItToWhereItWasDropped) {
    play(kThreeColumns);
    auto r = rows();
    tapItem(r[0].second);
    connect(r[0].second, r[0].left);
    EXPECT_EQ(unsoundLink(activeSet()), "");
    EXPECT_EQ(of(r[0].second).matchedItem, r[0].left);
    EXPECT_EQ(of(r[0].left).matchedItem, r[0].second);
    EXPECT_EQ(lineCount(), 1);
}

struct ShapeCase {
    const char* name;
    int level;
    uint32_t seed;
};

class AnySequence : public ConnectSoundnessTest, public ::testing::WithParamInterface<ShapeCase> {};

// Random drags, taps, releases over nothing and auto-fills: after each one the
// links are sound. Panels that the board's end opens are closed to play on.
TEST_P(AnySequence, LeavesNoOneSidedLinkAndNoStrayLine) {
    h.store().setInt("autoFill", 1000);
    play(GetParam().level);
    uint32_t state = GetParam().seed;
    auto next = [&](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    std::vector<GameObject*> all;
    for (const char* col : {"Left", "Middle", "Right"})
        for (GameObject* it : items(col)) all.push_back(it);
    for (int step = 0; step < 150; ++step) {
        GameObject* a = all[next(static_cast<uint32_t>(all.size()))];
        GameObject* b = all[next(static_cast<uint32_t>(all.size()))];
        std::string what;
        switch (next(5)) {
        case 0:
        case 1:
            what = "drag " + a->name + " to " + b->name;
            connect(a, b);
            break;
        case 2:
            what = "tap " + a->name;
            tapItem(a);
            break;
        case 3:
            what = "drag " + a->name + " to nothing";
            h.drag(Harness::screenPoint(face(a)), emptyPoint(), 2);
            break;
        default:
            what = "auto-fill";
            h.click("Canvas/BottomBar/AutoFill");
            break;
        }
        const std::string e = unsoundLink(activeSet());
        ASSERT_EQ(e, "") << "after step " << step << ": " << what;
        for (const char* p : {"WinPanel", "FailedPanel", "PowerUpPanel"})
            h.find("Canvas/" + std::string(p))->setActive(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, AnySequence,
                         ::testing::Values(ShapeCase{"threeColumnsA", kThreeColumns, 1},
                                           ShapeCase{"threeColumnsB", kThreeColumns, 7},
                                           ShapeCase{"threeColumnsC", kThreeColumns, 23},
                                           ShapeCase{"twoColumns", kFourRows, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- releases over nothing

struct EmptyReleaseCase {
    const char* name;
    int level;
    bool reenter; // the pointer leaves the tapped item and comes back before the press
};

class ReleaseOverNothing : public ConnectSoundnessTest, public ::testing::WithParamInterface<EmptyReleaseCase> {};

TEST_P(ReleaseOverNothing, AfterATapLeavesNoLine) {
    const EmptyReleaseCase c = GetParam();
    play(c.level);
    GameObject* a = items("Left").front();
    const Vec2 at = Harness::screenPoint(face(a));
    tapItem(a);
    if (c.reenter) {
        h.pointerMove(emptyPoint());
        h.pointerMove(at);
    }
    h.pointerDown(at);
    h.pointerMove(emptyPoint());
    h.pointerUp(emptyPoint());
    EXPECT_EQ(lineCount(), 0);
    EXPECT_FALSE(of(a).line);
    EXPECT_EQ(unsoundLink(activeSet()), "");
}

INSTANTIATE_TEST_SUITE_P(Boards, ReleaseOverNothing,
                         ::testing::Values(EmptyReleaseCase{"twoColumnsStill", kFourRows, false},
                                           EmptyReleaseCase{"twoColumnsReentered", kFourRows, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectSoundnessTest, TappingAnItemTwiceLeavesNoStubOfLine) {
    play(kFourRows);
    GameObject* a = items("Left").front();
    tapItem(a);
    tapItem(a);
    EXPECT_EQ(lineCount(), 0);
}

// ---------------------------------------------------------------- power-ups with nothing to do

TEST_F(ConnectSoundnessTest, PowerUpsOnALinkedBoardAreNotSpentNorOffered) {
    play(kTwoRows);
    for (auto& row : rows()) connect(row.left, row.second);
    ASSERT_TRUE(manager().winStarted());
    const int hints = GameConstants::hints, fills = GameConstants::autoFill;
    h.click("Canvas/BottomBar/Hint");
    h.click("Canvas/BottomBar/AutoFill");
    EXPECT_EQ(GameConstants::hints, hints);
    EXPECT_EQ(GameConstants::autoFill, fills);

    // With none left, fifty taps on AUTO open no purchase panel over the win panel.
    GameConstants::UpdateAutoFill(-GameConstants::autoFill);
    h.advance(1.5);
    for (int i = 0; i < 50; ++i) h.click("Canvas/BottomBar/AutoFill");
    EXPECT_FALSE(panel("PowerUpPanel"));
    EXPECT_FALSE(manager().autoFillClicked);
    EXPECT_EQ(stored("autoFill", -1), 0);
}

TEST_F(ConnectSoundnessTest, PowerUpsWithEveryLeftItemLinkedAreNotSpent) {
    play(kThreeColumns);
    auto r = rows();
    // Each left item to a middle item, no right item linked: no row for either power-up.
    for (auto& row : r) connect(row.left, row.second);
    ASSERT_FALSE(manager().winStarted());
    const int hints = GameConstants::hints, fills = GameConstants::autoFill;
    h.click("Canvas/BottomBar/Hint");
    h.click("Canvas/BottomBar/AutoFill");
    EXPECT_EQ(GameConstants::hints, hints);
    EXPECT_EQ(GameConstants::autoFill, fills);
    EXPECT_FALSE(manager().hintShowing);
    EXPECT_EQ(lineCount(), 3);

    // A free row again: both act and are spent.
    tapItem(r[0].left);
    ASSERT_FALSE(of(r[0].left).matchedItem);
    h.click("Canvas/BottomBar/Hint");
    EXPECT_EQ(GameConstants::hints, hints - 1);
    EXPECT_TRUE(manager().hintShowing);
}

// ---------------------------------------------------------------- the deal

// Whether every row on screen shows partners side by side.
bool dealtSolved(Harness& h) {
    GameObject* set = nullptr;
    for (const char* kind : {"Canvas/Board/TwoColumns", "Canvas/Board/ThreeColumns"})
        if (GameObject* root = h.find(kind); root && root->activeInHierarchy())
            for (auto& s : root->children())
                if (s->activeSelf()) set = s.get();
    if (!set) return false;
    std::vector<std::vector<std::string>> cols;
    for (auto& c : set->children()) {
        if (!c->getComponent<clickChecker>()) continue;
        cols.emplace_back();
        for (auto& it : c->children())
            if (it->activeSelf()) cols.back().push_back(it->name);
    }
    for (auto& c : cols)
        if (c != cols[0]) return false;
    return true;
}

TEST(ConnectDeal, NoBoardIsDealtAlreadySolved) {
    scenes::GameContent content = scenes::gameContent(*testing_support::shippedData());
    for (int level : {1, 4, 6}) {
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE("level " + std::to_string(level) + " seed " + std::to_string(seed));
            GameConstants::resetForNewRun();
            Harness h(seed);
            h.engine().addScene("Pictolink", [&](engine::Scene& s) { scenes::buildPuzzleScene(s, content.puzzle); });
            h.store().setInt("levelNo", level);
            h.store().setInt("firstTimeHint", 1);
            h.load("Pictolink");
            h.advance(1.5);
            ASSERT_TRUE(Manager::instance);
            EXPECT_FALSE(dealtSolved(h));
        }
    }
    GameConstants::resetForNewRun();
}

} // namespace
