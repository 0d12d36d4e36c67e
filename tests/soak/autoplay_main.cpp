// The autoplay bot: plays the real scenes headless, seeded, through pointer
// input as a player would (right and wrong links, power-ups, side games, the
// shop and the store, any button on screen), and checks the game's
// invariants after every action. make soak runs it under ASan and UBSan.
//
// usage: pictolink_autoplay [--seconds S] [--seed N] [--save DIR]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/UI.h"
#include "level/Manager.h"
#include "loaders/GameData.h"
#include "platform/store/SqliteStore.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/Player.h"

namespace fs = std::filesystem;
using engine::GameObject;
using testing_support::Harness;
using testing_support::Player;

namespace {

// Resident memory of this process from the Linux status file. The offset 6 skips the label VmRSS:
// and atol then passes over the blanks and stops at the unit. Gives -1 when the file or the line
// is missing.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Walks the tree depth first. An inactive object ends its branch, since nothing below it is on
// screen, while a button that is not interactable is left out but its children are still searched.
// The pointers are borrowed and last only as long as the scene.
void collectButtons(GameObject* o, std::vector<GameObject*>& out) {
    if (!o || !o->activeInHierarchy()) return;
    if (auto* b = o->getComponent<engine::Button>(); b && b->interactable) out.push_back(o);
    for (auto& c : o->children()) collectButtons(c.get(), out);
}

// Each act() picks an action, lets some time pass and checks the invariants. All choices come from
// rng_, so a seed repeats the choices, while the number of actions depends on how long main lets
// the bot run.
class Bot {
public:
    Bot(Harness& h, platform::SqliteStore& save, uint32_t seed) : h_(h), save_(save), rng_(seed), player_(h) {}

    // One action; false when an invariant broke (the reason is printed).
    bool act() {
        // Kept from before the action, so the check for a stuck scene further down can tell
        // whether the action led elsewhere.
        const std::string scene = h_.engine().activeSceneName();
        const int roll = static_cast<int>(rng_() % 100);
        if (scene == "Pictolink" && Manager::instance) {
            // The bounds are cumulative. In a level, of 100 rolls 25 link a right row, 10 a wrong
            // one, 10 solve, 7 use a hint, 6 an auto-fill, 10 play a side game and 32 tap any
            // button.
            if (roll < 25) {
                last_ = "right link";
                player_.linkOneRow(false, rng_);
            } else if (roll < 35) {
                last_ = "wrong link";
                player_.linkOneRow(true, rng_);
            } else if (roll < 45) {
                last_ = "solve";
                // solveBoard() returns false where it could not solve the board, and blind taps
                // and drags are tried instead.
                if (!player_.solveBoard()) sideGame();
            } else if (roll < 52) {
                last_ = "hint";
                player_.tap("Canvas/BottomBar/Hint");
            } else if (roll < 58) {
                last_ = "auto-fill";
                player_.tap("Canvas/BottomBar/AutoFill");
            } else if (roll < 68) {
                last_ = "side-game taps";
                sideGame();
            } else {
                last_ = "any button";
                anyButton();
            }
        } else if (roll < 85) {
            last_ = "any button";
            anyButton();
        } else {
            last_ = "play";
            h_.load("Pictolink");
        }
        // Between 0 and 1.99 seconds, so the next action can land in the middle of an animation as
        // well as after it.
        h_.advance(static_cast<double>(rng_() % 200) / 100.0);
        ++actions_;
        // The harness records every sound and event for tests to read; a soak reads none.
        if (actions_ % 100 == 0) {
            h_.audio().clear();
            h_.analytics().clear();
        }
        // A level that goes nowhere for long is left, as a bored player would.
        if (actions_ % 60 == 0 && scene == h_.engine().activeSceneName())
            h_.load(rng_() % 2 ? "MainMenu" : "Pictolink");
        return check();
    }

    long actions() const { return actions_; }
    int level() const { return highestLevel_; }

private:
    // Taps and drags over the board area, as on a drop board, the colour
    // game or the memory cards; a finished side game ends the level itself.
    void sideGame() {
        for (int i = 0; i < 6; ++i) {
            // x runs from 100 to 979 and y from 300 to 1399. The braces fix the order of the two
            // draws, x before y, so a seed gives the same points with every compiler.
            const engine::Vec2 a{static_cast<float>(100 + rng_() % 880), static_cast<float>(300 + rng_() % 1100)};
            const engine::Vec2 b{static_cast<float>(100 + rng_() % 880), static_cast<float>(300 + rng_() % 1100)};
            if (rng_() % 2)
                h_.tap(a);
            else
                h_.drag(a, b, 6);
        }
    }

    void anyButton() {
        std::vector<GameObject*> buttons;
        if (engine::Scene* s = h_.engine().activeScene())
            for (auto& root : s->roots()) collectButtons(root.get(), buttons);
        // Also protects the modulo below from a size of zero.
        if (buttons.empty()) return;
        GameObject* pick = buttons[rng_() % buttons.size()];
        // Noted before the tap, because the tap may load another scene and destroy the button
        // along with its name.
        last_ += " " + pick->name;
        h_.tap(pick);
    }

    bool fail(const std::string& why) {
        std::fprintf(stderr, "autoplay: after action %ld (%s) in %s: %s\n", actions_, last_.c_str(),
                     h_.engine().activeSceneName().c_str(), why.c_str());
        return false;
    }

