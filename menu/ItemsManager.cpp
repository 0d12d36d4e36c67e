/*
 * Runs the shop on three pieces of shared state: index, the entry about to be bought;
 * alreadyPlaying with currentClipPlaying, the preview in progress; and marked_, the entry pointed
 * out. A purchase needs buyIndex first, then OnWallPaperBuy or OnMusicBuy, which both go through
 * buy. playSound pauses the menu music and stopSound brings it back, so the paths that leave a
 * preview behind call stopSound. Entries are handled by position: one number picks the shop entry,
 * its save key and, for music, its clip.
 */
#include "menu/ItemsManager.h"

#include "engine/Services.h"
#include "menu/MainMenuManager.h"
#include "menu/SoundManager.h"
#include "state/GameConstants.h"
#include "state/SaveKeys.h"
#include "state/Wallet.h"

using engine::Services;

namespace {

void setChildActive(const engine::Ref<engine::GameObject>& entry, int child, bool on) {
    if (!entry) return;
    if (engine::GameObject* c = entry->child(child)) c->setActive(on);
}

// Only a stored 1 counts as unlocked. Other entries are left as the scene set them, so the scene
// has to show them locked. The third entry reads the prefix followed by 2.
void showUnlocked(const std::vector<engine::Ref<engine::GameObject>>& entries, const std::string& keyPrefix) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (Services::store->getInt(keyPrefix + std::to_string(i), 0) != 1) continue;
        setChildActive(entries[i], ItemsManager::kUnlockedChild, true);
        setChildActive(entries[i], ItemsManager::kLockedChild, false);
    }
}

} // namespace

void ItemsManager::awake() {
    showUnlocked(wallPapers, SaveKeys::WallpaperUnlockedPrefix);
    showUnlocked(musics, SaveKeys::MusicUnlockedPrefix);
}

void ItemsManager::mark(const std::vector<engine::Ref<engine::GameObject>>& entries, int32_t i) {
    // The old mark goes before the index is checked, so at most one entry is lit and an index out
    // of range leaves none.
    clearMark();
    if (i < 0 || static_cast<size_t>(i) >= entries.size() || !entries[static_cast<size_t>(i)]) return;
    marked_ = entries[static_cast<size_t>(i)]->findChild("Spotlight");
    if (marked_) marked_->setActive(true);
}

void ItemsManager::clearMark() {
    if (marked_) marked_->setActive(false);
    // Dropped as well as hidden, so a second call, such as onDisable after a close, does nothing.
    marked_.reset();
}

void ItemsManager::selectTab(const engine::Ref<engine::GameObject>& selectedBtn,
                             const engine::Ref<engine::GameObject>& otherBtn,
                             const engine::Ref<engine::GameObject>& selectedContent,
                             const engine::Ref<engine::GameObject>& otherContent) {
    SoundManager::playClick();
    MainMenuManager::switchTab(selectedBtn, otherBtn, selectedContent, otherContent, btnClickedSprite,
                               btnUnclickedSprite);
}

void ItemsManager::onWallpaperPanelBtnClicked() {
    // Leaving the music tab ends the preview, because its stop button is on the panel about to be
    // hidden.
    if (alreadyPlaying) stopSound();
    selectTab(wallpaperPanelBtn, musicPanelBtn, wallpaperPanel, musicPanel);
}

// A preview keeps playing on the music tab.
void ItemsManager::onMusicPanelBtnClicked() { selectTab(musicPanelBtn, wallpaperPanelBtn, musicPanel, wallpaperPanel); }

void ItemsManager::OnCloseClick() {
    // Closing has to go through stopSound while a preview is on, since that is what starts the
    // menu music again.
    if (alreadyPlaying) stopSound();
    SoundManager::playClick();
    if (ItemsStore) ItemsStore->setActive(false);
}

// Has to run before the buy call: the price arrives there alone, and both the unlock key and the
// new selection are taken from index.
void ItemsManager::buyIndex(int32_t ind) { index = ind; }

