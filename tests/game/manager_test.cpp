// The level controller. Everything is played through the real puzzle scene
// (tests/game/PuzzleFixture.h), with a store that counts its writes and steps;
// the mode draw is driven by seeding the random source. A small level scene of
// its own remains only for what the real scene cannot be made to hold: a level
// bar with missing markers, a board without a power-up driver, a scene without
// sound and a top coin label that pulses.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "connect/hintAndAutoConnect.h"
#include "level/Manager.h"
#include "level/giftPointVal.h"
#include "menu/changeWallPapers.h"
#include "scenes/ConnectBoard.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/game/PuzzleFixture.h"
#include "tests/support/Harness.h"

using engine::GameObject;
using testing_support::CountingStore;
using testing_support::PuzzleFixture;

namespace {

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The mode draw is the first random number a level takes: seeding the source
// and drawing once tells which value the start-up will see.
uint64_t seedDrawing(int d) {
    for (uint64_t seed = 1; seed < 500; ++seed) {
        engine::Random::seed(seed);
        if (engine::Random::range(0, 7) == d) return seed;
    }
    ADD_FAILURE() << "no seed draws " << d;
    return 1;
}
constexpr int kThreeColumnDraw = 6; // on every fifth level; 0..5 pick a side game

// ================================================================ the real puzzle scene

class ManagerTest : public PuzzleFixture {
protected:
    CountingStore* store = nullptr;

    void SetUp() override {
        PuzzleFixture::SetUp();
        store = &countStoreWrites();
    }

