// A save may hold values the game never writes (edited by hand, or by a bad
// version). They are brought into range when the state loads, one log line
// naming each key, and the level then plays and pays as level 1 does.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "level/Manager.h"
#include "scenes/GameContent.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/Player.h"
#include "tests/support/ShippedData.h"

using testing_support::Harness;
using testing_support::Player;

namespace {

// Plants out-of-range integers in the save store, starts the puzzle scene on them and checks what
// the load made of them. Each row gives one run: the values go in, a log sink collects the lines
// that start with "save store:", and the level is then solved to see its pay. The sink and
// GameConstants are global, so the fixture puts both back after each run.
struct Planted {
    const char* what;
    int32_t level;
    int32_t score;
    int32_t hints;
    int32_t intervals;
    // Listed in the order the lines must arrive, as the two lists are compared index by index.
    std::vector<std::string> keysLogged;
};

void PrintTo(const Planted& p, std::ostream* out) { *out << p.what; }

class PlantedValues : public ::testing::TestWithParam<Planted> {
protected:
    void TearDown() override {
        // The sink holds a reference to the test's local vector, which is gone by now.
        engine::Log::setSink({});
        GameConstants::resetForNewRun();
    }
};

TEST_P(PlantedValues, AreBroughtIntoRangeAndTheLevelPlaysAsLevelOne) {
    const Planted& p = GetParam();
    const scenes::GameContent game = scenes::gameContent(*testing_support::shippedData());
    Harness h;
    h.store().setInts({{"levelNo", p.level},
                       {"Score", p.score},
                       {"Hints", p.hints},
                       {"levelIntervels", p.intervals},
                       {"firstTimeHint", 1}});
    GameConstants::resetForNewRun();
    std::vector<std::string> lines;
    engine::Log::setEnabled(true);
    // Set before the scene loads, since the lines come during the load.
    engine::Log::setSink([&](const std::string& line) {
        if (line.rfind("save store:", 0) == 0) lines.push_back(line);
    });
    h.engine().addScene("Pictolink", [&](engine::Scene& s) { scenes::buildPuzzleScene(s, game.puzzle); });
    h.load("Pictolink");
    h.advance(1.5);

    // Fatal on a mismatch, because the loop below uses the line's index on keysLogged.
    ASSERT_EQ(lines.size(), p.keysLogged.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find("\"" + p.keysLogged[i] + "\""), std::string::npos) << lines[i];
    ASSERT_TRUE(Manager::instance);
    EXPECT_EQ(Manager::instance->currentLevel, 1);
    EXPECT_EQ(GameConstants::score, std::max(p.score, 0));
    EXPECT_EQ(GameConstants::hints, std::max(p.hints, 0));

    Player player(h);
    ASSERT_TRUE(player.solveBoard());
    EXPECT_EQ(h.store().getInt("levelNo", 0), 2);
    EXPECT_EQ(h.store().getInt("Score", 0), std::max(p.score, 0) + 100) << "a level's pay, and no coin gift";
}

// Zero counts as in range for the score but not for the level, so LevelZero expects one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedValues,
    ::testing::Values(
        Planted{"LowestLevel", INT32_MIN, -500, -3, INT32_MIN, {"Hints", "Score", "levelIntervels", "levelNo"}},
        Planted{"NegativeLevel", -7, 40, 2, 5, {"levelNo"}}, Planted{"LevelZero", 0, 0, 1, 5, {"levelNo"}}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