// The price and the unlock with its selection are stored in one step: a
// purchase is never paid for without its item, nor the item given unpaid.
bool ItemsManager::buy(int32_t Amount, const std::string& unlockedKey, const char* selectedKey) {
    StateStep step = GameConstants::step();
    // spend works on the step, not on the store. When the balance is short, the step is dropped
    // without a commit and nothing is saved.
    if (!Wallet::spend(step, Amount)) {
        if (notEnoughCoinsText) {
            notEnoughCoinsText->setActive(true);
            startRoutine(OffNotEnoughCoinsText());
        }
        return false;
    }
    // The bought entry also becomes the current one. With index 2, the step holds the price, a 1
    // under the key for entry 2, and 2 as the selection.
    step.set(unlockedKey, 1).set(selectedKey, index);
    GameConstants::commit(step); // the coin label follows
    return true;
}

void ItemsManager::OnWallPaperBuy(int32_t Amount) {
    buy(Amount, SaveKeys::wallpaperUnlocked(index), SaveKeys::CurrentWallpaper);
}

void ItemsManager::OnMusicBuy(int32_t Amount) { buy(Amount, SaveKeys::musicUnlocked(index), SaveKeys::CurrentMusic); }

engine::Routine ItemsManager::OffNotEnoughCoinsText() {
    co_await wait(2);
    if (notEnoughCoinsText) notEnoughCoinsText->setActive(false);
}

// Takes its own number and leaves index alone, so selecting never changes what the next purchase
// unlocks. The store keeps the choice for later runs, GameConstants for this one.
void ItemsManager::selectWallpaper(int32_t val) {
    Services::store->setInt(SaveKeys::CurrentWallpaper, val);
    GameConstants::currentWallPaper = val;
    GameConstants::selectWallpaper(val);
}

// The menu keeps playing its own track; the choice is heard in the puzzle scene.
void ItemsManager::selectMusic(int32_t val) {
    Services::store->setInt(SaveKeys::CurrentMusic, val);
    GameConstants::currentMusic = val;
    GameConstants::selectMusic(val);
}

void ItemsManager::playSound(int32_t audioClipIndex) {
    // The previous clip is stopped first, so going from one preview to another needs no stopSound
    // in between.
    if (audioChannel) audioChannel->stop();
    alreadyPlaying = true;
    for (size_t i = 0; i < musics.size(); ++i) {
        // Every entry is set, not just the chosen one: with four tracks, playSound(2) shows the
        // stop button on entry 2 and the preview button on 0, 1 and 3, which also resets the track
        // played before.
        const bool previewing = static_cast<int32_t>(i) == audioClipIndex;
        if (previewing) currentClipPlaying = audioClipIndex;
        setChildActive(musics[i], kPreviewChild, !previewing);
        setChildActive(musics[i], kStopPreviewChild, previewing);
    }
    SoundManager::playClick();
    SoundManager::play(&SoundManager::pauseBGMusic);
    // Played as the channel's own clip rather than layered over it, so stopSound
    // and the next preview really silence it.
    if (audioClipIndex >= 0 && audioClipIndex < static_cast<int32_t>(musicClips.size()) && audioChannel) {
        audioChannel->clip = musicClips[static_cast<size_t>(audioClipIndex)];
        // Without looping the clip ends by itself, but alreadyPlaying stays true until stopSound,
        // so closing the shop afterwards still restores the menu music.
        audioChannel->setLoop(false);
        audioChannel->play();
    }
}

void ItemsManager::stopSound() {
    // currentClipPlaying is a plain number that starts at 0, so it is checked against the list,
    // which may be empty.
    if (currentClipPlaying >= 0 && currentClipPlaying < static_cast<int32_t>(musics.size())) {
        setChildActive(musics[static_cast<size_t>(currentClipPlaying)], kPreviewChild, true);
        setChildActive(musics[static_cast<size_t>(currentClipPlaying)], kStopPreviewChild, false);
    }
    alreadyPlaying = false;
    SoundManager::playClick();
    SoundManager::play(&SoundManager::BGSound);
    if (audioChannel) audioChannel->stop();
}
