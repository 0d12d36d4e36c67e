#pragma once
// The reward dispatcher on a reward button (and on the rewarded-interstitial
// panel): pressing the button hands it to the ad manager, which calls
// RewardAfterAd once the player has earned the reward. Its kind decides what
// the reward pays:
//   0  1000 to the stored "LevelPoints"
//   1  marks the level's rewarded interstitial as paid, then 100 coins
//   2  the level's coins once more (200 after kind 1 or 6): the win panel's double reward
//   3  500 coins
//   4  the power-up the player asked for (hint or auto-fill) and closes the power-up panel
//   5  skips the level
//   6  marks the level's rewarded interstitial as paid and raises the level's pay to 200
// Kinds 1, 2, 4, 5 and 6 need the puzzle scene's level controller; a reward that
// finds none (it arrived elsewhere) grants nothing and says so in the log.
#include "ads/RewardedAdDispatcher.h"

class PrimaryRewardedVideo : public RewardedAdDispatcher {
public:
    static constexpr const char* kNoVideoText = "No video right now. Try again in a moment.";

    void setIndex(int index) { Index = index; } // scene data
    int index() const { return Index; }

    void showVideoForReward();     // bound to the reward buttons
    void RewardAfterAd() override; // called by the ad manager

private:
    void ShowRewardedVideo();
    int Index = 0;
};