    // Plays `level` from the store, as a fresh load of the puzzle scene does,
    // with the random source seeded where `seed` is given.
    void startAt(int level, int intervals = 0, uint64_t seed = 0) {
        if (level > 0) store->setInt("levelNo", level);
        if (intervals > 0) store->setInt("levelIntervels", intervals);
        if (seed) engine::Random::seed(seed);
        startLevel();
    }
    std::string coinLabel() { return manager().score->text; }
    std::string totalLabel() { return manager().winPanelTotalCoins->text; }
    std::string earnedLabel() { return manager().winPanelScore->text; }
    bool open(const engine::Ref<GameObject>& panel) { return panel && panel->activeSelf(); }
    int events(const std::string& name) {
        int n = 0;
        for (auto& e : h.analytics().events()) n += e.status == "start" && e.name == name;
        return n;
    }
    int played(const std::string& clip, const std::string& op = "oneShot") {
        int n = 0;
        for (auto& c : h.audio().calls()) n += c.op == op && c.clip == clip;
        return n;
    }
    const std::vector<std::string>& winTriggers() { return manager().winPanelAnim->triggersSet(); }
    // The mode roots the start-up switched on, by the controller's names for them.
    std::string activeMode() {
        Manager& m = manager();
        const std::pair<const char*, engine::Ref<GameObject>*> roots[] = {
            {"TwoColumns", &m.game3x3},        {"ThreeColumns", &m.game3x3x3},  {"Colour", &m.colorGame},
            {"DropTheEmoji", &m.dropTheEmoji}, {"DropByTheme", &m.dropByTheme}, {"EmojiConnection", &m.EmojiConnection},
            {"PlaceEmoji", &m.placeEmoji},     {"Memory", &m.memoryGame}};
        std::string found;
        std::set<GameObject*> seen;
        for (auto& [name, ref] : roots) {
            GameObject* g = ref->get();
            if (!g || !g->activeSelf() || !seen.insert(g).second) continue;
            found += found.empty() ? name : std::string("+") + name;
        }
        return found;
    }
    void linkRow(GameObject* left, const std::string& rightName) { connect(left, item("Right", rightName)); }
    // A three-column triple: the left and the right item each linked to the middle one.
    void linkTriple(const std::string& left, const std::string& middle, const std::string& right) {
        connect(item("Left", left), item("Middle", middle));
        connect(item("Right", right), item("Middle", middle));
    }
    static std::string pictureOf(const engine::Ref<GameObject>& line) {
        auto* img = line ? line->getComponent<engine::Image>() : nullptr;
        return img ? img->picture : "<none>";
    }
};

// ---------------------------------------------------------------- start-up

TEST_F(ManagerTest, StoredBalanceAndKeysAreNotOverwritten) {
    store->setInt("Score", 750);
    startAt(3, 5);
    EXPECT_EQ(stored("Score"), 750);
    EXPECT_EQ(store->writes["levelNo"], 1) << "only the test's own write";
    EXPECT_EQ(coinLabel(), "750");
    EXPECT_EQ(manager().levelNo->text, "LEVEL 3");
}

// ---------------------------------------------------------------- mode choice

TEST_F(ManagerTest, DrawnModesFollowTheDrawForEveryValue) {
    const int rowsFor[] = {2, 3, 4, 3, 4, 3, 3};
    const char* sideFor[] = {"Colour",     "DropTheEmoji", "DropByTheme", "EmojiConnection",
                             "PlaceEmoji", "Memory",       "ThreeColumns"};
    for (int d = 0; d < 7; ++d) {
        const uint64_t seed = seedDrawing(d);
        for (int level : {7, 8, 9}) {
            startAt(level, 11, seed);
            EXPECT_EQ(activeMode(), "TwoColumns") << "level " << level << " d " << d;
            EXPECT_EQ(manager().noOfElements, rowsFor[d]) << "level " << level << " d " << d;
            EXPECT_EQ(items("Left").size(), static_cast<size_t>(rowsFor[d])) << "level " << level << " d " << d;
        }
        startAt(10, 11, seed);
        EXPECT_EQ(activeMode(), sideFor[d]) << "d " << d;
        EXPECT_EQ(manager().is3by3, false) << "d " << d;
        EXPECT_EQ(manager().is3by3by3, d == 6) << "d " << d;
        EXPECT_EQ(manager().noOfElements, 3) << "d " << d;
    }
}

// ---------------------------------------------------------------- reports and judging

TEST_F(ManagerTest, ATakenBackConnectionLeavesTheBoardIncomplete) {
    startAt(2);
    auto left = items("Left");
    ASSERT_EQ(left.size(), 3u);
    linkRow(left[0], left[0]->name);
    linkRow(left[1], left[1]->name);
    connect(left[0], left[0]); // released over its own column: taken back
    linkRow(left[2], left[2]->name);
    EXPECT_EQ(manager().lines.size(), 2u);
    EXPECT_FALSE(manager().winStarted());
    // Linking the freed item again completes the board.
    linkRow(left[0], left[0]->name);
    EXPECT_TRUE(manager().winStarted());
}

TEST_F(ManagerTest, AWonBoardIsJudgedOnceHoweverItsRecordsChangeAfterwards) {
    startAt(2);
    solve();
    EXPECT_TRUE(manager().winStarted());
    EXPECT_EQ(stored("Game3x3No"), 1);
    EXPECT_EQ(GameConstants::Game3x3No, 1);

    GameObject* first = items("Left").front();
    linkRow(first, first->name); // the same items, a new line
    EXPECT_EQ(manager().lines.size(), 3u);
    EXPECT_EQ(stored("Game3x3No"), 1) << "one won board counts once";
    EXPECT_EQ(GameConstants::Game3x3No, 1);
    EXPECT_EQ(GameConstants::interAdCounter, 3);
    EXPECT_EQ(GameConstants::rewardedInterAdCounter, 1);
    EXPECT_FALSE(manager().failed());

    h.advance(12);
    EXPECT_EQ(events(" Level 2 Complete"), 1);
    EXPECT_EQ(stored("Score"), 100) << "one count-up only";
}

TEST_F(ManagerTest, ThreeColumnTriplesJudgeAfterThreeRecordsAndRedBothLines) {
    startAt(4);
    ASSERT_TRUE(manager().is3by3by3);
    auto left = items("Left");
    ASSERT_EQ(left.size(), 3u);
    const std::string a = left[0]->name, b = left[1]->name, c = left[2]->name;
    linkTriple(c, c, c);
    linkTriple(c, c, c);
    EXPECT_EQ(manager().lines.size(), 1u) << "a triple sharing an item replaces its record";
    linkTriple(a, b, b); // the left item of row a on row b's middle
    EXPECT_FALSE(manager().failed());
    linkTriple(b, a, a);

    EXPECT_TRUE(manager().failed());
    ASSERT_EQ(manager().lines.size(), 3u);
    for (const lineDetails& d : manager().lines) {
        EXPECT_EQ(d.isMatched, d.item1->name == c);
        EXPECT_EQ(d.isMatched, pictureOf(d.line) != scenes::kRedLinePicture) << d.item1->name;
        EXPECT_EQ(d.isMatched, pictureOf(d.line2) != scenes::kRedLinePicture) << d.item1->name;
    }
    EXPECT_EQ(events(" Level 4 Failed"), 1);
    EXPECT_EQ(stored("Game3x3x3No"), 0);
}

TEST_F(ManagerTest, WonThreeColumnBoardAdvancesItsOwnCounter) {
    startAt(4);
    solve();
    EXPECT_TRUE(manager().winStarted());
    EXPECT_EQ(stored("Game3x3x3No"), 1);
    EXPECT_EQ(GameConstants::Game3x3x3No, 1);
    EXPECT_EQ(stored("Game3x3No"), 0);
}

// What a side game does when its board is complete: the evaluation finds no records.
TEST_F(ManagerTest, SideGameEvaluationWithoutRecordsWinsAndLeavesTheBoardCounters) {
    startAt(5, 0, seedDrawing(1));
    ASSERT_EQ(activeMode(), "DropTheEmoji");
    manager().WINORFAIL();
    EXPECT_TRUE(manager().winStarted());
    EXPECT_EQ(stored("Game3x3No"), 0);
    EXPECT_EQ(stored("Game3x3x3No"), 0);
}

// ---------------------------------------------------------------- win panel

class WinPanel : public ManagerTest, public ::testing::WithParamInterface<int> {};

TEST_P(WinPanel, CountsExactlyThePointsAndRevealsTheButtonsOnTime) {
    const int pay = GetParam();
    store->setInt("Score", 40);
    startAt(2);
    manager().points = pay;
    GameConstants::interAdCounter = 3; // this win makes it due
    const int scoreWrites = store->writes["Score"];
    solve();
    EXPECT_EQ(GameConstants::interAdCounter, 4);
    EXPECT_EQ(events(" Level 2 Complete"), 1);
    EXPECT_FALSE(open(manager().winPanel));
    // The whole win is stored in one step the moment the board is won.
    EXPECT_EQ(stored("levelNo"), 3);
    EXPECT_EQ(stored("Score"), 40 + pay);
    EXPECT_EQ(GameConstants::score, 40 + pay);
    EXPECT_EQ(store->stepOf("Score"), (std::set<std::string>{"Score", "levelNo", "Game3x3No"}));

    h.advance(1.05);
    EXPECT_TRUE(open(manager().winPanel));
    EXPECT_EQ(played("voice/win"), 1);
    EXPECT_EQ(played("sfx/level_complete_1"), 1);
    EXPECT_EQ(totalLabel(), "40") << "counting starts 2 s after the panel";

    h.advance(2.1);
    EXPECT_GT(std::stoi(totalLabel()), 40);
    EXPECT_LT(std::stoi(totalLabel()), 40 + pay);
    EXPECT_EQ(coinLabel(), "40") << "the top label follows at the end of the count";
    EXPECT_EQ(played("sfx/coin_loop", "play"), 1);

    advanceUntil([&] { return manager().coinsCounted(); });
    EXPECT_EQ(stored("Score"), 40 + pay);
    EXPECT_EQ(GameConstants::score, 40 + pay);
    EXPECT_EQ(store->writes["Score"], scoreWrites + 1) << "the balance is stored once, with the win";
    EXPECT_EQ(earnedLabel(), std::to_string(pay));
    EXPECT_EQ(totalLabel(), std::to_string(40 + pay));
    EXPECT_EQ(coinLabel(), std::to_string(40 + pay));
    EXPECT_EQ(played("sfx/coin_loop", "play"), 1) << "the coin loop starts once";
    EXPECT_FALSE(manager().winPanelScore->gameObject().getComponent<engine::Animation>()->enabled());
    EXPECT_TRUE(manager().winPanelTotalCoins->gameObject().getComponent<engine::Animation>()->enabled());

    h.advance(4.9);
    EXPECT_FALSE(has(winTriggers(), "doubleRewardBtn"));
    h.advance(0.2);
    EXPECT_TRUE(has(winTriggers(), "doubleRewardBtn"));
    EXPECT_FALSE(has(winTriggers(), "btnNext"));
    EXPECT_EQ(GameConstants::interAdCounter, 4);
    h.advance(0.3);
    EXPECT_EQ(played("sfx/level_complete_5"), 1);
    EXPECT_EQ(GameConstants::interAdCounter, 0) << "a due counter is reset with the double-reward sound";
    h.advance(1.5);
    EXPECT_FALSE(has(winTriggers(), "btnNext"));
    h.advance(0.15);
    EXPECT_TRUE(has(winTriggers(), "btnNext"));
    EXPECT_EQ(played("sfx/level_complete_6"), 0);
    h.advance(0.3);
    EXPECT_EQ(played("sfx/level_complete_6"), 1);
    EXPECT_EQ(stored("levelIntervels"), 5);
}

INSTANTIATE_TEST_SUITE_P(Pay, WinPanel, ::testing::Values(100, 200));

// ---------------------------------------------------------------- one step per win

TEST_F(ManagerTest, WonGiftLevelIsStoredInOneStepAndSurvivesLeavingAtOnce) {
    content.puzzle.musicGifts = {Gifts{{}, 5, 10, 2, false}};
    content.puzzle.wallpaperGifts = {Gifts{{}, 5, 10, 3, false}};
    store->setInt("Score", 40);
    startAt(10, 11, seedDrawing(kThreeColumnDraw));
    solve();

    std::set<std::string> step = store->stepOf("levelNo");
    for (const char* key :
         {"Score", "levelNo", "levelIntervels", "music_2", "currentMusic", "wallpaper_3", "currentwallpaper"})
        EXPECT_EQ(step.count(key), 1u) << key << " belongs to the win's one step";
    EXPECT_EQ(stored("Score"), 40 + 100 + Manager::kCoinGift);
    EXPECT_EQ(stored("levelNo"), 11);
    EXPECT_EQ(stored("levelIntervels"), 16);
    EXPECT_EQ(stored("music_2"), 1);
    EXPECT_EQ(stored("wallpaper_3"), 1);
    EXPECT_EQ(coinLabel(), "40") << "the labels catch up on the win panel";

    // The player leaves before the panel has even opened: nothing is lost.
    const int stepsAtWin = static_cast<int>(store->steps.size());
    manager().onHomeClick();
    h.step();
    GameConstants::resetForNewRun();
    EXPECT_EQ(GameConstants::score, 180);
    EXPECT_EQ(GameConstants::currentMusic, 2);
    EXPECT_EQ(GameConstants::currentWallPaper, 3);
    EXPECT_EQ(static_cast<int>(store->steps.size()), stepsAtWin) << "leaving writes nothing more";
}

TEST_F(ManagerTest, WinPanelShowsWhatIsStoredAndWritesNothingMore) {
    content.puzzle.musicGifts = {Gifts{{}, 5, 10, 2, false}};
    startAt(10, 11, seedDrawing(kThreeColumnDraw));
    solve();
    const auto steps = store->steps.size();
    h.advance(20);
    EXPECT_TRUE(open(manager().giftPanelMusic));
    EXPECT_TRUE(open(manager().giftPanelCoins));
    EXPECT_EQ(coinLabel(), "140");
    EXPECT_EQ(totalLabel(), "140");
    EXPECT_EQ(store->steps.size(), steps);
}

TEST_F(ManagerTest, PayRaisedDuringTheCountUpIsStoredInAStepOfItsOwn) {
    startAt(2);
    solve();
    EXPECT_EQ(stored("Score"), 100);
    h.advance(3.5); // the count-up is under way
    ASSERT_FALSE(manager().coinsCounted());
    const auto steps = store->steps.size();
    manager().raisePay(200);
    EXPECT_EQ(store->steps.size(), steps + 1);
    EXPECT_EQ(store->stepOf("Score"), std::set<std::string>{"Score"});
    EXPECT_EQ(stored("Score"), 200);
    EXPECT_EQ(coinLabel(), "0") << "the top label still waits for the end of the count";
    advanceUntil([&] { return manager().coinsCounted(); });
    EXPECT_EQ(earnedLabel(), "200");
    EXPECT_EQ(totalLabel(), "200");
    EXPECT_EQ(coinLabel(), "200");

    manager().raisePay(300); // too late: nothing is left to count
    EXPECT_EQ(stored("Score"), 200);
}

TEST_F(ManagerTest, PayRaisedBeforeTheWinIsPartOfIt) {
    startAt(2);
    manager().raisePay(200);
    solve();
    EXPECT_EQ(stored("Score"), 200);
}

TEST_F(ManagerTest, CoinsStopAtTheThirtyTwoBitLimit) {
    store->setInt("Score", INT32_MAX - 50);
    startAt(5, 11, seedDrawing(kThreeColumnDraw));
    solve();
    EXPECT_EQ(stored("Score"), INT32_MAX);
    for (int i = 0; i < 60 * 20; ++i) {
        h.step();
        ASSERT_NE(totalLabel().front(), '-') << "after " << i << " frames";
        ASSERT_NE(coinLabel().front(), '-');
    }
    EXPECT_EQ(coinLabel(), std::to_string(INT32_MAX));
    manager().coinsOnVideo();
    manager().giveDoubleReward(100);
    EXPECT_EQ(stored("Score"), INT32_MAX);
    EXPECT_EQ(GameConstants::score, INT32_MAX);
}

// ================================================================ a level scene of its own

// What the level scene holds; tests change it before loading.
struct LevelScene {
    bool withSound = true;
    int markers = 5;
    int markerChildren = 3;
    bool withDriver = false; // a hint and auto-fill driver on the two-column board
};

const char* const kModeRoots[] = {"TwoColumns",  "ThreeColumns",    "Colour",     "DropTheEmoji",
                                  "DropByTheme", "EmojiConnection", "PlaceEmoji", "Memory"};

GameObject* make(engine::Scene& s, const std::string& name, GameObject* parent, bool active = true) {
    GameObject* g = s.createObject(name, parent);
    if (!active) g->setActive(false);
    return g;
}

engine::Text* label(engine::Scene& s, const std::string& name, GameObject* parent, const std::string& text,
                    bool animated = false) {
    GameObject* g = make(s, name, parent);
    auto* t = g->addComponent<engine::Text>();
    t->text = text;
    if (animated) g->addComponent<engine::Animation>()->setEnabled(false);
    return t;
}

engine::Image* image(engine::Scene& s, const std::string& name, GameObject* parent, float fill) {
    auto* img = make(s, name, parent)->addComponent<engine::Image>();
    img->setFillAmount(fill);
    return img;
}

// Highlight, label, done mark: the layout of a level-bar marker and of a gift-bar point.
void markerChildren(engine::Scene& s, GameObject* marker, int count) {
    if (count > 0) make(s, "Highlight", marker, false);
    if (count > 1) label(s, "Label", marker, "scene");
    if (count > 2) make(s, "Done", marker, false);
}

void buildLevelScene(engine::Scene& s, const LevelScene& c) {
    GameObject* canvas = make(s, "Canvas", nullptr);
    canvas->addComponent<engine::Canvas>();

    if (c.withSound) scenes::buildSoundManager(s, canvas);

    GameObject* lo = make(s, "Level", canvas);
    auto* m = lo->addComponent<Manager>();
    m->redLine = "ui/line_red";

    GameObject* modes = make(s, "Modes", canvas);
    engine::Ref<GameObject>* roots[] = {&m->game3x3,     &m->game3x3x3,       &m->colorGame,  &m->dropTheEmoji,
                                        &m->dropByTheme, &m->EmojiConnection, &m->placeEmoji, &m->memoryGame};
    for (int i = 0; i < 8; ++i) *roots[i] = make(s, kModeRoots[i], modes, false);
    if (c.withDriver) m->game3x3->addComponent<hintAndAutoConnect>();

    m->score = label(s, "Score", canvas, "scene", true);
    m->levelNo = label(s, "LevelNo", canvas, "scene");

    GameObject* levels = make(s, "LevelBar", canvas);
    for (int i = 0; i < c.markers; ++i)
        markerChildren(s, make(s, "Marker" + std::to_string(i), levels), c.markerChildren);
    m->levels = levels;
    m->scrolling = levels->addComponent<engine::ScrollBar>();

    GameObject* win = make(s, "WinPanel", canvas, false);
    m->winPanel = win;
    m->winPanelAnim = win->addComponent<engine::Animator>();
    m->winPanelScore = label(s, "Earned", win, "scene", true);
    m->winPanelTotalCoins = label(s, "Total", win, "scene", true);
    GameObject* gifts = make(s, "Gifts", win);
    gifts->addComponent<engine::Animator>();
    GameObject* coinBar = make(s, "CoinBar", gifts);
    m->giftLevelbar = coinBar;
    m->giftFillerBar = image(s, "Fill", coinBar, 0);
    for (int j = 1; j <= 5; ++j) {
        GameObject* p = make(s, "Point" + std::to_string(j), coinBar);
        p->addComponent<giftPointVal>()->barVal = 0.2f * static_cast<float>(j);
        markerChildren(s, p, 3);
    }
    m->musicGiftFillerBar = image(s, "MusicBar", gifts, 0.25f);
    m->progressionTextMusicGift = label(s, "MusicPercent", gifts, "scene");
    m->levelToUnlockTextMusicGift = label(s, "MusicLevel", gifts, "scene");
    m->wallpaperGiftFillerBar = image(s, "WallpaperBar", gifts, 0.25f);
    m->progressionTextWallPaperGift = label(s, "WallpaperPercent", gifts, "scene");
    m->levelToUnlockTextWallpaper = label(s, "WallpaperLevel", gifts, "scene");

    m->failedPanel = make(s, "FailedPanel", canvas, false);
    m->pausePanel = make(s, "PausePanel", canvas, false);
    m->powerUpPanel = make(s, "PowerUpPanel", canvas, false);
    m->notEnoughCoinsPanel = make(s, "NoCoinsPanel", canvas, false);
    m->giftPanelCoins = make(s, "GiftPanelCoins", canvas, false);
    m->giftPanelMusic = make(s, "GiftPanelMusic", canvas, false);
    GameObject* wallPanel = make(s, "GiftPanelWallpaper", canvas, false);
    m->giftPanelWallpaper = wallPanel;
    GameObject* picture = make(s, "Picture", wallPanel);
    picture->addComponent<engine::Image>()->picture = "scene";
    auto* cw = picture->addComponent<changeWallPapers>();
    cw->wallpapers = {"wall0", "wall1", "wall2", "wall3"};
    m->changeGiftPanelWallpaper = cw;
    m->rewardedInterAdPanel = make(s, "RewardedInterPanel", canvas, false);

    // Items and lines the tests report as connections.
    GameObject* board = make(s, "Board", canvas);
    for (int i = 0; i < 9; ++i) make(s, "Item" + std::to_string(i), board);
    for (int i = 0; i < 6; ++i)
        make(s, "Line" + std::to_string(i), board)->addComponent<engine::Image>()->picture = "ui/line";
}

class StandInTest : public ::testing::Test {
protected:
    testing_support::Harness h;
    LevelScene scene;

