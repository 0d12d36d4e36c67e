#include "menu/SettingManager.h"

#include "menu/SoundManager.h"
#include "state/GameConstants.h"

namespace {

void setActive(const engine::Ref<engine::GameObject>& g, bool on) {
    if (g) g->setActive(on);
}

// Shows one side of a switch's on/off pair.
void showPair(const engine::Ref<engine::GameObject>& shown, const engine::Ref<engine::GameObject>& hidden) {
    setActive(shown, true);
    setActive(hidden, false);
}

} // namespace

// Runs on the panel's first activation, and again on later ones until it has
// once finished: closing the panel stops it, and the switches must not stay
// showing the scene's defaults because the panel was closed within half a second.
void SettingManager::onEnable() {
    if (!buttonsSet_) startRoutine(setBtns());
}

engine::Routine SettingManager::setBtns() {
    co_await wait(0.5);
    if (GameConstants::musicOn == 0) showPair(musicOffBtn, musicOnBtn);
    if (GameConstants::soundOn == 0) showPair(SoundOffBtn, SoundOnBtn);
    if (GameConstants::vibrationOn == 0) showPair(VibrationOffBtn, VibrationOnBtn);
    // Shown as it acts: off too for a player who has not accepted the consent dialog.
    if (!GameConstants::analyticsAllowed()) showPair(AnalyticsOffBtn, AnalyticsOnBtn);
    buttonsSet_ = true;
}

// The click comes before the change, so switching sound off is still heard.
void SettingManager::OnMusicOnBtnClicked() {
    SoundManager::playClick();
    showPair(musicOnBtn, musicOffBtn);
    GameConstants::UpdateMusic(1);
}

void SettingManager::OnMusicOffBtnClicked() {
    SoundManager::playClick();
    showPair(musicOffBtn, musicOnBtn);
    GameConstants::UpdateMusic(0);
}

void SettingManager::OnSoundOnBtnClicked() {
    SoundManager::playClick();
    showPair(SoundOnBtn, SoundOffBtn);
    GameConstants::UpdateSound(1);
}

void SettingManager::OnSoundOffBtnClicked() {
    SoundManager::playClick();
    showPair(SoundOffBtn, SoundOnBtn);
    GameConstants::UpdateSound(0);
}

void SettingManager::OnVibrationOnBtnClicked() {
    SoundManager::playClick();
    showPair(VibrationOnBtn, VibrationOffBtn);
    GameConstants::UpdateVibration(1);
}

void SettingManager::OnVibrationOffBtnClicked() {
    SoundManager::playClick();
    showPair(VibrationOffBtn, VibrationOnBtn);
    GameConstants::UpdateVibration(0);
}

void SettingManager::OnAnalyticsOnBtnClicked() {
    SoundManager::playClick();
    showPair(AnalyticsOnBtn, AnalyticsOffBtn);
    GameConstants::UpdateAnalytics(1);
}

void SettingManager::OnAnalyticsOffBtnClicked() {
    SoundManager::playClick();
    showPair(AnalyticsOffBtn, AnalyticsOnBtn);
    GameConstants::UpdateAnalytics(0);
}

void SettingManager::OnSaveBtnClicked() {
    SoundManager::playClick();
    setActive(settingPanel, false);
}
