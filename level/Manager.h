#pragma once
// The level controller of the puzzle scene: start-up, level bar, mode choice,
// connection reports, judging, the win panel with its count-up and gift bars,
// and the in-level buttons.
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "level/Gifts.h"
#include "level/HintDriver.h"
#include "level/lineDetails.h"
#include "state/StateStep.h"

class changeWallPapers;
class giftPointVal;

class Manager : public engine::Behaviour {
public:
    template <class T>
    using Ref = engine::Ref<T>;
    using GameObjectRef = Ref<engine::GameObject>;

    bool isTesting = false;
    int testingLevel = 1;
    static Ref<Manager> instance;
    int points = 100;
    GameObjectRef game3x3;
    GameObjectRef game3x3x3;
    GameObjectRef colorGame;
    GameObjectRef dropTheEmoji;
    GameObjectRef dropByTheme;
    GameObjectRef EmojiConnection;
    GameObjectRef placeEmoji;
    GameObjectRef memoryGame;
    int currentLevel = 0;
    int levelIntervels = 0;
    GameObjectRef winPanel;
    Ref<engine::Animator> winPanelAnim;
    GameObjectRef nextBtn;
    GameObjectRef failedPanel;
    std::string coinAddingSound;
    Ref<engine::Text> winPanelScore;
    Ref<engine::Text> winPanelTotalCoins;
    std::string redLine;
    // Put at the middle of each wrong line when the board is judged (optional).
    GameObjectRef wrongMark;
    // A won board's lines: green, each with a tick at its middle (optional).
    std::string greenLine;
    GameObjectRef rightMark;
    // Started when the win panel opens: the short burst of confetti (optional).
    std::function<void()> celebrate;
    GameObjectRef pausePanel;
    GameObjectRef powerUpPanel;
    bool hintClicked = false;
    bool autoFillClicked = false;
    GameObjectRef notEnoughCoinsPanel;
    GameObjectRef giftLevelbar;
    Ref<engine::Image> giftFillerBar;
    GameObjectRef giftPanelCoins;
    std::vector<Gifts> musicGifts;
    Ref<engine::Image> musicGiftFillerBar;
    Ref<engine::Text> levelToUnlockTextMusicGift;
    Ref<engine::Text> progressionTextMusicGift;
    GameObjectRef giftPanelMusic;
    std::vector<Gifts> wallpaperGifts;
    Ref<engine::Image> wallpaperGiftFillerBar;
    Ref<engine::Text> levelToUnlockTextWallpaper;
    Ref<engine::Text> progressionTextWallPaperGift;
    GameObjectRef giftPanelWallpaper;
    // The shop's wallpapers and tracks by index: a milestone unlocks the next
    // one the player does not own yet, and its panel names it.
    std::vector<GiftItem> wallpaperItems, musicItems;
    Ref<engine::Text> giftMusicText, giftWallpaperText;
    Ref<changeWallPapers> changeGiftPanelWallpaper;
    GameObjectRef rewardedInterAdPanel;
    Ref<engine::Text> score;
    Ref<engine::Text> levelNo;
    GameObjectRef levels;
    Ref<engine::ScrollBar> scrolling;
    Ref<engine::AudioChannel> audioChannel;
    std::vector<lineDetails> lines;

private:
    bool itemFound = false;
    int existingLineIndex = 0;
    bool isFailed = false;

public:
    int noOfElements = 3;
    bool is3by3by3 = false;
    bool is3by3 = false;
    bool rewardedInterCalled = false;
    GameObjectRef Hand;
    float hintHandSpeed = 1500;
    Ref<HintDriver> hintAndAutoConnect;
    bool hintShowing = false;

private:
    bool once = false;
    int tempScore = 1;
    bool playCoinsSoundOneTime = false;
    int index = 0;
    bool onceShowGiftCoinAnim = false;
    // The win is stored in one step when the board is judged won; the win
    // panel then shows the balance catching up with what is stored.
    bool winStored_ = false;
    bool countUpDone_ = false;
    int32_t storedPoints_ = 0;    // the pay already in the stored balance
    int32_t giftStillToShow_ = 0; // the coin gift, until its panel pays it out on screen
    // What this win's milestones unlocked (stored with the win), -1 for nothing.
    int musicGiftGranted_ = -1, wallpaperGiftGranted_ = -1;
    void storeWin(StateStep& step);
    int64_t shownCoins(bool followCount) const;

public:
    void start() override;

