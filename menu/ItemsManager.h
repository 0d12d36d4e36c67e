#pragma once
// The wallpaper and music shop: unlock entries for coins, select them, and
// preview tracks on the shop's own channel while the menu music is paused.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"

class ItemsManager : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> ItemsStore;
    engine::Ref<engine::GameObject> wallpaperPanel, musicPanel;
    engine::Ref<engine::GameObject> wallpaperPanelBtn, musicPanelBtn;
    // Entry make-up by child position: 1 unlocked, 2 locked; music entries
    // also 3 preview and 4 stop-preview.
    std::vector<engine::Ref<engine::GameObject>> wallPapers;
    std::vector<engine::Ref<engine::GameObject>> musics;
    engine::Ref<engine::GameObject> notEnoughCoinsText;
    std::string btnUnclickedSprite, btnClickedSprite;
    engine::Ref<engine::AudioChannel> audioChannel;
    std::vector<std::string> musicClips;
    int32_t index = 0;
    bool alreadyPlaying = false;
    int32_t currentClipPlaying = 0;

    void awake() override;
    void onDisable() override { clearMark(); }

    void onWallpaperPanelBtnClicked();
    void onMusicPanelBtnClicked();
    void OnCloseClick();
    void buyIndex(int32_t ind);
    void OnWallPaperBuy(int32_t Amount);
    void OnMusicBuy(int32_t Amount);
    void selectWallpaper(int32_t val);
    void selectMusic(int32_t val);
    void playSound(int32_t audioClipIndex);
    void stopSound();
    // Points out one entry (its "Spotlight" child) on the tab that is open, as
    // when an ad for it led here; the mark goes when the shop closes.
    void markWallpaper(int32_t i) { mark(wallPapers, i); }
    void markTrack(int32_t i) { mark(musics, i); }
    void clearMark();

    // Entry children by position.
    static constexpr int kUnlockedChild = 1, kLockedChild = 2, kPreviewChild = 3, kStopPreviewChild = 4;

private:
    engine::Ref<engine::GameObject> marked_;
    void mark(const std::vector<engine::Ref<engine::GameObject>>& entries, int32_t i);
    engine::Routine OffNotEnoughCoinsText();
    // Takes the price from the stored balance; false (and the message) when it is short.
    bool buy(int32_t Amount, const std::string& unlockedKey, const char* selectedKey);
    void selectTab(const engine::Ref<engine::GameObject>& selectedBtn, const engine::Ref<engine::GameObject>& otherBtn,
                   const engine::Ref<engine::GameObject>& selectedContent,
                   const engine::Ref<engine::GameObject>& otherContent);
};
