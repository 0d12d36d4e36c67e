// The level controller in a small level scene: start-up, level bar, mode choice,
// connection reports and judging, the win panel, the gift bars and the buttons.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "connect/ItemHandler.h"
#include "connect/hintAndAutoConnect.h"
#include "level/Manager.h"
#include "level/giftPointVal.h"
#include "menu/SoundManager.h"
#include "menu/changeWallPapers.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"

using engine::GameObject;

namespace {

// Counts writes per key and the steps they came in, so a test can tell "stored
// once, in one step" from "written per coin".
class CountingStore : public platform::MemoryStore {
public:
    void setInt(const std::string& key, int32_t value) override {
        ++writes[key];
        steps.push_back({key});
        MemoryStore::setInt(key, value);
    }
    void setInts(const engine::KeyValues& values) override {
        steps.emplace_back();
        for (const auto& kv : values) {
            ++writes[kv.key];
            steps.back().insert(kv.key);
        }
        MemoryStore::setInts(values);
    }
    // The step that wrote key last, or empty.
    std::set<std::string> stepOf(const std::string& key) const {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            if (it->count(key)) return *it;
        return {};
    }
    std::map<std::string, int> writes;
    std::vector<std::set<std::string>> steps;
};

// What the level scene holds; tests change it before loading.
struct LevelScene {
    bool withSound = true;
    int markers = 5;
    int markerChildren = 3;
    std::vector<Gifts> musicGifts;
    std::vector<Gifts> wallpaperGifts;
    bool isTesting = false;
    int testingLevel = 1;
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

    if (c.withSound) {
        GameObject* so = make(s, "Sound", canvas);
        auto* sm = so->addComponent<SoundManager>();
        auto channel = [&](const std::string& name) {
            return engine::Ref<engine::AudioChannel>(make(s, name, so)->addComponent<engine::AudioChannel>());
        };
        sm->GPMusic = {"music/track0"};
        sm->BtnClickSound = "sfx/button_click";
        sm->coinAddingSound = "sfx/coin_loop";
        sm->winSound = "voice/win";
        sm->loseSound = "voice/lose";
        sm->levelCompleteEmojiSound = "sfx/level_complete_1";
        sm->levelCompleteBarSound = "sfx/level_complete_2";
        sm->levelCompleteBarFillerSound = "sfx/level_complete_3";
        sm->levelCompleteCoinGiftSound = "sfx/level_complete_4";
        sm->levelCompleteDRBtnSound = "sfx/level_complete_5";
        sm->levelCompleteNextBtnSound = "sfx/level_complete_6";
        sm->GPAudioChannel = channel("Music");
        sm->clickAudioChannel = channel("Click");
        sm->VoiceOverAudioChannel = channel("Voice");
        sm->CoinSoundAudioChannel = channel("Coins");
        sm->winPaneAudioChannel = channel("WinPanel");
    }

    GameObject* lo = make(s, "Level", canvas);
    auto* m = lo->addComponent<Manager>();
    m->isTesting = c.isTesting;
    m->testingLevel = c.testingLevel;
    m->redLine = "ui/line_red";
    m->musicGifts = c.musicGifts;
    m->wallpaperGifts = c.wallpaperGifts;

    GameObject* modes = make(s, "Modes", canvas);
    engine::Ref<GameObject>* roots[] = {&m->game3x3,     &m->game3x3x3,       &m->colorGame,  &m->dropTheEmoji,
                                        &m->dropByTheme, &m->EmojiConnection, &m->placeEmoji, &m->memoryGame};
    for (int i = 0; i < 8; ++i) *roots[i] = make(s, kModeRoots[i], modes, false);
    if (c.withDriver) {
        // One free row, so a hint or an auto-fill has something to do.
        auto* driver = m->game3x3->addComponent<hintAndAutoConnect>();
        GameObject* left = make(s, "Left", m->game3x3.get());
        left->addComponent<ItemHandler>();
        driver->objects1 = {engine::Ref<GameObject>(left)};
        driver->objects2 = {engine::Ref<GameObject>(make(s, "Right", m->game3x3.get()))};
    }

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

class ManagerTest : public ::testing::Test {
protected:
    testing_support::Harness h;
    LevelScene scene;
    CountingStore* store = nullptr;

    void SetUp() override {
        GameConstants::resetForNewRun();
        auto s = std::make_unique<CountingStore>();
        store = s.get();
        h.useStore(std::move(s));
        h.engine().addScene("Level", [this](engine::Scene& s) { buildLevelScene(s, scene); });
        h.engine().addScene("MainMenu", [](engine::Scene& s) { s.createObject("MenuStandIn"); });
    }
    void TearDown() override { GameConstants::resetForNewRun(); }

