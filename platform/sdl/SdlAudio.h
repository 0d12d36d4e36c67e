#pragma once
// Sound output on SDL_mixer. Each engine channel owns one reserved mixer channel;
// one-shots share the unreserved ones so they overlap freely.
#include <map>
#include <set>
#include <string>

#include "engine/Platform.h"

struct Mix_Chunk;

namespace platform {

// Mixer volume (0..MIX_MAX_VOLUME) for an engine volume: 1 is full scale, louder
// requests are clamped to it, negative or NaN ones are silent.
int mixerVolume(float volume);

// Keeps the ALSA library's own messages off stderr: a machine without a sound
// card gets a dozen from every try to open a device. Call it before any try;
// SdlAudio::init does, and says in its one line why sound stays off.
void quietenSoundLibrary();

class SdlAudio : public engine::AudioBackend {
public:
    static constexpr int kMixerChannels = 48;
    static constexpr int kReservedChannels = 24; // engine channels; the rest play one-shots

    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the audio device. When none can be opened the backend logs one line
    // and stays silent; every call keeps working and nothing plays. Returns
    // whether sound will be heard.
    bool init(const std::string& assetsRoot);
    bool audible() const { return open_; }

    int createChannel() override;
    void destroyChannel(int channel) override;
    void play(int channel, const std::string& clip, bool loop, float volume) override;
    void playOneShot(int channel, const std::string& clip, float volume) override;
    void pause(int channel) override;
    void resume(int channel) override;
    void stop(int channel) override;
    void setVolume(int channel, float volume) override;
    // SDL_mixer fixes the loop count when a clip starts, so on a playing channel
    // the new setting takes effect at the next play.
    void setLoop(int channel, bool loop) override;
    bool isPlaying(int channel) const override;

private:
    struct Channel {
        int mixer = -1; // reserved mixer channel, -1 when all are taken
        bool loop = false;
        bool paused = false;
        float volume = 1.0f;
    };
    Mix_Chunk* clip(const std::string& name);
    const Channel* find(int channel) const;
    int freeReservedChannel() const;

    bool open_ = false;
    bool subsystem_ = false;
    std::string root_;
    int nextId_ = 1;
    std::map<int, Channel> channels_;
    std::map<std::string, Mix_Chunk*> clips_;
    std::set<std::string> missing_;
};

} // namespace platform
