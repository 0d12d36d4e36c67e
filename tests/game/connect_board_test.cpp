// Choosing the content set of a board kind, shuffling its columns, switching
// on the rows in use, and the step-wise image fade.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "connect/ItemsFader.h"
#include "connect/RandomGenerator.h"
#include "connect/shuffle.h"
#include "engine/Services.h"
#include "level/Manager.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"

using engine::GameObject;
using testing_support::Harness;

namespace {

// Sets are numbered 0 to 5. A win count up to 5 is used as the index; a higher one leads to a
// random pick.
constexpr int kSets = 6;
// The order in which build() creates the rows, and so the order a column has before it is
// shuffled.
const char* kRows[] = {"A", "B", "C", "D"};

class ConnectBoardTest : public ::testing::Test {
protected:
    std::unique_ptr<Harness> harness;
    // This field and the row counts must be set before play(), which loads the scene through
    // build() and then hands rowsInUse to the level controller.
    bool threeByThree = false;
    int rowsInUse = 4;
    int rowEntries = 4; // entries of the row arrays

    // The counters in GameConstants are static and outlive a test, so they are reset before the
    // harness exists and again after it is gone. The scene callback captures this and reads the
    // fields when the scene is built, which is why a test may still change them after SetUp.
    void SetUp() override {
        GameConstants::resetForNewRun();
        harness = std::make_unique<Harness>();
        h().engine().addScene("Board", [this](engine::Scene& s) { build(s); });
    }
    void TearDown() override {
        // The harness goes first, so that anything its objects write to the static state while
        // being destroyed is cleared by the reset.
        harness.reset();
        GameConstants::resetForNewRun();
    }
    Harness& h() { return *harness; }

    // Loads the scene and switches the board root on once the level controller runs.
    void play(double seconds) {
        h().load("Board");
        // One frame has to pass before Manager::instance is used. The row count must then be in
        // place before the board is switched on, since that starts the delays the tests measure.
        h().step();
        Manager::instance->noOfElements = rowsInUse;
        h().find("Canvas/Board")->setActive(true);
        h().advance(seconds);
    }

    // Builds a small board by hand: six sets, each with a Left and a Right column of four rows and
    // a Single column with one child. Board, sets and rows all start switched off, so whatever a
    // test finds on was switched on by the code under test.
    void build(engine::Scene& s) {
        GameObject* canvas = s.createObject("Canvas");
        canvas->addComponent<engine::Canvas>();
        s.createObject("Manager", canvas)->addComponent<Manager>();
        GameObject* board = s.createObject("Board", canvas);
        auto* gen = board->addComponent<RandomGenerator>();
        gen->threeByThree = threeByThree;
        for (int k = 0; k < kSets; ++k) {
            GameObject* set = s.createObject("Set" + std::to_string(k), board);
            shuffle* first = nullptr;
            // Index 0 holds the left items and index 1 the right ones, both in row order, so equal
            // positions in the two lists belong to the same row.
            std::vector<std::vector<engine::Ref<GameObject>>> rows(2);
            for (int c = 0; c < 2; ++c) {
                GameObject* col = s.createObject(c == 0 ? "Left" : "Right", set);
                col->addComponent<engine::LayoutGroup>();
                auto* sh = col->addComponent<shuffle>();
                if (c == 0) first = sh;
                for (int r = 0; r < 4; ++r) {
                    GameObject* item = s.createObject(kRows[r], col);
                    item->setActive(false);
                    // With rowEntries at 2, rows C and D still exist in the scene but are absent
                    // from the arrays, so they cannot be drawn.
                    if (r < rowEntries) rows[static_cast<size_t>(c)].emplace_back(item);
                }
            }
            GameObject* single = s.createObject("Single", set);
            single->addComponent<shuffle>();
            s.createObject("Only", single);
            // Only the shuffle on the Left column receives the row arrays, and it holds those of
            // both columns. The ones on Right and Single get none.
            first->is3x3 = true;
            first->object1Childs = rows[0];
            first->object2Childs = rows[1];
            set->setActive(false);
            gen->objects1.emplace_back(set);
        }
        board->setActive(false);
    }