    void SetUp() override {
        GameConstants::resetForNewRun();
        h.engine().addScene("Level", [this](engine::Scene& s) { buildLevelScene(s, scene); });
        h.engine().addScene("MainMenu", [](engine::Scene& s) { s.createObject("MenuStandIn"); });
    }
    void TearDown() override { GameConstants::resetForNewRun(); }

    // Plays `level` from the store, as a fresh load of the level scene does.
    void startLevel(int level, int intervals = 0) {
        if (level > 0) h.store().setInt("levelNo", level);
        if (intervals > 0) h.store().setInt("levelIntervels", intervals);
        h.load("Level");
        h.step(); // start() runs on the first frame after the load
    }
    Manager& manager() { return *Manager::instance; }
    GameObject* find(const std::string& path) { return h.find("Canvas/" + path); }
    std::string text(const std::string& path) {
        GameObject* g = find(path);
        auto* t = g ? g->getComponent<engine::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    bool active(const std::string& path) {
        GameObject* g = find(path);
        return g && g->activeSelf();
    }
    GameObject* item(int i) { return find("Board/Item" + std::to_string(i)); }
    GameObject* line(int i) { return find("Board/Line" + std::to_string(i)); }
    const std::vector<std::string>& winTriggers() { return manager().winPanelAnim->triggersSet(); }
    // Which mode root the start-up switched on ("" for none, "many" for more than one).
    std::string activeMode() {
        std::string found;
        for (const char* r : kModeRoots)
            if (active(std::string("Modes/") + r)) found = found.empty() ? r : "many";
        return found;
    }
};

TEST_F(StandInTest, LevelBarWithFewerMarkersOrChildrenDrawsWhatItHas) {
    scene.markers = 2;
    scene.markerChildren = 1; // a highlight but no label and no done mark
    startLevel(9, 11);
    EXPECT_EQ(manager().currentLevel, 9);
    EXPECT_FALSE(find("LevelBar/Marker0/Highlight")->activeSelf()) << "marker 3 is the current one and is missing";
    EXPECT_EQ(text("WinPanel/Gifts/CoinBar/Point1/Label"), "6") << "the gift bar labels are still written";
    EXPECT_EQ(activeMode(), "TwoColumns");
}

TEST_F(StandInTest, PowerUpsWithoutADriverAreNotSpent) {
    startLevel(3);
    ASSERT_FALSE(manager().hintAndAutoConnect);
    manager().showHint();
    manager().AutoConnect();
    EXPECT_EQ(GameConstants::hints, 1);
    EXPECT_EQ(GameConstants::autoFill, 1);
    EXPECT_FALSE(active("PowerUpPanel"));
}

// Without a sound manager every sound is skipped and nothing crashes; the
// pulsing top coin label stops with the end of the count.
TEST_F(StandInTest, AWholeLevelPlaysWithoutASoundManager) {
    scene.withSound = false;
    startLevel(5);
    manager().pause();
    manager().resume();
    manager().WINORFAIL();
    h.advance(20);
    EXPECT_EQ(h.store().getInt("Score", 0), 140);
    EXPECT_TRUE(std::find(winTriggers().begin(), winTriggers().end(), "btnNext") != winTriggers().end());
    EXPECT_FALSE(find("Score")->getComponent<engine::Animation>()->enabled());
    // A won board is not judged again, so a wrong record afterwards fails nothing.
    manager().updatePoints(item(0), item(1), false, line(0));
    manager().WINORFAIL();
    EXPECT_FALSE(active("FailedPanel"));
    EXPECT_TRUE(h.audio().calls().empty());
}

} // namespace