    // Reports and judging
    void updatePoints(engine::GameObject* i1, engine::GameObject* i2, bool matched, engine::GameObject* line);
    void updatePoints(engine::GameObject* i1, engine::GameObject* i2, engine::GameObject* i3, bool matched,
                      engine::GameObject* line, engine::GameObject* line2);
    void WINORFAIL();
    void showWin();

    // Buttons
    void restart();
    void NextClick();
    void skipLevel();
    void pause();
    void resume();
    void onHomeClick();
    void giveDoubleReward(int reward);
    void showHint();
    void showFirstTimeHint();
    void AutoConnect();
    void OnClosePowerUpClicked();
    void coinsOnVideo();
    void OnNoCoinsPanelClose();

    // Read by tests and by the reward dispatch.
    bool failed() const { return isFailed; }
    bool winStarted() const { return once; }
    bool judged() const; // won or failed: the board takes no more power-ups
    int countedCoins() const { return tempScore; }
    int giftBarIndex() const { return index; }
    engine::RoutineHandle startWinPanel(); // starts showWinPanel (the decline of the ad offer uses it)
    // Changes what this level pays (the doubled reward of a rewarded ad). Once
    // the win is stored, the difference is stored in a step of its own, as long
    // as the count-up still runs (after it, a new pay has nothing left to count).
    void raisePay(int newPoints);
    bool winStored() const { return winStored_; }
    bool coinsCounted() const { return countUpDone_; }
    // A tap on the win panel: the count-up, the gift bars and any gift reveal
    // end at once, as they would have ended; NEXT follows. False when there is
    // nothing left to hurry (no win panel, or NEXT is already there).
    bool hurryWinPanel();
    // Shows the balance in `score` and `winPanelTotalCoins`, less what the win
    // panel has yet to count in; the wallet's every change of it calls this.
    void showCoins();
    // The level is being played: not won, not failed.
    bool inPlay() const { return !once && !isFailed; }

    static constexpr int32_t kCoinGift = 40; // paid with every fifth level

private:
    void drawLevelBar();
    void markWrong(engine::GameObject* line);
    void markLine(engine::GameObject* line, const GameObjectRef& mark, const char* name, bool ownLayer);
    void markRight();
    void chooseMode();
    void playClick();
    engine::Routine scrollLevelBar();
    engine::Routine showWinPanel();
    engine::Routine addingScore(float t);
    engine::Routine scoreCounted();
    engine::Routine giftBarFiller(float t);
    engine::Routine giftBarFilled();
    engine::Routine fillBar(float t, float amount);
    engine::Routine musicGiftBarFiller();
    engine::Routine wallPaperGiftBarFiller();
    engine::Routine fillWaitMusic(float fillImg, int giftId);
    engine::Routine fillWaitWallPaper(float fillImg, int giftId);
    engine::Routine fillingGiftPanelBar(bool music, float fillImg, int giftId);
    void grantMilestoneGift(bool music, int giftId);
    // The rises and count-ups of the win panel are chains of short routines,
    // each started by the one before it. runChain runs `step` now; while it asks
    // for more, the next link follows after `delay`; when it ends, `then` (if
    // any) starts at once. chainLink is one such link, `delay` from now.
    void runChain(float delay, std::function<bool()> step, std::function<engine::Routine()> then = {});
    engine::Routine chainLink(float delay, std::function<bool()> step, std::function<engine::Routine()> then = {});
    void restoreGiftBar();
    giftPointVal* giftPoint(int j) const; // point j (1..5) of the coin gift bar, or nullptr
    void reachGiftPoint(int j, bool fill);
    void setUpMilestoneBar(const std::vector<Gifts>& gifts, const Ref<engine::Image>& bar,
                           const Ref<engine::Text>& percent, const Ref<engine::Text>& levelLabel, bool music);
    bool stepMilestoneBar(const Ref<engine::Image>& bar, const Ref<engine::Text>& percent, float fillImg);
    void hintStep(bool spend);
    void nameGift(bool music, int id);
};