    std::vector<int> shownSets() {
        std::vector<int> out;
        for (int k = 0; k < kSets; ++k)
            if (h().find("Canvas/Board/Set" + std::to_string(k))->activeSelf()) out.push_back(k);
        return out;
    }
    // Looks rows up by name because the shuffle changes their positions. The result is in A to D
    // order, so the lists of two columns can be compared directly.
    std::vector<std::string> activeRows(int set, const std::string& col) {
        std::vector<std::string> out;
        for (const char* r : kRows)
            if (h().find("Canvas/Board/Set" + std::to_string(set) + "/" + col + "/" + r)->activeSelf())
                out.push_back(r);
        return out;
    }
};

// ---------------------------------------------------------------- which content set

struct PickCase {
    // Becomes part of the test name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    bool threeByThree;
    int twoColumnWins, threeColumnWins;
    int expected;
};

class ContentSetChoice : public ConnectBoardTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(ContentSetChoice, FollowsTheWonBoardsOfItsKind) {
    const PickCase c = GetParam();
    threeByThree = c.threeByThree;
    h().store().setInt("Game3x3No", c.twoColumnWins);
    h().store().setInt("Game3x3x3No", c.threeColumnWins);
    // Samples the board on both sides of the delay of a tenth of a second: at 0.05 no set is
    // shown, and at 0.15 exactly one is.
    play(0.05);
    EXPECT_TRUE(shownSets().empty()) << "shown a tenth of a second after the root";
    h().advance(0.1);
    EXPECT_EQ(shownSets(), std::vector<int>{c.expected});
}

// The value 5 reaches the last of the six sets. In the three-column case the two counters differ,
// 4 and 2, so getting set 2 proves that the two-column wins are ignored.
INSTANTIATE_TEST_SUITE_P(Counters, ContentSetChoice,
                         ::testing::Values(PickCase{"firstBoard", false, 0, 0, 0},
                                           PickCase{"afterFiveWins", false, 5, 0, 5},
                                           PickCase{"threeColumnCounterOnly", true, 4, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectBoardTest, PastTheLastContentSetEachLevelPicksOneAtRandom) {
    // Gives 9, past the last index 5, so no set belongs to this count directly.
    h().store().setInt("Game3x3No", kSets + 3);
    std::set<int> seen;
    for (int level = 0; level < 12; ++level) {
        play(0.2);
        auto shown = shownSets();
        ASSERT_EQ(shown.size(), 1u);
        seen.insert(shown[0]);
    }
    // A loose bound on purpose. If the draws are even, the chance that 12 of them hit no more than
    // two of six sets is below 15 * (1/3)^12, about 0.00003.
    EXPECT_GE(seen.size(), 3u);
}

// ---------------------------------------------------------------- rows and order

class RowsInUse : public ConnectBoardTest, public ::testing::WithParamInterface<int> {};

TEST_P(RowsInUse, AreSwitchedOnAsWholeRowsAfterTheShuffle) {
    rowsInUse = GetParam();
    // The set appears at 0.1 seconds and its rows one second later, at about 1.1. The test looks
    // at 1.0, when no row may be on, and again at 1.3.
    play(1.0);
    EXPECT_TRUE(activeRows(0, "Left").empty()) << "rows come a second after the content set";
    h().advance(0.3);
    auto left = activeRows(0, "Left");
    EXPECT_EQ(left.size(), static_cast<size_t>(rowsInUse));
    // Which rows are drawn is left open: with two in use it can be A and C or any other pair. What
    // must hold is the count, and that both columns show the same names.
    EXPECT_EQ(activeRows(0, "Right"), left) << "every row shows both partners";
}

INSTANTIATE_TEST_SUITE_P(Counts, RowsInUse, ::testing::Values(2, 4));

TEST_F(ConnectBoardTest, ShuffleReordersColumnsButNeverALoneChild) {
    // Late enough for the set to be on and its columns shuffled, and still before the rows are
    // switched on.
    play(0.4);
    std::set<std::string> names;
    bool reordered = false;
    GameObject* left = h().find("Canvas/Board/Set0/Left");
    for (int i = 0; i < left->childCount(); ++i) {
        names.insert(left->child(i)->name);
        // Compares each position with the authored order; a single difference is enough to count
        // as reordered.
        reordered = reordered || left->child(i)->name != kRows[i];
    }
    // A set drops repeats, so four names mean that no row was lost or doubled.
    EXPECT_EQ(names.size(), 4u) << "a reordering, nothing lost";
    EXPECT_TRUE(reordered);
    GameObject* single = h().find("Canvas/Board/Set0/Single");
    ASSERT_EQ(single->childCount(), 1);
    EXPECT_EQ(single->child(0)->name, "Only");
}

TEST_F(ConnectBoardTest, TooFewRowsToSwitchOnStopsWithALogLine) {
    rowEntries = 2; // a broken content set: fewer rows than the level asks for
    rowsInUse = 4;
    std::vector<std::string> log;
    engine::Log::setEnabled(true);
    // The sink keeps a reference to the local vector, so it must be replaced before the test
    // returns.
    engine::Log::setSink([&](const std::string& l) { log.push_back(l); });
    // 1.5 seconds is past the moment at about 1.1 when rows are drawn. Both available rows are
    // switched on, and the third draw finds none and logs.
    play(1.5); // returns: the row draw does not spin for ever
    engine::Log::setSink({});
    EXPECT_EQ(activeRows(0, "Left"), (std::vector<std::string>{"A", "B"}));
    bool reported = false;
    for (auto& l : log) reported = reported || l.find("no inactive row left") != std::string::npos;
    EXPECT_TRUE(reported);
}

// ---------------------------------------------------------------- fading

TEST(ItemsFading, LowersVisibleImagesOneStepPerCallAndLeavesInvisibleOnes) {
    GameConstants::resetForNewRun();
    Harness h;
    // These pointers are filled by the scene callback, so they can be used only after the load
    // below.
    engine::Image* visible = nullptr;
    engine::Image* invisible = nullptr;
    ItemsFader* fader = nullptr;
    h.engine().addScene("Fade", [&](engine::Scene& s) {
        GameObject* root = s.createObject("Root");
        fader = root->addComponent<ItemsFader>();
        visible = s.createObject("Visible", root)->addComponent<engine::Image>();
        invisible = s.createObject("Invisible", root)->addComponent<engine::Image>();
        invisible->color.a = 0;
        fader->items = {visible, invisible};
    });
    h.load("Fade");
    // The step comes a tenth of a second after the call: nothing has changed at 0.05, and at 0.15
    // the alpha is 1 - 0.03 = 0.97. The second call takes one more step, down to 0.94.
    fader->fade();
    h.advance(0.05);
    EXPECT_FLOAT_EQ(visible->color.a, 1.0f) << "after a tenth of a second";
    h.advance(0.1);
    EXPECT_NEAR(visible->color.a, 0.97f, 1e-5);
    fader->fade();
    h.advance(0.15);
    EXPECT_NEAR(visible->color.a, 0.94f, 1e-5);
    EXPECT_EQ(visible->color.r, 1.0f);
    // Compared exactly: a step applied to this image would have left -0.03.
    EXPECT_EQ(invisible->color.a, 0.0f);
    GameConstants::resetForNewRun();
}

} // namespace
