// The puzzle scene played with keys only: the focus, Enter, the back key, and
// the win panel hurried by a tap.
#include <gtest/gtest.h>

#include "connect/ItemHandler.h"
#include "tests/game/PuzzleFixture.h"

using engine::GameObject;
using engine::Key;
using testing_support::PuzzleFixture;

namespace {

// Drives a level through the harness `h` by moving the engine's keyboard focus to an object and
// pressing Enter, then reads the result from the scene tree, the manager and the store. Helpers
// build on one another: tabTo brings the focus to an object, press adds Enter, and solveByKeys
// presses both halves of each pair. HurriedWin reuses the fixture to play one level twice in a
// single test, taking a WinEnd snapshot after each run and comparing the two. Each run needs
// startLevel before it looks up items, and the save must hold the wanted level before that.
class KeyboardPlayTest : public PuzzleFixture {
protected:
    GameObject* focus() { return h.engine().keyboardFocus(); }
    // Tabs until the focus is on `target`; fails when a full round never reaches it.
    void tabTo(GameObject* target) {
        ASSERT_NE(target, nullptr);
        // The focus may already sit on the target while its ring is hidden; the loop below would
        // then send no key at all and leave the ring hidden.
        if (!h.engine().focusRingVisible()) h.key(Key::Tab);
        // The cap of 64 presses turns an unreachable target into a failed assertion instead of an
        // endless loop.
        for (int i = 0; i < 64 && focus() != target; ++i) h.key(Key::Tab);
        ASSERT_EQ(focus(), target) << target->name << " is never reached by Tab";
    }
    void press(GameObject* target) {
        tabTo(target);
        h.key(Key::Enter);
    }
    void solveByKeys() {
        // The left items are listed once, before the first press, and each is matched to the right
        // item of the same name.
        for (GameObject* left : items("Left")) {
            GameObject* right = item("Right", left->name);
            press(left);
            press(right);
        }
    }
    // A path that finds nothing reads as inactive, so a loop can poll for a panel that may not be
    // there yet.
    bool active(const std::string& path) {
        GameObject* g = h.find(path);
        return g && g->activeInHierarchy();
    }
    std::string text(const std::string& path) {
        GameObject* g = h.find(path);
        auto* t = g ? g->getComponent<engine::Text>() : nullptr;
        return t ? t->text : "";
    }
};

TEST_F(KeyboardPlayTest, ALevelIsWonAndLeftWithKeysOnly) {
    startLevel();
    ASSERT_NE(activeSet(), nullptr);
    solveByKeys();
    EXPECT_EQ(manager().lines.size(), items("Left").size());
    // Read before any time is advanced: the next level is already stored when the win panel is
    // still to be waited for.
    EXPECT_EQ(stored("levelNo"), 2);
    h.advance(1.5);
    ASSERT_TRUE(active("Canvas/WinPanel"));
    // The panel's own buttons are what the focus can reach now, not the board.
    for (GameObject* g : h.engine().focusTargets()) EXPECT_TRUE(g->findChild("Label") || g->name != "Item") << g->name;
    h.key(Key::Back); // hurries the panel
    h.advance(0.5);
    ASSERT_TRUE(active("Canvas/WinPanel/Card/Next"));
    press(h.find("Canvas/WinPanel/Card/Next"));
    h.advance(0.5);
    EXPECT_EQ(manager().currentLevel, 2) << "NEXT loaded the next level";
}

TEST_F(KeyboardPlayTest, ArrowsMoveToTheNearestControlThatWay) {
    startLevel();
    std::vector<GameObject*> left = items("Left"), right = items("Right");
    ASSERT_GE(left.size(), 2u);
    tabTo(left[0]);
    h.key(Key::Down);
    EXPECT_EQ(focus(), left[1]);
    h.key(Key::Up);
    EXPECT_EQ(focus(), left[0]);
    h.key(Key::Right);
    // Expects the two columns to be listed in matching rows, so that index 0 on the left faces
    // index 0 on the right.
    EXPECT_EQ(focus(), right[0]);
    h.key(Key::Up);
    EXPECT_NE(focus(), right[0]) << "above the board sit the top bar's controls";
    // Screen y grows upward, so a larger y means higher on the screen.
    EXPECT_GT(h.screenPoint(focus()).y, h.screenPoint(right[0]).y);
}

TEST_F(KeyboardPlayTest, BackPausesClosesPanelsAndLeavesTheFailedPanelToThePlayer) {
    startLevel();
    h.key(Key::Back);
    EXPECT_TRUE(active("Canvas/PausePanel"));
    // Under the pause panel the board is out of reach.
    for (GameObject* g : h.engine().focusTargets()) EXPECT_TRUE(g->parent() && g->parent()->name == "Card") << g->name;
    h.key(Key::Back);
    h.advance(0.5);
    EXPECT_FALSE(active("Canvas/PausePanel"));

    // Opened directly rather than through play; the Back press after it must close this panel and
    // not also open the pause panel.
    manager().powerUpPanel->setActive(true);
    h.advance(0.3);
    h.key(Key::Back);
    EXPECT_FALSE(active("Canvas/PowerUpPanel")) << "closed by its close button";
    EXPECT_FALSE(active("Canvas/PausePanel"));

    manager().failedPanel->setActive(true);
    h.advance(2);
    h.key(Key::Back);
    EXPECT_TRUE(active("Canvas/FailedPanel"));
    EXPECT_FALSE(active("Canvas/PausePanel"));
}

// The same win, once left to run and once hurried by a tap on the panel.
struct WinEnd {
    double nextAfter = -1; // seconds from the panel's first frame
    int score = 0;
    std::string earned, total, topBar, music, wallpaper;
    bool coinGiftPanel = false;
    int gifts = 0;
};

class HurriedWin : public KeyboardPlayTest, public ::testing::WithParamInterface<int> {
protected:
    WinEnd play(bool hurry) {
        WinEnd end;
        h.store().setInt("levelNo", GetParam());
        startLevel();
        // A null set means the level has no columns to solve, so the win is triggered on the
        // manager directly.
        if (activeSet())
            solve();
        else
            manager().WINORFAIL(); // a side game's board, complete
        for (int i = 0; i < 600 && !active("Canvas/WinPanel"); ++i) h.step();
        EXPECT_TRUE(active("Canvas/WinPanel"));
        // Time zero for nextAfter, taken on the first frame that shows the panel; the 0.3 s before
        // the tap therefore counts too.
        const double shown = h.now();
        if (hurry) {
            h.advance(0.3);
            h.tap(h.find("Canvas/WinPanel/Card/Party"));
        }
        while (!active("Canvas/WinPanel/Card/Next") && h.now() - shown < 40) h.step();
        // The wait gives up after 40 s, so a value near 40 means the Next button never appeared.
        end.nextAfter = h.now() - shown;
        h.advance(1);
        end.score = stored("Score");
        end.earned = text("Canvas/WinPanel/Card/Earned");
        end.total = text("Canvas/WinPanel/Card/TotalRow/Total");
        end.topBar = text("Canvas/TopBar/Coins/Score");
        end.music = text("Canvas/WinPanel/Card/MusicGift/Percent");
        end.wallpaper = text("Canvas/WinPanel/Card/WallpaperGift/Percent");
        end.coinGiftPanel = active("Canvas/GiftPanelCoins");
        end.gifts = manager().giftBarIndex();
        return end;
    }
};

TEST_P(HurriedWin, EndsAsTheFullRunEndsWithinASecond) {
    const WinEnd slow = play(false);
    // The same player again, from a fresh save.
    GameConstants::resetForNewRun();
    // Without a fresh store the second run would start from the first run's coins and level, and
    // the totals could not be compared.
    h.useStore(std::make_unique<platform::MemoryStore>());
    h.audio().clear();
    const WinEnd fast = play(true);
    EXPECT_GT(slow.nextAfter, 8) << "untouched, the panel keeps its own pace";
    // The 0.3 s before the tap plus one second: Next appearing at 1.1 s passes, 0.8 s after the
    // tap.
    EXPECT_LT(fast.nextAfter, 0.3 + 1.0);
    EXPECT_EQ(fast.score, slow.score);
    EXPECT_EQ(fast.earned, slow.earned);
    EXPECT_EQ(fast.total, slow.total);
    EXPECT_EQ(fast.topBar, slow.topBar);
    EXPECT_EQ(fast.music, slow.music);
    EXPECT_EQ(fast.wallpaper, slow.wallpaper);
    EXPECT_EQ(fast.coinGiftPanel, slow.coinGiftPanel);
    EXPECT_EQ(fast.gifts, slow.gifts);
    // Equal runs could still be equally wrong, so this pins the outcome itself: 5 % 5 is 0 and
    // expects the panel, 2 % 5 is 2 and expects none.
    EXPECT_EQ(fast.coinGiftPanel, GetParam() % 5 == 0);
    for (const auto& c : h.audio().calls())
        if (c.clip.find("coin") != std::string::npos) {
            EXPECT_NE(c.op, "play") << "no coin loop left running";
        }
}

// Level 5 also reveals the coin gift; level 2 pays with no gift.
INSTANTIATE_TEST_SUITE_P(Levels, HurriedWin, ::testing::Values(2, 5));

} // namespace