    // Plays `level` from the store, as a fresh load of the level scene does.
    void startLevel(int level, int intervals = 0) {
        if (level > 0) store->setInt("levelNo", level);
        if (intervals > 0) store->setInt("levelIntervels", intervals);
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
    float fill(const std::string& path) { return find(path)->getComponent<engine::Image>()->fillAmount(); }
    bool active(const std::string& path) {
        GameObject* g = find(path);
        return g && g->activeSelf();
    }
    GameObject* item(int i) { return find("Board/Item" + std::to_string(i)); }
    GameObject* line(int i) { return find("Board/Line" + std::to_string(i)); }
    std::string picture(int i) { return line(i)->getComponent<engine::Image>()->picture; }
    int stored(const std::string& key, int def = 0) { return store->getInt(key, def); }
    int events(const std::string& name) {
        int n = 0;
        for (auto& e : h.analytics().events()) n += e.status == "start" && e.name == name;
        return n;
    }
    int pauses() {
        int n = 0;
        for (auto& c : h.audio().calls()) n += c.op == "pause";
        return n;
    }
    int played(const std::string& clip, const std::string& op = "oneShot") {
        int n = 0;
        for (auto& c : h.audio().calls()) n += c.op == op && c.clip == clip;
        return n;
    }
    const std::vector<std::string>& winTriggers() { return manager().winPanelAnim->triggersSet(); }
    const std::vector<std::string>& giftBarTriggers() {
        return find("WinPanel/Gifts")->getComponent<engine::Animator>()->triggersSet();
    }
    static bool has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    // Steps until pred holds; returns the seconds it took (fails after `limit`).
    double advanceUntil(const std::function<bool()>& pred, double limit = 30) {
        const double t0 = h.now();
        while (!pred()) {
            if (h.now() - t0 > limit) {
                ADD_FAILURE() << "condition not reached within " << limit << " s";
                break;
            }
            h.step();
        }
        return h.now() - t0;
    }
    // Reports `rows` correct two-column connections.
    void connectAll(int rows) {
        for (int i = 0; i < rows; ++i) manager().updatePoints(item(i), item(i + 3), true, line(i));
    }
    // Which mode root the start-up switched on ("" for none, "many" for more than one).
    std::string activeMode() {
        std::string found;
        for (const char* r : kModeRoots)
            if (active(std::string("Modes/") + r)) found = found.empty() ? r : "many";
        return found;
    }
};

// ---------------------------------------------------------------- start-up and level bar

TEST_F(ManagerTest, FreshInstallWritesItsKeysAndHighlightsTheFirstMarker) {
    startLevel(0);
    EXPECT_EQ(stored("levelNo", -1), 1);
    EXPECT_EQ(stored("Score", -1), 0);
    EXPECT_EQ(stored("levelIntervels", -1), 5);
    EXPECT_EQ(stored("firstTimeAds"), 1);
    EXPECT_EQ(GameConstants::firstTimeAds, 1);
    EXPECT_EQ(GameConstants::currentLevel, 1);
    EXPECT_EQ(text("LevelNo"), "LEVEL 1");
    EXPECT_EQ(text("Score"), "0");
    EXPECT_EQ(text("WinPanel/Total"), "0");
    EXPECT_EQ(events(" Level 1 Start"), 1);
    EXPECT_EQ(manager().points, 100);

    GameObject* first = find("LevelBar/Marker0");
    EXPECT_TRUE(first->child(0)->activeSelf());
    EXPECT_FLOAT_EQ(first->localScale.x, 1.2f);
    EXPECT_FLOAT_EQ(first->localScale.y, 1.2f);
    EXPECT_FLOAT_EQ(first->localScale.z, 1.2f);
    for (int i = 1; i < 5; ++i) {
        GameObject* m = find("LevelBar/Marker" + std::to_string(i));
        EXPECT_FALSE(m->child(0)->activeSelf()) << i;
        EXPECT_FALSE(m->child(2)->activeSelf()) << i;
        EXPECT_FLOAT_EQ(m->localScale.x, 1.0f) << i;
    }
    EXPECT_EQ(text("LevelBar/Marker0/Label"), "scene") << "levels 1 to 5 keep the scene's labels";
}

TEST_F(ManagerTest, StoredBalanceAndKeysAreNotOverwritten) {
    store->setInt("Score", 750);
    startLevel(3, 5);
    EXPECT_EQ(stored("Score"), 750);
    EXPECT_EQ(store->writes["levelNo"], 1) << "only the test's own write";
    EXPECT_EQ(text("Score"), "750");
    EXPECT_EQ(text("LevelNo"), "LEVEL 3");
}

TEST_F(ManagerTest, TestingOverridePlaysItsLevelButTheGiftBarsKeepTheStoredOne) {
    scene.isTesting = true;
    scene.testingLevel = 4;
    startLevel(7, 11);
    EXPECT_EQ(manager().currentLevel, 4);
    EXPECT_EQ(GameConstants::currentLevel, 7);
    EXPECT_EQ(text("LevelNo"), "LEVEL 4");
    EXPECT_EQ(activeMode(), "ThreeColumns");
    EXPECT_EQ(events(" Level 4 Start"), 1);
}

struct BarCase {
    int level;
    int intervals;
    int highlighted;   // marker with the highlight; the ones before it are done
    std::string first; // label of marker 0 and gift point 1 ("scene" when untouched)
};

class LevelBar : public ManagerTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(LevelBar, MarksTheBlockAndLabelsItsLevels) {
    const BarCase c = GetParam();
    startLevel(c.level, c.intervals);
    for (int i = 0; i < 5; ++i) {
        GameObject* m = find("LevelBar/Marker" + std::to_string(i));
        EXPECT_EQ(m->child(2)->activeSelf(), i < c.highlighted) << "done mark " << i;
        EXPECT_EQ(m->child(0)->activeSelf(), i == c.highlighted) << "highlight " << i;
        EXPECT_FLOAT_EQ(m->localScale.x, i == c.highlighted ? 1.2f : 1.0f) << i;
    }
    EXPECT_FALSE(find("WinPanel/Gifts/CoinBar/Point1/Done")->activeSelf()) << "the gift bar moves only on a win";
    if (c.first == "scene") {
        EXPECT_EQ(text("LevelBar/Marker4/Label"), "scene");
        EXPECT_EQ(text("WinPanel/Gifts/CoinBar/Point5/Label"), "scene");
        return;
    }
    const int base = std::stoi(c.first);
    for (int i = 0; i < 5; ++i) {
        const std::string want = std::to_string(base + i);
        EXPECT_EQ(text("LevelBar/Marker" + std::to_string(i) + "/Label"), want);
        EXPECT_EQ(text("WinPanel/Gifts/CoinBar/Point" + std::to_string(i + 1) + "/Label"), want);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, LevelBar,
                         ::testing::Values(BarCase{5, 5, 4, "scene"}, BarCase{6, 11, 0, "6"}, BarCase{8, 11, 2, "6"},
                                           BarCase{10, 11, 4, "6"}, BarCase{11, 16, 0, "11"}));

TEST_F(ManagerTest, LevelBarWithFewerMarkersOrChildrenDrawsWhatItHas) {
    scene.markers = 2;
    scene.markerChildren = 1; // a highlight but no label and no done mark
    startLevel(9, 11);
    EXPECT_EQ(manager().currentLevel, 9);
    EXPECT_FALSE(find("LevelBar/Marker0/Highlight")->activeSelf()) << "marker 3 is the current one and is missing";
    EXPECT_EQ(text("WinPanel/Gifts/CoinBar/Point1/Label"), "6") << "the gift bar labels are still written";
    EXPECT_EQ(activeMode(), "TwoColumns");
}

// ---------------------------------------------------------------- mode choice

struct FixedMode {
    int level;
    std::string root;
    int rows;
};

class FirstFourLevels : public ManagerTest, public ::testing::WithParamInterface<FixedMode> {};

TEST_P(FirstFourLevels, PlayTheirFixedBoard) {
    const FixedMode c = GetParam();
    startLevel(c.level);
    EXPECT_EQ(activeMode(), c.root);
    EXPECT_EQ(manager().noOfElements, c.rows);
    EXPECT_EQ(manager().is3by3, c.root == "TwoColumns");
    EXPECT_EQ(manager().is3by3by3, c.root == "ThreeColumns");
}

INSTANTIATE_TEST_SUITE_P(Table, FirstFourLevels,
                         ::testing::Values(FixedMode{1, "TwoColumns", 2}, FixedMode{2, "TwoColumns", 3},
                                           FixedMode{3, "TwoColumns", 4}, FixedMode{4, "ThreeColumns", 3}));

// The draw is the first random number the level takes, so seeding the engine
// source and drawing once tells which d the start-up will see.
TEST_F(ManagerTest, DrawnModesFollowTheDrawForEveryValue) {
    std::map<int, uint64_t> seedFor;
    for (uint64_t seed = 1; seedFor.size() < 7 && seed < 500; ++seed) {
        engine::Random::seed(seed);
        seedFor.emplace(engine::Random::range(0, 7), seed);
    }
    ASSERT_EQ(seedFor.size(), 7u);
    const int rowsFor[] = {2, 3, 4, 3, 4, 3, 3};
    const char* sideFor[] = {"Colour",     "DropTheEmoji", "DropByTheme", "EmojiConnection",
                             "PlaceEmoji", "Memory",       "ThreeColumns"};
    for (auto [d, seed] : seedFor) {
        for (int level : {7, 8, 9}) {
            engine::Random::seed(seed);
            startLevel(level, 11);
            EXPECT_EQ(activeMode(), "TwoColumns") << "level " << level << " d " << d;
            EXPECT_EQ(manager().noOfElements, rowsFor[d]) << "level " << level << " d " << d;
        }
        engine::Random::seed(seed);
        startLevel(10, 11);
        EXPECT_EQ(activeMode(), sideFor[d]) << "d " << d;
        EXPECT_EQ(manager().is3by3, false) << "d " << d;
        EXPECT_EQ(manager().is3by3by3, d == 6) << "d " << d;
        EXPECT_EQ(manager().noOfElements, 3) << "d " << d;
    }
}

// ---------------------------------------------------------------- reports and judging

TEST_F(ManagerTest, ThreeRowBoardWithOneWrongLinkFailsOnTheThirdReport) {
    startLevel(2);
    h.advance(1); // the music is playing
    manager().updatePoints(item(0), item(3), true, line(0));
    manager().updatePoints(item(1), item(5), false, line(1));
    EXPECT_FALSE(manager().failed()) << "two of three rows are not yet judged";
    EXPECT_FALSE(active("FailedPanel"));
    manager().updatePoints(item(2), item(4), true, line(2));

    EXPECT_TRUE(manager().failed());
    EXPECT_EQ(picture(1), "ui/line_red");
    EXPECT_EQ(picture(0), "ui/line");
    EXPECT_EQ(picture(2), "ui/line");
    EXPECT_TRUE(active("FailedPanel"));
    EXPECT_EQ(events(" Level 2 Failed"), 1);
    EXPECT_EQ(played("voice/lose"), 1);
    EXPECT_EQ(pauses(), 1) << "the music channel is paused";
    EXPECT_EQ(stored("Game3x3No"), 0);

    // Every further evaluation of a failed board repeats the failed path.
    manager().updatePoints(item(2), item(4), true, line(2));
    EXPECT_EQ(events(" Level 2 Failed"), 2);
    EXPECT_EQ(played("voice/lose"), 2);
    h.advance(4);
    EXPECT_FALSE(active("WinPanel"));
    EXPECT_EQ(stored("levelNo"), 2);
}

TEST_F(ManagerTest, ATakenBackConnectionLeavesTheBoardIncomplete) {
    startLevel(2);
    manager().updatePoints(item(0), item(3), true, line(0));
    manager().updatePoints(item(1), item(4), true, line(1));
    engine::destroy(line(0));
    manager().updatePoints(item(2), item(5), true, line(2));
    EXPECT_EQ(manager().lines.size(), 2u);
    EXPECT_FALSE(manager().winStarted());
    // Linking the freed item again completes the board.
    manager().updatePoints(item(0), item(3), true, line(3));
    EXPECT_TRUE(manager().winStarted());
}

TEST_F(ManagerTest, AWonBoardIsJudgedOnceHoweverItsRecordsChangeAfterwards) {
    startLevel(2);
    connectAll(3);
    EXPECT_TRUE(manager().winStarted());
    EXPECT_EQ(stored("Game3x3No"), 1);
    EXPECT_EQ(GameConstants::Game3x3No, 1);

    // A redrawn link and a wrong one: the won board is not judged again.
    manager().updatePoints(item(0), item(3), true, line(3)); // same items, a new line
    manager().updatePoints(item(1), item(5), false, line(4));
    EXPECT_EQ(manager().lines.size(), 3u);
    EXPECT_EQ(stored("Game3x3No"), 1) << "one won board counts once";
    EXPECT_EQ(GameConstants::Game3x3No, 1);
    EXPECT_EQ(GameConstants::interAdCounter, 3);
    EXPECT_EQ(GameConstants::rewardedInterAdCounter, 1);
    EXPECT_FALSE(manager().failed());
    EXPECT_FALSE(active("FailedPanel"));

    h.advance(12);
    EXPECT_EQ(events(" Level 2 Complete"), 1);
    EXPECT_EQ(stored("Score"), 100) << "one count-up only";
}

TEST_F(ManagerTest, ThreeColumnTriplesJudgeAfterThreeRecordsAndRedBothLines) {
    startLevel(4);
    ASSERT_TRUE(manager().is3by3by3);
    manager().updatePoints(item(0), item(1), item(2), true, line(0), line(1));
    manager().updatePoints(item(0), item(1), item(2), true, line(0), line(1));
    EXPECT_EQ(manager().lines.size(), 1u) << "a triple sharing an item replaces its record";
    manager().updatePoints(item(3), item(4), item(5), false, line(2), line(3));
    EXPECT_FALSE(manager().failed());
    manager().updatePoints(item(6), item(7), item(8), true, line(4), line(5));

    EXPECT_TRUE(manager().failed());
    EXPECT_EQ(picture(2), "ui/line_red");
    EXPECT_EQ(picture(3), "ui/line_red");
    EXPECT_EQ(picture(4), "ui/line");
    EXPECT_EQ(events(" Level 4 Failed"), 1);
    EXPECT_EQ(stored("Game3x3x3No"), 0);
}

TEST_F(ManagerTest, WonThreeColumnBoardAdvancesItsOwnCounter) {
    startLevel(4);
    for (int r = 0; r < 3; ++r)
        manager().updatePoints(item(3 * r), item(3 * r + 1), item(3 * r + 2), true, line(2 * r), line(2 * r + 1));
    EXPECT_TRUE(manager().winStarted());
    EXPECT_EQ(stored("Game3x3x3No"), 1);
    EXPECT_EQ(GameConstants::Game3x3x3No, 1);
    EXPECT_EQ(stored("Game3x3No"), 0);
}

TEST_F(ManagerTest, SideGameEvaluationWithoutRecordsWinsAndLeavesTheBoardCounters) {
    engine::Random::seed(1);
    startLevel(5);
    ASSERT_FALSE(manager().is3by3by3) << "seed 1 draws a side game here";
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
    startLevel(2);
    manager().points = pay;
    GameConstants::interAdCounter = 3; // this win makes it due
    const int scoreWrites = store->writes["Score"];
    connectAll(3);
    EXPECT_EQ(GameConstants::interAdCounter, 4);
    EXPECT_EQ(events(" Level 2 Complete"), 1);
    EXPECT_FALSE(active("WinPanel"));
    // The whole win is stored in one step the moment the board is won.
    EXPECT_EQ(stored("levelNo"), 3);
    EXPECT_EQ(stored("Score"), 40 + pay);
    EXPECT_EQ(GameConstants::score, 40 + pay);
    EXPECT_EQ(store->stepOf("Score"), (std::set<std::string>{"Score", "levelNo", "Game3x3No"}));

    h.advance(1.05);
    EXPECT_TRUE(active("WinPanel"));
    EXPECT_EQ(played("voice/win"), 1);
    EXPECT_EQ(played("sfx/level_complete_1"), 1);
    EXPECT_EQ(text("WinPanel/Total"), "40") << "counting starts 2 s after the panel";

    h.advance(2.1);
    EXPECT_GT(std::stoi(text("WinPanel/Total")), 40);
    EXPECT_LT(std::stoi(text("WinPanel/Total")), 40 + pay);
    EXPECT_EQ(text("Score"), "40") << "the top label follows at the end of the count";
    EXPECT_EQ(played("sfx/coin_loop", "play"), 1);

    advanceUntil([&] { return manager().coinsCounted(); });
    EXPECT_EQ(stored("Score"), 40 + pay);
    EXPECT_EQ(GameConstants::score, 40 + pay);
    EXPECT_EQ(store->writes["Score"], scoreWrites + 1) << "the balance is stored once, with the win";
    EXPECT_EQ(text("WinPanel/Earned"), std::to_string(pay));
    EXPECT_EQ(text("WinPanel/Total"), std::to_string(40 + pay));
    EXPECT_EQ(text("Score"), std::to_string(40 + pay));
    EXPECT_EQ(played("sfx/coin_loop", "play"), 1) << "the coin loop starts once";
    EXPECT_FALSE(find("Score")->getComponent<engine::Animation>()->enabled());
    EXPECT_FALSE(find("WinPanel/Earned")->getComponent<engine::Animation>()->enabled());
    EXPECT_TRUE(find("WinPanel/Total")->getComponent<engine::Animation>()->enabled());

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

// ---------------------------------------------------------------- coin gift bar

TEST_F(ManagerTest, SixthLevelWonReachesPointOneAboutFourSecondsAfterTheCount) {
    startLevel(6, 11);
    connectAll(manager().noOfElements);
    h.advance(1.05);
    EXPECT_EQ(manager().giftBarIndex(), 0);
    EXPECT_FALSE(active("WinPanel/Gifts/CoinBar/Point1/Done"));
    EXPECT_FLOAT_EQ(fill("WinPanel/Gifts/CoinBar/Fill"), 0.0f);

    advanceUntil([&] { return manager().coinsCounted(); });
    h.advance(3.9);
    EXPECT_FALSE(active("WinPanel/Gifts/CoinBar/Point1/Done"));
    h.advance(0.2);
    EXPECT_TRUE(active("WinPanel/Gifts/CoinBar/Point1/Done"));
    EXPECT_NEAR(fill("WinPanel/Gifts/CoinBar/Fill"), 0.2f, 1e-6);
    EXPECT_EQ(manager().giftBarIndex(), 1);
    EXPECT_FALSE(active("WinPanel/Gifts/CoinBar/Point2/Done"));
    h.advance(3);
    EXPECT_FALSE(active("GiftPanelCoins"));
    EXPECT_EQ(stored("Score"), 100);
}

// ---------------------------------------------------------------- milestone bars

TEST_F(ManagerTest, LevelAboveTheLastMilestoneLeavesTheBarsAsTheSceneHasThem) {
    scene.musicGifts = {Gifts{{}, 5, 10, 2, false}};
    scene.wallpaperGifts = {Gifts{{}, 0, 20, 3, false}}; // a zero stretch: skipped, not divided by
    startLevel(20, 21);
    manager().WINORFAIL();
    h.advance(15);
    for (const char* bar : {"Music", "Wallpaper"}) {
        EXPECT_FLOAT_EQ(fill(std::string("WinPanel/Gifts/") + bar + "Bar"), 0.25f) << bar;
        EXPECT_EQ(text(std::string("WinPanel/Gifts/") + bar + "Percent"), "scene") << bar;
        EXPECT_EQ(text(std::string("WinPanel/Gifts/") + bar + "Level"), "scene") << bar;
    }
    EXPECT_FALSE(active("GiftPanelMusic"));
    EXPECT_FALSE(active("GiftPanelWallpaper"));
}

// ---------------------------------------------------------------- one step per win

TEST_F(ManagerTest, WonGiftLevelIsStoredInOneStepAndSurvivesLeavingAtOnce) {
    scene.musicGifts = {Gifts{{}, 5, 10, 2, false}};
    scene.wallpaperGifts = {Gifts{{}, 5, 10, 3, false}};
    store->setInt("Score", 40);
    startLevel(10, 11);
    manager().WINORFAIL();

    std::set<std::string> step = store->stepOf("levelNo");
    for (const char* key :
         {"Score", "levelNo", "levelIntervels", "music_2", "currentMusic", "wallpaper_3", "currentwallpaper"})
        EXPECT_EQ(step.count(key), 1u) << key << " belongs to the win's one step";
    EXPECT_EQ(stored("Score"), 40 + 100 + Manager::kCoinGift);
    EXPECT_EQ(stored("levelNo"), 11);
    EXPECT_EQ(stored("levelIntervels"), 16);
    EXPECT_EQ(stored("music_2"), 1);
    EXPECT_EQ(stored("wallpaper_3"), 1);
    EXPECT_EQ(text("Score"), "40") << "the labels catch up on the win panel";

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
    scene.musicGifts = {Gifts{{}, 5, 10, 2, false}};
    startLevel(10, 11);
    manager().WINORFAIL();
    const auto steps = store->steps.size();
    h.advance(20);
    EXPECT_TRUE(active("GiftPanelMusic"));
    EXPECT_TRUE(active("GiftPanelCoins"));
    EXPECT_EQ(text("Score"), "140");
    EXPECT_EQ(text("WinPanel/Total"), "140");
    EXPECT_EQ(store->steps.size(), steps);
}

TEST_F(ManagerTest, PayRaisedDuringTheCountUpIsStoredInAStepOfItsOwn) {
    startLevel(2);
    manager().WINORFAIL();
    EXPECT_EQ(stored("Score"), 100);
    h.advance(3.5); // the count-up is under way
    ASSERT_FALSE(manager().coinsCounted());
    const auto steps = store->steps.size();
    manager().raisePay(200);
    EXPECT_EQ(store->steps.size(), steps + 1);
    EXPECT_EQ(store->stepOf("Score"), std::set<std::string>{"Score"});
    EXPECT_EQ(stored("Score"), 200);
    advanceUntil([&] { return manager().coinsCounted(); });
    EXPECT_EQ(text("WinPanel/Earned"), "200");
    EXPECT_EQ(text("WinPanel/Total"), "200");
    EXPECT_EQ(text("Score"), "200");

    manager().raisePay(300); // too late: nothing is left to count
    EXPECT_EQ(stored("Score"), 200);
}

TEST_F(ManagerTest, PayRaisedBeforeTheWinIsPartOfIt) {
    startLevel(2);
    manager().raisePay(200);
    manager().WINORFAIL();
    EXPECT_EQ(stored("Score"), 200);
}

TEST_F(ManagerTest, CoinsStopAtTheThirtyTwoBitLimit) {
    store->setInt("Score", INT32_MAX - 50);
    startLevel(5, 11);
    manager().WINORFAIL();
    EXPECT_EQ(stored("Score"), INT32_MAX);
    for (int i = 0; i < 60 * 20; ++i) {
        h.step();
        ASSERT_NE(text("WinPanel/Total").front(), '-') << "after " << i << " frames";
        ASSERT_NE(text("Score").front(), '-');
    }
    EXPECT_EQ(text("Score"), std::to_string(INT32_MAX));
    manager().coinsOnVideo();
    manager().giveDoubleReward(100);
    EXPECT_EQ(stored("Score"), INT32_MAX);
    EXPECT_EQ(GameConstants::score, INT32_MAX);
}

// ---------------------------------------------------------------- buttons

struct SkipCase {
    int level;
    int intervalsBefore;
    int intervalsAfter;
};

class Skip : public ManagerTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(Skip, StoresTheNextLevelAndReloads) {
    const SkipCase c = GetParam();
    startLevel(c.level, c.intervalsBefore);
    manager().skipLevel();
    h.step();
    h.step();
    EXPECT_EQ(stored("levelNo"), c.level + 1);
    EXPECT_EQ(stored("levelIntervels"), c.intervalsAfter);
    EXPECT_EQ(played("sfx/button_click"), 0) << "no click sound";
    // The reloaded scene plays the next level.
    ASSERT_TRUE(Manager::instance);
    EXPECT_EQ(manager().currentLevel, c.level + 1);
    EXPECT_EQ(text("LevelNo"), "LEVEL " + std::to_string(c.level + 1));
    if (c.level == 5) {
        EXPECT_EQ(text("LevelBar/Marker0/Label"), "6");
        EXPECT_EQ(text("LevelBar/Marker4/Label"), "10");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Skip, ::testing::Values(SkipCase{5, 5, 11}, SkipCase{7, 11, 11}));

TEST_F(ManagerTest, RestartNextAndHomeLoadTheirScenes) {
    startLevel(3);
    manager().restart();
    h.step();
    h.step();
    EXPECT_EQ(h.engine().activeSceneName(), "Level");
    EXPECT_EQ(manager().currentLevel, 3) << "an unfinished level is replayed";
    manager().NextClick();
    h.step();
    h.step();
    EXPECT_EQ(h.engine().activeSceneName(), "Level");
    manager().onHomeClick();
    h.step();
    EXPECT_EQ(h.engine().activeSceneName(), "MainMenu");
    EXPECT_FALSE(Manager::instance);
}

TEST_F(ManagerTest, DoubleRewardAddsToTheStoredBalanceAndShowsTwiceTheReward) {
    startLevel(3);
    store->setInt("Score", 1000);
    manager().giveDoubleReward(100);
    EXPECT_EQ(stored("Score"), 1100);
    EXPECT_EQ(GameConstants::score, 1100);
    EXPECT_EQ(text("Score"), "1100");
    EXPECT_EQ(text("WinPanel/Total"), "1100");
    EXPECT_EQ(text("WinPanel/Earned"), "200");
}

TEST_F(ManagerTest, CoinsOnVideoAddsTwoHundredEachTime) {
    store->setInt("Score", 50);
    startLevel(3);
    find("NoCoinsPanel")->setActive(true);
    manager().coinsOnVideo();
    EXPECT_EQ(stored("Score"), 250);
    EXPECT_FALSE(active("NoCoinsPanel"));
    manager().coinsOnVideo();
    EXPECT_EQ(stored("Score"), 450);
    EXPECT_EQ(GameConstants::score, 450);
    EXPECT_EQ(text("Score"), "450");
    EXPECT_EQ(played("sfx/button_click"), 2);
}

TEST_F(ManagerTest, HintWhileTheHandShowsOnlyClicks) {
    startLevel(3);
    manager().hintShowing = true;
    manager().showHint();
    EXPECT_EQ(GameConstants::hints, 1);
    EXPECT_FALSE(store->hasKey("Hints"));
    EXPECT_FALSE(active("PowerUpPanel"));
    EXPECT_EQ(played("sfx/button_click"), 1);
}

TEST_F(ManagerTest, PowerUpsWithoutADriverAreNotSpent) {
    startLevel(3);
    ASSERT_FALSE(manager().hintAndAutoConnect);
    manager().showHint();
    manager().AutoConnect();
    EXPECT_EQ(GameConstants::hints, 1);
    EXPECT_EQ(GameConstants::autoFill, 1);
    EXPECT_FALSE(active("PowerUpPanel"));
}

struct StockCase {
    const char* name;
    void (Manager::*button)();
    int hintsAfter;
    int autoFillAfter;
};

class WithStock : public ManagerTest, public ::testing::WithParamInterface<StockCase> {};

// The board's driver registers itself when the start-up switches the board on.
TEST_P(WithStock, SpendsOneOfItsOwnKindAndStoresIt) {
    const StockCase c = GetParam();
    store->setInt("firstTimeHint", 1);
    scene.withDriver = true;
    startLevel(3);
    ASSERT_TRUE(manager().hintAndAutoConnect) << "registered by the board when it was switched on";
    (manager().*c.button)();
    EXPECT_EQ(GameConstants::hints, c.hintsAfter);
    EXPECT_EQ(GameConstants::autoFill, c.autoFillAfter);
    EXPECT_EQ(stored("Hints", 1), c.hintsAfter);
    EXPECT_EQ(stored("autoFill", 1), c.autoFillAfter);
    EXPECT_FALSE(active("PowerUpPanel"));
}

INSTANTIATE_TEST_SUITE_P(Buttons, WithStock,
                         ::testing::Values(StockCase{"hint", &Manager::showHint, 0, 1},
                                           StockCase{"firstTimeHint", &Manager::showFirstTimeHint, 1, 1},
                                           StockCase{"autoFill", &Manager::AutoConnect, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EmptyStockCase {
    const char* name;
    void (Manager::*button)();
    bool hint;
};

class EmptyStock : public ManagerTest, public ::testing::WithParamInterface<EmptyStockCase> {};

TEST_P(EmptyStock, OpensThePowerUpPanelAndClosingItSpendsNothing) {
    const EmptyStockCase c = GetParam();
    store->setInt("Hints", 0);
    store->setInt("autoFill", 0);
    startLevel(3);
    (manager().*c.button)();
    EXPECT_TRUE(active("PowerUpPanel"));
    EXPECT_EQ(manager().hintClicked, c.hint);
    EXPECT_EQ(manager().autoFillClicked, !c.hint);
    manager().OnClosePowerUpClicked();
    EXPECT_FALSE(active("PowerUpPanel"));
    EXPECT_FALSE(manager().hintClicked);
    EXPECT_FALSE(manager().autoFillClicked);
    EXPECT_EQ(GameConstants::hints, 0);
    EXPECT_EQ(GameConstants::autoFill, 0);
    EXPECT_EQ(played("sfx/button_click"), 2);
}

INSTANTIATE_TEST_SUITE_P(Buttons, EmptyStock,
                         ::testing::Values(EmptyStockCase{"hint", &Manager::showHint, true},
                                           EmptyStockCase{"firstTimeHint", &Manager::showFirstTimeHint, true},
                                           EmptyStockCase{"autoFill", &Manager::AutoConnect, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerTest, PauseAndResumeDriveTheMusicAndThePanel) {
    startLevel(3);
    h.advance(1);
    manager().pause();
    EXPECT_TRUE(active("PausePanel"));
    EXPECT_EQ(pauses(), 1);
    manager().resume();
    EXPECT_FALSE(active("PausePanel"));
    int resumes = 0;
    for (auto& call : h.audio().calls()) resumes += call.op == "resume";
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(played("sfx/button_click"), 2);
}

// Without a sound manager every sound is skipped and nothing crashes.
TEST_F(ManagerTest, AWholeLevelPlaysWithoutASoundManager) {
    scene.withSound = false;
    startLevel(5);
    manager().pause();
    manager().resume();
    manager().WINORFAIL();
    h.advance(20);
    EXPECT_EQ(stored("Score"), 140);
    EXPECT_TRUE(has(winTriggers(), "btnNext"));
    // A won board is not judged again, so a wrong record afterwards fails nothing.
    manager().updatePoints(item(0), item(1), false, line(0));
    manager().WINORFAIL();
    EXPECT_FALSE(active("FailedPanel"));
    EXPECT_TRUE(h.audio().calls().empty());
}

} // namespace