    bool check() {
        // Pairs a save key with the running value of the same quantity, copied at the moment of
        // the check.
        struct Mirror {
            const char* key;
            int32_t field;
        } mirrors[] = {
            {"Score", GameConstants::score}, {"Hints", GameConstants::hints}, {"autoFill", GameConstants::autoFill}};
        for (const Mirror& m : mirrors) {
            if (m.field < 0) return fail(std::string(m.key) + " is negative: " + std::to_string(m.field));
            // A key not yet in the save is no disagreement: on a fresh install the run holds a
            // free hint before anything is stored.
            if (save_.hasKey(m.key) && save_.getInt(m.key, 0) != m.field)
                return fail(std::string(m.key) + " stored " + std::to_string(save_.getInt(m.key, 0)) +
                            " but the game has " + std::to_string(m.field));
        }
        const int level = save_.getInt("levelNo", 1);
        // The level may stay or rise but not fall. Both the default of 1 and the starting
        // highestLevel_ match a save without the key.
        if (level < highestLevel_) return fail("the stored level went back from " + std::to_string(highestLevel_));
        highestLevel_ = level;
        int modal = 0;
        for (const char* p : {"PausePanel", "PowerUpPanel", "NotEnoughCoinsPanel", "FailedPanel", "StorePanel",
                              "ShopPanel", "SettingsPanel", "ChallengesPanel"})
            modal += player_.shown(std::string("Canvas/") + p);
        // One open panel is normal play. Two mean that one opened without the other closing.
        if (modal > 1) return fail(std::to_string(modal) + " panels over each other");
        if (!save_.saveProblem().empty()) return fail(save_.saveProblem());
        return true;
    }

    // Borrowed, like save_ below, so both must outlive the bot. main declares them ahead of it in
    // the same block.
    Harness& h_;
    platform::SqliteStore& save_;
    std::mt19937 rng_;
    Player player_;
    long actions_ = 0;
    int highestLevel_ = 1;
    // What the bot did last, printed by fail() together with the action number so that a broken
    // run can be traced.
    std::string last_;
};

} // namespace

int main(int argc, char** argv) {
    double seconds = 30;
    uint32_t seed = 1;
    std::string saveDir;
    // Options are read in pairs. A last option without a value is ignored, and so is a pair with
    // an unknown name.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (a == "--seed")
            seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (a == "--save")
            saveDir = argv[i + 1];
    }
    // Diagnostics would drown the bot's own lines; failures that lose data still show.
    engine::Log::setEnabled(false);
    // Remembers whether the directory is the bot's own. Only that one is removed at the end, while
    // a directory given with --save keeps its database for inspection.
    const bool ownDir = saveDir.empty();
    if (ownDir) saveDir = (fs::temp_directory_path() / ("pictolink-autoplay-" + std::to_string(getpid()))).string();
    // Applies to a given directory too: whatever it holds is deleted, so each run begins with a
    // new save.
    fs::remove_all(saveDir);

    std::string error;
    const auto data = content::loadGameData(PICTOLINK_SOURCE_DIR, scenes::installNeeds(), error);
    if (!data) {
        std::fprintf(stderr, "autoplay: %s\n", error.c_str());
        // 2 means the game data could not be loaded, and 1, set further down, that an invariant
        // broke.
        return 2;
    }
    // Lives outside the block below because the scene builders capture it by reference and run on
    // each load.
    scenes::GameContent game = scenes::gameContent(*data);
    const content::MenuContent& menu = data->menu;
    int code = 0;
    long startKb = 0, endKb = 0, actions = 0;
    int level = 0;
    {
        // The block ends the bot, the save and the harness, in that order, before the directory
        // holding the database is removed.
        Harness h(seed);
        auto save = platform::SqliteStore::open(saveDir + "/save.db", &error);
        // Must precede the reset and the first load, so that the game reads and writes this SQLite
        // save and check() compares against the same store.
        engine::Services::store = save.get();
        GameConstants::resetForNewRun();
        h.engine().addScene("Pictolink", [&](engine::Scene& s) { scenes::buildPuzzleScene(s, game.puzzle); });
        h.engine().addScene("MainMenu", [&](engine::Scene& s) { scenes::buildMainMenuScene(s, menu); });
        h.load("MainMenu");
        h.advance(1);
        Bot bot(h, *save, seed);
        // Measured with the menu already up, so the difference at the end shows growth from
        // playing and not the cost of starting.
        startKb = residentKb();
        std::printf("autoplay: seed %u, %.0f s, memory at start %ld kB\n", seed, seconds, startKb);
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The time is looked at between actions, so one that has begun is finished and checked.
        while (std::chrono::steady_clock::now() < until) {
            if (!bot.act()) {
                code = 1;
                break;
            }
        }
        // Copied out here because the bot is gone when the summary is printed.
        actions = bot.actions();
        level = bot.level();
        endKb = residentKb();
        GameConstants::resetForNewRun();
    }
    if (ownDir) fs::remove_all(saveDir);
    std::printf("autoplay: %ld actions, reached level %d, memory at start %ld kB, at end %ld kB\n", actions, level,
                startKb, endKb);
    return code;
}
