#pragma once
// The main menu: coin balance, the panels, the outside links and the play
// button that loads the puzzle scene behind a loading screen.
#include <string>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "ui/AdLead.h"

class MainMenuManager : public engine::Behaviour {
public:
    static engine::Ref<MainMenuManager> instance;

    engine::Ref<engine::Text> scoreText;
    std::string moreGameLink;
    // Host of the app store whose details page "rate us" opens, e.g. "https://play.google.com".
    std::string storeHost;
    engine::Ref<engine::GameObject> store;
    engine::Ref<engine::GameObject> itemStore;
    engine::Ref<engine::GameObject> setting;
    engine::Ref<engine::GameObject> challangesPanel;
    engine::Ref<engine::GameObject> loadingScreen;
    engine::Ref<engine::Image> loadingBarFiller;
    engine::Ref<engine::Text> loadingBarText;

    // The challenges panel's progress labels, refreshed each time it opens.
    engine::Ref<engine::Text> levelNoText;
    engine::Ref<engine::Text> playLevelText; // "LEVEL 12" under PLAY: the level the button opens
    engine::Ref<engine::Text> twoColumnWonText;
    engine::Ref<engine::Text> threeColumnWonText;
    engine::Ref<engine::Text> challengeCoinsText;

    void start() override;
    void onDestroy() override;
    // A house ad's call to action, followed here: the shop opens at the item
    // (a track plays its preview), or the store opens.
    void followLead(const ui::AdLead& lead);

    void UpdateCoins();
    void OnPlayBtnClick();
    void OnStoreClicked();
    void OnItemsStoreClicked();
    void OnSettingClicked();
    void OnChallangesClick();
    void OnMoreGamesClick();
    void OnRateUsClick();
    // A short line on screen, e.g. that no browser could be opened; optional.
    engine::Ref<engine::GameObject> notice;
    static constexpr const char* kNoBrowser = "No web browser could be opened";
    void showNotice(const std::string& text);

    // Tab switch shared by the store and the shop: the selected tab button gets
    // clickedSprite and a white label (its first child), the other one
    // unclickedSprite and a black label; then the other content goes and the selected one shows.
    static void switchTab(const engine::Ref<engine::GameObject>& selectedBtn,
                          const engine::Ref<engine::GameObject>& otherBtn,
                          const engine::Ref<engine::GameObject>& selectedContent,
                          const engine::Ref<engine::GameObject>& otherContent, const std::string& clickedSprite,
                          const std::string& unclickedSprite);

    // The app-details page of this game on the store at storeHost.
    static std::string storePageAddress(const std::string& storeHost, const std::string& appIdentifier);

private:
    engine::Routine loadingScene();
    engine::Routine hideNotice(uint64_t shown);
    uint64_t noticeShown_ = 0;
    void refreshChallenges();
};
