#pragma once
// All sound of one scene: music, clicks, voice-overs, the coin loop and the win
// panel sounds. Clips are clip names as the audio platform knows them.
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"

class SoundManager : public engine::Behaviour {
public:
    static engine::Ref<SoundManager> instance;

    // Plays the button click if the scene has a sound manager; scenes without
    // one (and tests) simply stay silent.
    static void playClick();
    // Any other sound the same way, e.g. play(&SoundManager::PlayWinPanelSound, 2).
    template <class... Params, class... Args>
    static void play(void (SoundManager::*sound)(Params...), Args&&... args) {
        if (SoundManager* sm = instance.get()) (sm->*sound)(std::forward<Args>(args)...);
    }

    // While one lives, the sounds of a hurried sequence are skipped: one-shots
    // and the coin loop do not start; stopping and music changes still happen.
    struct Hush {
        Hush() { ++depth; }
        ~Hush() { --depth; }
        Hush(const Hush&) = delete;
        Hush& operator=(const Hush&) = delete;
        static inline int depth = 0;
    };

    bool isMM = false;
    std::vector<std::string> GPMusic;
    std::string itemClickSound;
    std::string BtnClickSound;
    std::vector<std::string> positiveVoiceOvers;
    std::vector<std::string> negativeVoiceOvers;
    std::string coinAddingSound;
    std::string winSound;
    std::string levelCompleteEmojiSound, levelCompleteBarSound, levelCompleteBarFillerSound, levelCompleteCoinGiftSound,
        levelCompleteDRBtnSound, levelCompleteNextBtnSound;
    std::string loseSound;
    engine::Ref<engine::AudioChannel> GPAudioChannel;
    engine::Ref<engine::AudioChannel> clickAudioChannel;
    engine::Ref<engine::AudioChannel> VoiceOverAudioChannel;
    engine::Ref<engine::AudioChannel> CoinSoundAudioChannel;
    engine::Ref<engine::AudioChannel> winPaneAudioChannel;

    void start() override;

    void playBtnClickedSound();
    void playItemClickedSound();
    void playPositiveVoiceOver();
    void playNegativeVoiceOver();
    void PlayWinVOSound();
    void PlayLoseVOSound();
    void PlayCoinAddingSound();
    void StopCoinAddingSound();
    void PlayWinPanelSound(int i);
    void BGSound();
    void BGSoundMM();
    void BGChange(const std::string& bg);
    void pauseBGMusic();
    void resumeBGMusic();
    void stopBGMusic();

private:
    engine::Routine PlayBGSound();
    // BGSound with the track fixed: track 0 when firstTrack, else currentMusic.
    void startTrack(bool firstTrack);
    void playMusic(const std::string& clip);
};
