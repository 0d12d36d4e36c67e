/*
 * Plays clips on five channels, each of which may be unset. One-shot sounds pass the sound switch
 * first and then oneShot, which tests the channel and the Hush depth. Requests to start a track go
 * through startTrack, which tests both switches and the track index before playMusic starts the
 * loop. Callers without a reference use the static play, which does nothing until start() has set
 * instance.
 */
#include "menu/SoundManager.h"

#include "engine/Services.h"
#include "state/GameConstants.h"
#include "state/StateListeners.h"

engine::Ref<SoundManager> SoundManager::instance;

void SoundManager::playClick() { play(&SoundManager::playBtnClickedSound); }

namespace {
// The music follows the music and sound switches.
const StateListeners::Subscription g_switches = StateListeners::subscribe([](StateChange change) {
    // Switching either one off also comes through here: BGSound reaches startTrack, which stops
    // the music unless both are on.
    if (change == StateChange::Music || change == StateChange::Sound) SoundManager::play(&SoundManager::BGSound);
});
} // namespace

namespace {

bool soundIsOn() { return GameConstants::soundOn == 1; }

// One random entry of a voice-over list, or nullptr (with a log line) when the
// scene left the list empty.
const std::string* pick(const std::vector<std::string>& clips, const char* list) {
    if (clips.empty()) {
        engine::Log::line(std::string("SoundManager: ") + list + " is empty; voice-over skipped");
        return nullptr;
    }
    // The index stays inside the list only if range leaves out its upper bound: with 3 clips the
    // draw must be 0, 1 or 2. The pointer refers into the list itself, so it must be used before
    // the list changes.
    return &clips[static_cast<size_t>(engine::Random::range(0, static_cast<int>(clips.size())))];
}

// A one-shot under a Hush is dropped, not queued. The depth is a count, so with nested Hush
// objects sounds return only when the last one ends.
void oneShot(const engine::Ref<engine::AudioChannel>& channel, const std::string& clip) {
    if (channel && SoundManager::Hush::depth == 0) channel->playOneShot(clip);
}

} // namespace

void SoundManager::start() {
    instance = this;
    startRoutine(PlayBGSound());
}

engine::Routine SoundManager::PlayBGSound() {
    co_await wait(0.5);
    if (isMM)
        BGSoundMM();
    else
        BGSound();
}

void SoundManager::playBtnClickedSound() {
    if (soundIsOn()) oneShot(clickAudioChannel, BtnClickSound);
}

void SoundManager::playItemClickedSound() {
    if (soundIsOn()) oneShot(clickAudioChannel, itemClickSound);
}

void SoundManager::playPositiveVoiceOver() {
    if (!soundIsOn()) return;
    const std::string* clip = pick(positiveVoiceOvers, "positiveVoiceOvers");
    if (!clip || !VoiceOverAudioChannel) return;
    // The volume is set again for each voice-over; the win and lose sounds use the channel at
    // whatever volume they find.
    VoiceOverAudioChannel->setVolume(3);
    oneShot(VoiceOverAudioChannel, *clip);
}

void SoundManager::playNegativeVoiceOver() {
    if (!soundIsOn()) return;
    const std::string* clip = pick(negativeVoiceOvers, "negativeVoiceOvers");
    if (!clip || !VoiceOverAudioChannel) return;
    VoiceOverAudioChannel->setVolume(3);
    oneShot(VoiceOverAudioChannel, *clip);
}

void SoundManager::PlayWinVOSound() {
    if (soundIsOn()) oneShot(VoiceOverAudioChannel, winSound);
}

void SoundManager::PlayLoseVOSound() {
    if (soundIsOn()) oneShot(VoiceOverAudioChannel, loseSound);
}

void SoundManager::PlayCoinAddingSound() {
    // The loop starts with play() and not through oneShot, so the Hush test has to be made here as
    // well.
    if (!soundIsOn() || !CoinSoundAudioChannel || Hush::depth > 0) return;
    CoinSoundAudioChannel->clip = coinAddingSound;
    CoinSoundAudioChannel->setVolume(0.1f);
    CoinSoundAudioChannel->setLoop(true);
    CoinSoundAudioChannel->play();
}

void SoundManager::StopCoinAddingSound() {
    // Neither the sound switch nor Hush is tested: a loop begun earlier must still end after
    // either has changed.
    if (!CoinSoundAudioChannel) return;
    CoinSoundAudioChannel->setLoop(false);
    CoinSoundAudioChannel->stop();
}

void SoundManager::PlayWinPanelSound(int i) {
    if (!soundIsOn()) return;
    const std::string* clip = nullptr;
    switch (i) {
    case 1: clip = &levelCompleteEmojiSound; break;
    case 2: clip = &levelCompleteBarSound; break;
    case 3: clip = &levelCompleteBarFillerSound; break;
    case 4: clip = &levelCompleteCoinGiftSound; break;
    case 5: clip = &levelCompleteDRBtnSound; break;
    case 6: clip = &levelCompleteNextBtnSound; break;
    // Numbers outside 1 to 6 play nothing.
    default: return;
    }
    oneShot(winPaneAudioChannel, *clip);
}

void SoundManager::BGSound() { startTrack(isMM); }

void SoundManager::BGSoundMM() { startTrack(true); }

// The clip argument plays no part: the selected track is played.
void SoundManager::BGChange(const std::string& /*bg*/) { startTrack(false); }

void SoundManager::startTrack(bool firstTrack) {
    // Music needs both switches, so turning sound off stops it even while musicOn is 1.
    if (GameConstants::musicOn != 1 || GameConstants::soundOn != 1) {
        stopBGMusic();
        return;
    }
    // With 3 tracks and currentMusic 2, BGSound plays entry 2, or entry 0 if isMM is set;
    // currentMusic 3 is logged and whatever is playing goes on.
    const int track = firstTrack ? 0 : static_cast<int>(GameConstants::currentMusic);
    if (track < 0 || track >= static_cast<int>(GPMusic.size())) {
        engine::Log::line("SoundManager: no music track " + std::to_string(track) + " among " +
                          std::to_string(GPMusic.size()) + "; music left as it is");
        return;
    }
    playMusic(GPMusic[static_cast<size_t>(track)]);
}

void SoundManager::playMusic(const std::string& clip) {
    if (GPAudioChannel) {
        GPAudioChannel->clip = clip;
        GPAudioChannel->setLoop(true);
        GPAudioChannel->play();
    }
    if (VoiceOverAudioChannel) VoiceOverAudioChannel->setVolume(3);
}

void SoundManager::pauseBGMusic() {
    if (GPAudioChannel) GPAudioChannel->pause();
}

void SoundManager::resumeBGMusic() {
    if (!soundIsOn() || !GPAudioChannel) return;
    // A paused track continues where it was; a stopped one starts again.
    GPAudioChannel->unPause();
    if (!GPAudioChannel->isPlaying()) GPAudioChannel->play();
}

void SoundManager::stopBGMusic() {
    if (GPAudioChannel) GPAudioChannel->stop();
}
