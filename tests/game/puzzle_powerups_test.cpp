// Taps, auto-fill, hints, power-up purchases and the gift bars, played through
// the real puzzle scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "connect/ItemHandler.h"
#include "connect/hintAndAutoConnect.h"
#include "level/giftPointVal.h"
#include "menu/SoundManager.h"
#include "menu/changeWallPapers.h"
#include "tests/game/PuzzleFixture.h"

using engine::GameObject;
using testing_support::PuzzleFixture;

namespace {

// Drives the puzzle scene by taps and simulated time, and checks links, reported lines, stored
// balances and the gift bars after a win. Most tests follow one path: plant the level and stocks
// in the store, start the level, act, advance the clock, then read the manager, the panels and the
// store. The planted values must come before the start. Tests that run several levels on one
// harness also reset GameConstants between them, because it outlives a scene. Win tests often call
// WINORFAIL directly instead of solving the board.
class PuzzlePowerUpsTest : public PuzzleFixture {
protected:
    // Passes a missing item on as a null handler instead of failing here.
    ItemHandler* handler(GameObject* item) { return item ? item->getComponent<ItemHandler>() : nullptr; }
    void tapItem(GameObject* item) { h.tap(face(item)); }
    GameObject* hand() { return h.find("Canvas/Hand"); }
    bool panelOpen(const std::string& name) { return h.find("Canvas/" + name)->activeSelf(); }
    void clickIn(const std::string& path) { h.tap(h.find(path)); }
    static bool has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    // The triggers are kept as a list, so a test can look for one after it was fired.
    const std::vector<std::string>& winTriggers() { return manager().winPanelAnim->triggersSet(); }
    // The coin gift bar's block carries the bar's own animations.
    const std::vector<std::string>& giftBarTriggers() {
        return manager().giftLevelbar->parent()->getComponent<engine::Animator>()->triggersSet();
    }
    // Points are numbered from 1, so j runs from 1 to 5 and not from 0.
    GameObject* giftPointObj(int j) { return manager().giftLevelbar->findChild("Point" + std::to_string(j)); }
    // The third child of a point is its done mark.
    bool pointDone(int j) { return giftPointObj(j)->child(2)->activeSelf(); }
    float coinBarFill() { return manager().giftFillerBar->fillAmount(); }
    // Returns the number of plays, not a yes or no, so callers compare it with 1 or 2.
    int playedOnce(const std::string& clip) { return h.countPlayed(clip); }
    SoundManager& sound() { return *SoundManager::instance; }
};

// A second tap in the same column replaces the selection. No line may be reported until an item of
// the other column is tapped, and then the link belongs to the second left item.
TEST_F(PuzzlePowerUpsTest, TappingLeftThenRightConnectsAndTwoLeftTapsMoveTheSelection) {
    h.store().setInt("levelNo", 3);
    startLevel();
    auto left = items("Left");
    const int praise = h.countPlayed("voice/positive");
    tapItem(left[0]);
    tapItem(left[1]);
    EXPECT_FALSE(left[0]->getComponent<engine::Image>()->enabled()) << "the first selection's frame goes off";
    EXPECT_TRUE(left[1]->getComponent<engine::Image>()->enabled());
    EXPECT_TRUE(manager().lines.empty());
    EXPECT_EQ(lineCount(), 0);
    tapItem(item("Right", left[1]->name));
    ASSERT_EQ(manager().lines.size(), 1u);
    EXPECT_TRUE(manager().lines[0].isMatched);
    EXPECT_EQ(handler(left[1])->matchedItem.get(), item("Right", left[1]->name));
    EXPECT_TRUE(linked(left[1], item("Right", left[1]->name)));
    EXPECT_EQ(h.countPlayed("voice/positive"), praise + 1);
    EXPECT_EQ(lineCount(), 1);
}

// On three columns a line is reported only when the whole triple stands. The left and middle link
// after two taps is drawn, but manager().lines stays empty and no voice plays until the right item
// joins.
TEST_F(PuzzlePowerUpsTest, ThreeColumnTapsReportTheTripleOnceAfterTheThirdTap) {
    h.store().setInt("levelNo", 4);
    startLevel();
    GameObject* l = items("Left").front();
    GameObject* m = item("Middle", l->name);
    GameObject* r = item("Right", l->name);
    const int praise = h.countPlayed("voice/positive");
    tapItem(l);
    tapItem(m);
    EXPECT_TRUE(linked(l, m));
    EXPECT_TRUE(manager().lines.empty());
    tapItem(r);
    // The middle item is the hub: both outer items link to it, and it keeps one partner in
    // matchedItem and the other in matchedItemRight.
    EXPECT_TRUE(linked(r, m));
    ASSERT_EQ(manager().lines.size(), 1u);
    EXPECT_TRUE(manager().lines[0].isMatched);
    EXPECT_EQ(h.countPlayed("voice/positive"), praise + 1);
    // The selection is static, so one left over would pair with the next tap, even on another
    // board.
    EXPECT_FALSE(ItemHandler::clickedObject1);
    EXPECT_FALSE(ItemHandler::clickedObject2);

    // Tapping the middle item of a whole triple takes both links back.
    h.advance(0.3); // past the double-press guard
    tapItem(m);
    EXPECT_FALSE(handler(m)->matchedItem);
    EXPECT_FALSE(handler(m)->matchedItemRight);
    EXPECT_FALSE(handler(l)->matchedItem);
    EXPECT_FALSE(handler(r)->matchedItem);
    EXPECT_FALSE(lit(l));
    EXPECT_FALSE(lit(r));
    EXPECT_EQ(lineCount(), 0);
}

TEST_F(PuzzlePowerUpsTest, AutoFillOnAThreeColumnBoardDrawsTwoLinesAndReportsOnce) {
    h.store().setInt("levelNo", 4);
    startLevel();
    // The first authored row's middle item starts with a wrong left partner.
    const std::vector<GameObject*> rows = authoredLeft();
    // Two rows are the least that can give the middle item a wrong partner.
    ASSERT_GE(rows.size(), 2u);
    GameObject* left = rows[0];
    GameObject* wrongLeft = rows[1];
    GameObject* middle = item("Middle", left->name);
    GameObject* right = item("Right", left->name);
    connect(wrongLeft, middle);
    ASSERT_TRUE(linked(wrongLeft, middle));
    int praise = h.countPlayed("voice/positive");
    // Both voice counts are taken after the wrong link is made, so only what auto-fill causes is
    // measured.
    const int blame = h.countPlayed("voice/negative");
    clickIn("Canvas/BottomBar/AutoFill");
    EXPECT_TRUE(linked(left, middle));
    EXPECT_TRUE(linked(right, middle));
    // Auto-fill has to free the wrong partner as well; otherwise it would keep a link to a middle
    // item that is now taken.
    EXPECT_FALSE(handler(wrongLeft)->matchedItem);
    // Two lines on screen make one entry in manager().lines, which holds them as line and line2.
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(h.countPlayed("voice/negative"), blame) << "one voice-over for the one report";
    ASSERT_EQ(manager().lines.size(), 1u);
    EXPECT_TRUE(manager().lines[0].isMatched);
    EXPECT_TRUE(manager().lines[0].line);
    EXPECT_TRUE(manager().lines[0].line2);
    EXPECT_EQ(h.countPlayed("voice/positive"), praise + 1);
    EXPECT_EQ(stored("autoFill", -1), 0) << "the free auto-fill is spent and stored";
}

TEST_F(PuzzlePowerUpsTest, FreeFirstHintComesThreeSecondsAfterTheFirstBoardAndNeverAgain) {
    h.store().setInt("levelNo", 1);
    h.load("Pictolink");
    // The limit of 300 steps keeps the test from hanging if the board never comes on.
    for (int i = 0; i < 300 && !activeSet(); ++i) h.step(); // until the board is switched on
    ASSERT_NE(activeSet(), nullptr);
    EXPECT_EQ(stored("firstTimeHint"), 1) << "marked as seen when the board starts";
    // The clock is read on both sides of the 3 s mark: 1.0 + 1.8 = 2.8 s is too early, and 0.3 s
    // more makes 3.1 s. The hand itself is looked for only at 5.1 s, as it may appear a little
    // after hintShowing is set.
    h.advance(1.0);
    EXPECT_FALSE(hand()->activeSelf());
    h.advance(1.8);
    EXPECT_FALSE(manager().hintShowing) << "not before 3 s";
    h.advance(0.3);
    EXPECT_TRUE(manager().hintShowing);
    h.advance(2.0);
    EXPECT_TRUE(hand()->activeSelf()) << "the hand shows about 3 s after the board appears";
    EXPECT_EQ(stored("Hints", 1), 1) << "no hint is spent";
    EXPECT_EQ(stored("firstTimeHint"), 1);
    // Acts like a new start of the game: the values in memory go, while the store keeps
    // firstTimeHint at 1. Six seconds are then twice the wait after which the free hint would
    // come.
    GameConstants::resetForNewRun();
    h.load("Pictolink");
    h.advance(6.0);
    EXPECT_FALSE(hand()->activeSelf()) << "later boards show no free hint";
}

TEST_F(PuzzlePowerUpsTest, HintHandTravelsToThePartnerOfTheFirstUnlinkedRow) {
    h.store().setInt("levelNo", 3);
    // Marks the free hint as seen, so that the hand can only come from the button tapped below.
    h.store().setInt("firstTimeHint", 1);
    startLevel();
    clickIn("Canvas/BottomBar/Hint");
    ASSERT_TRUE(hand()->activeSelf());
    auto* set = activeSet();
    auto* hint = set->getComponent<hintAndAutoConnect>();
    ASSERT_NE(hint, nullptr);
    GameObject* target = hint->targetObject.get();
    ASSERT_NE(target, nullptr);
    // The first authored row that is on the board, whatever its place on screen.
    GameObject* firstRow = nullptr;
    // The objects are walked in authored order and inactive ones are skipped, since not every
    // authored row needs to be on this board.
    for (auto& o : hint->objects1)
        if (o && o->activeSelf()) {
            firstRow = o.get();
            break;
        }
    EXPECT_EQ(target->name, firstRow->name);
    float closest = 1e9f;
    // The closest approach is kept instead of the last position, because the hand does not stay at
    // the partner.
    for (int i = 0; i < 90; ++i) {
        h.step();
        closest = std::min(closest, engine::Vec3::distance(hand()->position(), target->position()));
    }
    // The hand counts as arrived within 50 units; the extra 1 is slack for rounding and for the
    // step it stops on.
    EXPECT_LE(closest, 50.0f + 1.0f);
    // The fallback of -1 tells a stored 0 apart from a key that was never written.
    EXPECT_EQ(stored("Hints", -1), 0);
}

TEST_F(PuzzlePowerUpsTest, HintHandGoesFromTheFirstFreeRowToItsPartnerAgainAndAgain) {
    h.store().setInt("levelNo", 3);
    h.store().setInt("firstTimeHint", 1);
    startLevel();
    const std::vector<GameObject*> rows = authoredLeft();
    ASSERT_GE(rows.size(), 2u);
    // With row 0 linked, the hint has to pass over it and start at row 1.
    connect(rows[0], item("Right", rows[0]->name)); // the first authored row is taken
    h.step();

    clickIn("Canvas/BottomBar/Hint");
    // The hand starts 50 to the right and 50 up from the left item, not on its centre.
    const engine::Vec3 startAt = rows[1]->position() + engine::Vec3{50, 50, 0};
    EXPECT_EQ(hint().startHandPosition, startAt);
    // The tap lets the engine run, so the hand may already have moved; 17 units leave room for one
    // step.
    EXPECT_LE(engine::Vec3::distance(hand()->position(), startAt), 17.f) << "put there, then one step on its way";
    EXPECT_TRUE(hand()->activeSelf());
    EXPECT_TRUE(manager().hintShowing);

    const engine::Vec3 target = item("Right", rows[1]->name)->position();
    float closest = 1e9f;
    bool restarted = false;
    for (int i = 0; i < 120 && !restarted; ++i) {
        h.step();
        float d = engine::Vec3::distance(hand()->position(), target);
        if (d < closest) closest = d;
        // Back at the start, one step along, after having reached the partner.
        restarted = closest <= 50 && engine::Vec3::distance(hand()->position(), startAt) <= 20;
    }
    EXPECT_LE(closest, 50.f);
    // A step covers no more than about 17 units, so the first position inside 50 is still some 33
    // away. A value below 30 would mean the hand went on after it arrived.
    EXPECT_GT(closest, 30.f) << "it stops once within reach";
    EXPECT_TRUE(restarted) << "and starts again from the left item";

    // Switching the board off parks the hand at its start.
    h.advance(0.2);
    // Fetched before the switch-off, as activeSet looks for a set that is on.
    GameObject* set = activeSet();
    set->setActive(false);
    h.advance(0.2);
    // Compared exactly, because the hand is put back at its start and does not travel there.
    EXPECT_EQ(hand()->position(), startAt);
    // Only the position is reset: the hand stays visible when the board goes off.
    EXPECT_TRUE(hand()->activeSelf());
}

TEST_F(PuzzlePowerUpsTest, BuyingAPowerUpNeedsTwoHundredCoins) {
    // The exact price and one coin less, so a wrong comparison at the limit fails one of the two
    // rounds.
    for (int coins : {200, 199}) {
        SCOPED_TRACE(coins);
        // The second round uses the same harness. The store is written anew below, but the values
        // in memory would carry over from the first purchase.
        GameConstants::resetForNewRun();
        h.store().setInt("levelNo", 2);
        h.store().setInt("firstTimeHint", 1);
        h.store().setInt("Hints", 0);
        h.store().setInt("Score", coins);
        startLevel();
        clickIn("Canvas/BottomBar/Hint");
        ASSERT_TRUE(panelOpen("PowerUpPanel"));
        // Recording starts after the level has loaded, so that the step looked up below is the
        // purchase.
        h.store().recordSteps(true);
        // The panel has just opened, and its button is tapped only after the settling time has
        // passed.
        h.advance(engine::Button::kSettleSeconds);
        clickIn("Canvas/PowerUpPanel/Card/Buy");
        h.step();
        EXPECT_FALSE(panelOpen("PowerUpPanel"));
        if (coins == 200) {
            EXPECT_EQ(stored("Score"), 0);
            EXPECT_EQ(stored("Hints"), 1);
            // Coins and hint go into the store together. Written apart, a stop between the two
            // could take the coins without giving the hint.
            EXPECT_EQ(h.store().stepOf("Hints"), (std::set<std::string>{"Hints", "Score"})) << "bought in one step";
            EXPECT_FALSE(panelOpen("NotEnoughCoinsPanel"));
        } else {
            EXPECT_EQ(stored("Score"), 199);
            EXPECT_EQ(stored("Hints"), 0);
            EXPECT_TRUE(panelOpen("NotEnoughCoinsPanel"));
        }
        // The request is dropped even when the coins fall short, so it cannot slip into a later
        // purchase.
        EXPECT_FALSE(manager().hintClicked);
    }
}

TEST_F(PuzzlePowerUpsTest, BuyingAnAutoFillCostsTwoHundredAndClicksOnce) {
    h.store().setInt("levelNo", 2);
    h.store().setInt("firstTimeHint", 1);
    h.store().setInt("autoFill", 0);
    h.store().setInt("Score", 450);
    startLevel();
    clickIn("Canvas/BottomBar/AutoFill");
    ASSERT_TRUE(panelOpen("PowerUpPanel"));
    EXPECT_TRUE(manager().autoFillClicked);
    // Counted after the auto-fill tap, so the one click expected is that of the buy button.
    const int clicks = h.countPlayed("sfx/button_click");
    h.advance(engine::Button::kSettleSeconds);
    clickIn("Canvas/PowerUpPanel/Card/Buy");
    h.step();
    EXPECT_EQ(h.countPlayed("sfx/button_click"), clicks + 1);
    // 450 - 200 = 250.
    EXPECT_EQ(stored("Score"), 250);
    EXPECT_EQ(GameConstants::score, 250);
    EXPECT_EQ(stored("autoFill"), 1);
    EXPECT_EQ(GameConstants::autoFill, 1);
    // Hints were not planted here, so the starting stock of 1 must come through unchanged.
    EXPECT_EQ(GameConstants::hints, 1) << "only the asked kind is bought";
    EXPECT_FALSE(manager().hintClicked);
    EXPECT_FALSE(manager().autoFillClicked);
    EXPECT_FALSE(panelOpen("PowerUpPanel"));
    EXPECT_FALSE(panelOpen("NotEnoughCoinsPanel"));
}

// Both asked for (the hint button, then auto-fill under the open panel) with
// coins for one: the first is bought, the balance never goes below zero.
TEST_F(PuzzlePowerUpsTest, BuyingBothWithCoinsForOneBuysOnlyWhatIsCovered) {
    h.store().setInt("levelNo", 2);
    h.store().setInt("firstTimeHint", 1);
    h.store().setInt("Hints", 0);
    h.store().setInt("autoFill", 0);
    h.store().setInt("Score", 300);
    startLevel();
    clickIn("Canvas/BottomBar/Hint");
    // Set directly, because the open panel came from the hint button and this adds the second
    // request without another tap.
    manager().autoFillClicked = true;
    h.advance(engine::Button::kSettleSeconds);
    clickIn("Canvas/PowerUpPanel/Card/Buy");
    h.step();
    // 300 - 200 = 100, which no longer covers the second item. The auto-fill is the one bought,
    // although the hint was asked for first.
    EXPECT_EQ(stored("Score"), 100);
    EXPECT_EQ(stored("autoFill"), 1);
    EXPECT_EQ(stored("Hints"), 0);
    EXPECT_EQ(GameConstants::score, 100);
    EXPECT_FALSE(panelOpen("PowerUpPanel"));
}

TEST_F(PuzzlePowerUpsTest, WinningLevelFivePaysTheFortyCoinGift) {
    h.store().setInt("levelNo", 5);
    h.store().setInt("firstTimeHint", 1);
    startLevel();
    manager().WINORFAIL();
    h.advance(1.05);
    // The value has moved on to the next block of the gift bar: the level 6 test plants 11 and
    // finds the bar index at 0.
    EXPECT_EQ(stored("levelIntervels"), 11);
    EXPECT_EQ(manager().levelIntervels, 11);
    // At the start of the win panel the bar shows the levels before this one; the fifth point is
    // marked only later, when the gift is given.
    EXPECT_EQ(manager().giftBarIndex(), 4) << "the block's first four points are restored";
    for (int j = 1; j <= 4; ++j) {
        EXPECT_TRUE(pointDone(j)) << j;
        EXPECT_TRUE(giftPointObj(j)->getComponent<giftPointVal>()->isComplete) << j;
    }
    EXPECT_NEAR(coinBarFill(), giftPointObj(4)->getComponent<giftPointVal>()->barVal, 1e-6);

    // 100 for the level and 40 for the gift are stored at once, about a second after the win. The
    // labels catch up later, from 100 to 140, so leaving during the animation costs the player
    // nothing.
    EXPECT_EQ(stored("Score"), 140) << "the coin gift is stored with the win";
    // Waits for the count itself instead of a fixed time, so the waits below are measured from its
    // end.
    advanceUntil([&] { return manager().coinsCounted(); });
    EXPECT_EQ(manager().score->text, "100") << "and shown when its panel opens";
    EXPECT_FALSE(panelOpen("GiftPanelCoins"));
    h.advance(4.1); // 3 s wait and the first-time animation
    EXPECT_TRUE(has(winTriggers(), "giftbarcoin"));
    EXPECT_EQ(playedOnce(sound().levelCompleteCoinGiftSound), 1);
    EXPECT_TRUE(has(giftBarTriggers(), "giftScaling"));
    // The gift trigger comes first and the panel about a second later, still with the old total;
    // 0.25 s more brings the total to 140.
    h.advance(1.05);
    EXPECT_TRUE(panelOpen("GiftPanelCoins"));
    EXPECT_EQ(manager().winPanelTotalCoins->text, "100");
    h.advance(0.25);
    EXPECT_EQ(stored("Score"), 140);
    EXPECT_EQ(GameConstants::score, 140);
    EXPECT_EQ(manager().score->text, "140");
    EXPECT_EQ(manager().winPanelTotalCoins->text, "140");
    EXPECT_TRUE(has(giftBarTriggers(), "btnNext"));
    EXPECT_FLOAT_EQ(manager().giftFillerBar->fillAmount(), 1.0f);
    EXPECT_TRUE(pointDone(5)) << "the gift's own point shows its done mark like the others";
    // Ten more seconds would show a second payment if the gift sequence ran again.
    h.advance(10);
    EXPECT_TRUE(panelOpen("GiftPanelCoins"));
    EXPECT_EQ(stored("Score"), 140) << "paid once";
}

TEST_F(PuzzlePowerUpsTest, WinningLevelSixReachesPointOneAboutFourSecondsAfterTheCount) {
    h.store().setInt("levelNo", 6);
    // Puts level 6 at the start of a block, so no point is restored and the bar begins empty.
    h.store().setInt("levelIntervels", 11);
    h.store().setInt("firstTimeHint", 1);
    startLevel();
    manager().WINORFAIL();
    h.advance(1.05);
    EXPECT_EQ(manager().giftBarIndex(), 0);
    EXPECT_FALSE(pointDone(1));
    EXPECT_FLOAT_EQ(coinBarFill(), 0.0f);

    advanceUntil([&] { return manager().coinsCounted(); });
    // Looks just before and just after the 4 s mark: at 3.9 s the point is still open, at 4.1 s it
    // is done.
    h.advance(3.9);
    EXPECT_FALSE(pointDone(1));
    h.advance(0.2);
    EXPECT_TRUE(pointDone(1));
    // The fill is the point's own barVal and not a share worked out from the level, so the bar
    // ends exactly at the mark.
    EXPECT_NEAR(coinBarFill(), giftPointObj(1)->getComponent<giftPointVal>()->barVal, 1e-6);
    EXPECT_EQ(manager().giftBarIndex(), 1);
    EXPECT_FALSE(pointDone(2));
    h.advance(3);
    EXPECT_FALSE(panelOpen("GiftPanelCoins"));
    // One point into the block pays the level's 100 and no gift.
    EXPECT_EQ(stored("Score"), 100);
}

TEST_F(PuzzlePowerUpsTest, MilestoneGiftsUnlockAtTheirLevel) {
    // The shipped tables: the first wallpaper at level 7, the first track at level 9.
    struct Case {
        int level;
        std::string key, selection, panel;
    };
    for (const Case& c : {Case{7, "wallpaper_1", "currentwallpaper", "GiftPanelWallpaper"},
                          Case{9, "music_1", "currentMusic", "GiftPanelMusic"}}) {
        SCOPED_TRACE(c.level);
        // Both levels run on one harness, so the values in memory from level 7 must go before
        // level 9 is planted.
        GameConstants::resetForNewRun();
        h.store().setInt("levelNo", c.level);
        h.store().setInt("firstTimeHint", 1);
        startLevel();
        solve();
        // Long enough for the count, the coin bar and the milestone bars, which run one after
        // another.
        h.advance(14);
        EXPECT_EQ(stored(c.key), 1);
        // A gift is also selected at once, not only unlocked.
        EXPECT_EQ(stored(c.selection), 1);
        EXPECT_TRUE(panelOpen(c.panel));
    }
}

// Level 7's milestone is wallpaper 1 ("Bubblegum Dream"). One the player
// already owns is never given again: the next one not owned is, by name.
struct OwnedCase {
    const char* name;
    std::vector<int> owned; // wallpapers bought before the win
    int given;              // -1: nothing left to give
    const char* text;
};
// Makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const OwnedCase& c, std::ostream* os) { *os << c.name; }

class MilestoneOwned : public PuzzlePowerUpsTest, public ::testing::WithParamInterface<OwnedCase> {};

TEST_P(MilestoneOwned, GiveTheNextItemNotOwnedAndNameIt) {
    const OwnedCase& c = GetParam();
    for (int i : c.owned) h.store().setInt("wallpaper_" + std::to_string(i), 1);
    // A selection that no case gives as its gift, so a change or the lack of one can be seen.
    h.store().setInt("currentwallpaper", 4);
    h.store().setInt("levelNo", 7);
    h.store().setInt("firstTimeHint", 1);
    startLevel();
    manager().WINORFAIL();
    h.advance(16);
    ASSERT_TRUE(panelOpen("WinPanel"));
    // With nothing left to give, the win goes on without the gift panel.
    EXPECT_EQ(panelOpen("GiftPanelWallpaper"), c.given >= 0);
    if (c.given < 0) {
        EXPECT_EQ(stored("currentwallpaper"), 4) << "the selection stays";
        // There is no gift to look at, and -1 turned into size_t would index far past the
        // wallpapers below.
        return;
    }
    EXPECT_EQ(stored("wallpaper_" + std::to_string(c.given)), 1);
    EXPECT_EQ(stored("currentwallpaper"), c.given);
    GameObject* card = h.find("Canvas/GiftPanelWallpaper/Card");
    EXPECT_EQ(card->findChild("Message")->getComponent<engine::Text>()->text, c.text);
    // The picture is compared with the same index as the stored key, so name, key and image must
    // agree on one wallpaper.
    changeWallPapers& shown = *manager().changeGiftPanelWallpaper;
    EXPECT_EQ(shown.gameObject().getComponent<engine::Image>()->picture,
              shown.wallpapers[static_cast<size_t>(c.given)]);
}

// With 1 and 3 owned, the search passes 1 and stops at 2. With 1 to 8 owned it goes on to 9, and
// with all nine it gives nothing and leaves the selection at 4.
INSTANTIATE_TEST_SUITE_P(
    Wallpapers, MilestoneOwned,
    ::testing::Values(OwnedCase{"NothingOwned", {}, 1, "Bubblegum Dream is yours!"},
                      OwnedCase{"ItsOwnBought", {1, 3}, 2, "Gentle Waves is yours!"},
                      OwnedCase{"OnlyTheLastLeft", {1, 2, 3, 4, 5, 6, 7, 8}, 9, "Starry Night is yours!"},
                      OwnedCase{"AllOwned", {1, 2, 3, 4, 5, 6, 7, 8, 9}, -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PuzzlePowerUpsTest, TheMusicGiftNamesItsTrack) {
    h.store().setInt("levelNo", 9);
    h.store().setInt("firstTimeHint", 1);
    startLevel();
    manager().WINORFAIL();
    h.advance(14);
    ASSERT_TRUE(panelOpen("GiftPanelMusic"));
    // The message has to carry the track's own title, so a wrong index into the tracks shows up
    // here.
    EXPECT_EQ(h.find("Canvas/GiftPanelMusic/Card/Message")->getComponent<engine::Text>()->text,
              "\"Marimba Sunshine\" is yours.\nIt plays in your next level!");
}

// One level with the state of both milestone bars before and after its win.
struct MilestoneCase {
    int level;
    float before;
    std::string beforeLabel;
    float after;
    std::string afterLabel;
    // Decides between two sets of checks: gift stored, selected and shown, or no trace of it in
    // the store.
    bool granted;
};

class MilestoneBars : public PuzzlePowerUpsTest, public ::testing::WithParamInterface<MilestoneCase> {};

// Both bars on one table of milestones every five levels: the music gifts at 5
// and 10, the wallpaper gift at 10.
TEST_P(MilestoneBars, ShowProgressAndGrantAtTheMilestone) {
    const MilestoneCase c = GetParam();
    // Replaced before startLevel, which builds the scene from this content. After the list come
    // the length of the stretch, the level of the gift and the item's number: 5, 10, 2 is track 2
    // at level 10, with its bar filling over the five levels before.
    content.puzzle.musicGifts = {Gifts{{}, 5, 5, 1, false}, Gifts{{}, 5, 10, 2, false}};
    content.puzzle.wallpaperGifts = {Gifts{{}, 5, 10, 3, false}};
    h.store().setInt("levelNo", c.level);
    h.store().setInt("levelIntervels", 11);
    h.store().setInt("firstTimeHint", 1);
    startLevel();
    Manager& m = manager();
    m.WINORFAIL();
    h.advance(1.1);
    // The bar first shows the levels finished before this one and moves on only in the later part
    // of the win sequence.
    EXPECT_NEAR(m.musicGiftFillerBar->fillAmount(), c.before, 1e-6);
    EXPECT_EQ(m.progressionTextMusicGift->text, c.beforeLabel);
    // Both cases lie above 5, so the first music row is passed over and the second one is shown.
    EXPECT_EQ(m.levelToUnlockTextMusicGift->text, "UNLOCK ON LEVEL: 10");
    EXPECT_EQ(m.progressionTextWallPaperGift->text, c.beforeLabel);
    EXPECT_EQ(m.levelToUnlockTextWallpaper->text, "UNLOCK ON LEVEL: 10");

    const std::string barSound = sound().levelCompleteBarSound;
    h.advance(3.75); // 4.85 s from the win
    EXPECT_TRUE(has(winTriggers(), "giftbar2&3"));
    EXPECT_EQ(playedOnce(barSound), 1);
    h.advance(12);
    EXPECT_NEAR(m.musicGiftFillerBar->fillAmount(), c.after, 1e-6);
    EXPECT_EQ(m.progressionTextMusicGift->text, c.afterLabel);
    EXPECT_NEAR(m.wallpaperGiftFillerBar->fillAmount(), c.after, 1e-6);
    EXPECT_EQ(m.progressionTextWallPaperGift->text, c.afterLabel);
    // Played once by 4.85 s and a second time by 16.85 s, so the two parts of the sequence each
    // have their own sound.
    EXPECT_EQ(playedOnce(barSound), 2);

    EXPECT_EQ(panelOpen("GiftPanelMusic"), c.granted);
    EXPECT_EQ(panelOpen("GiftPanelWallpaper"), c.granted);
    EXPECT_EQ(stored("music_2"), c.granted ? 1 : 0);
    EXPECT_EQ(stored("wallpaper_3"), c.granted ? 1 : 0);
    if (c.granted) {
        EXPECT_EQ(stored("currentMusic"), 2);
        EXPECT_EQ(GameConstants::currentMusic, 2);
        EXPECT_EQ(GameConstants::MusicToUnlock, 2);
        EXPECT_EQ(stored("currentwallpaper"), 3);
        EXPECT_EQ(GameConstants::currentWallPaper, 3);
        changeWallPapers& shown = *m.changeGiftPanelWallpaper;
        // Guards the index 3 used in the next line.
        ASSERT_GT(shown.wallpapers.size(), 3u);
        EXPECT_EQ(shown.gameObject().getComponent<engine::Image>()->picture, shown.wallpapers[3]);
    } else {
        // The key must be missing altogether, as a selection written without a gift would change
        // what the player had chosen.
        EXPECT_FALSE(h.store().hasKey("currentMusic"));
        EXPECT_FALSE(h.store().hasKey("currentwallpaper"));
    }
}

// The stretch to level 10 starts at 5. In level 8, seven levels are finished, so the bar stands at
// (7 - 5) / 5 = 40 % and goes to (8 - 5) / 5 = 60 %. In level 10 it goes from (9 - 5) / 5 = 80 %
// to 100 %, and the gift is given.
INSTANTIATE_TEST_SUITE_P(NFiveAtTen, MilestoneBars,
                         ::testing::Values(MilestoneCase{8, 0.4f, "40 %", 0.6f, "60 %", false},
                                           MilestoneCase{10, 0.8f, "80 %", 1.0f, "100 %", true}));

TEST_F(PuzzlePowerUpsTest, ALevelPastTheLastMilestoneLeavesTheMilestoneBarsAlone) {
    h.store().setInt("levelNo", 500);
    h.store().setInt("firstTimeHint", 1);
    startLevel();
    // Taken after the start and compared after the win, so the test needs no fixed numbers for the
    // bar.
    float before = manager().musicGiftFillerBar->fillAmount();
    std::string label = manager().levelToUnlockTextMusicGift->text;
    manager().WINORFAIL(); // level 500 is played on a side game's board: complete
    h.advance(14);
    ASSERT_TRUE(panelOpen("WinPanel")) << "the level is won";
    EXPECT_FLOAT_EQ(manager().musicGiftFillerBar->fillAmount(), before);
    EXPECT_EQ(manager().levelToUnlockTextMusicGift->text, label);
    EXPECT_FALSE(panelOpen("GiftPanelMusic"));
}

TEST_F(PuzzlePowerUpsTest, ALevelAboveTheLastMilestoneOrOnAZeroStretchLeavesBothBarsAsBuilt) {
    // The last music gift is at level 10, so level 20 finds no row for it.
    content.puzzle.musicGifts = {Gifts{{}, 5, 10, 2, false}};
    content.puzzle.wallpaperGifts = {Gifts{{}, 0, 20, 3, false}}; // a zero stretch: skipped, not divided by
    h.store().setInt("levelNo", 20);
    h.store().setInt("levelIntervels", 21);
    h.store().setInt("firstTimeHint", 1);
    // Only loaded, not started with startLevel, which would let time pass before the bars can be
    // read.
    h.load("Pictolink"); // the bars as the scene builds them, before the level starts
    // Looked up by its path in the scene, as the level has not started yet.
    Manager& m = *h.find("Canvas/Level")->getComponent<Manager>();
    struct Bar {
        engine::Image* fill;
        engine::Text *percent, *level;
        float before;
        std::string percentBefore, levelBefore;
    };
    // Only the pointers are set here; the loop below fills in the starting values. The pointers
    // hold because the scene is not loaded again in this test.
    std::vector<Bar> bars = {
        {m.musicGiftFillerBar.get(), m.progressionTextMusicGift.get(), m.levelToUnlockTextMusicGift.get()},
        {m.wallpaperGiftFillerBar.get(), m.progressionTextWallPaperGift.get(), m.levelToUnlockTextWallpaper.get()}};
    for (Bar& b : bars) {
        b.before = b.fill->fillAmount();
        b.percentBefore = b.percent->text;
        b.levelBefore = b.level->text;
    }
    // Gives the level time to start before it is won.
    h.advance(1.5);
    m.WINORFAIL();
    h.advance(15);
    for (const Bar& b : bars) {
        EXPECT_FLOAT_EQ(b.fill->fillAmount(), b.before);
        EXPECT_EQ(b.percent->text, b.percentBefore);
        EXPECT_EQ(b.level->text, b.levelBefore);
    }
    EXPECT_FALSE(panelOpen("GiftPanelMusic"));
    EXPECT_FALSE(panelOpen("GiftPanelWallpaper"));
}

TEST_F(PuzzlePowerUpsTest, SideGamesShowOnlyThePowerUpsTheyCanUse) {
    h.store().setInt("firstTimeHint", 1);
    std::set<std::string> seen;
    // The kind of side game is drawn at random, so many seeds are tried and each kind that turns
    // up is checked against the same rule.
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        // Seeded before the level starts, since the draw happens during the start.
        engine::Random::seed(seed);
        startLevel(5);
        Manager& m = manager();
        bool hint = h.find("Canvas/BottomBar/Hint")->activeSelf();
        bool autoFill = h.find("Canvas/BottomBar/AutoFill")->activeSelf();
        std::string kind;
        if (m.is3by3by3 || m.EmojiConnection->activeSelf())
            kind = "connect";
        else if (m.colorGame->activeSelf() || m.memoryGame->activeSelf())
            kind = "picture";
        else
            kind = "drop";
        seen.insert(kind);
        SCOPED_TRACE(kind);
        // Hints work on connecting and dropping games, auto-fill only on connecting ones, and the
        // picture games have neither.
        EXPECT_EQ(hint, kind != "picture");
        EXPECT_EQ(autoFill, kind == "connect");
    }
    // Without this, a run that only ever drew one kind would pass and leave the others unchecked.
    EXPECT_EQ(seen.size(), 3u) << "the seeds should reach every kind of side game";
    engine::Random::seed(1);
    // An ordinary board after the side games: both buttons must be back, even if the last side
    // game hid them.
    startLevel(7);
    EXPECT_TRUE(h.find("Canvas/BottomBar/Hint")->activeSelf());
    EXPECT_TRUE(h.find("Canvas/BottomBar/AutoFill")->activeSelf());
}

} // namespace
