#pragma once
// The settings panel: music, sound, vibration and analytics switches, each shown by a
// pair of on/off objects, stored the moment they are switched.
#include "engine/Engine.h"
#include "engine/UI.h"

class SettingManager : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> settingPanel;
    engine::Ref<engine::GameObject> musicOnBtn, musicOffBtn;
    engine::Ref<engine::GameObject> SoundOnBtn, SoundOffBtn;
    engine::Ref<engine::GameObject> VibrationOnBtn, VibrationOffBtn;
    // Play analytics: off deletes what waits to be sent and stops uploads.
    engine::Ref<engine::GameObject> AnalyticsOnBtn, AnalyticsOffBtn;

    void onEnable() override;

    void OnMusicOnBtnClicked();
    void OnMusicOffBtnClicked();
    void OnSoundOnBtnClicked();
    void OnSoundOffBtnClicked();
    void OnVibrationOnBtnClicked();
    void OnVibrationOffBtnClicked();
    void OnAnalyticsOnBtnClicked();
    void OnAnalyticsOffBtnClicked();
    void OnSaveBtnClicked();

private:
    engine::Routine setBtns();
    bool buttonsSet_ = false; // setBtns has run to its end once
};
