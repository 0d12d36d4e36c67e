#pragma once
// Sound for tests: plays nothing, records every call and keeps the state a real
// backend would have, so tests can ask what is heard.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Platform.h"

namespace platform {

struct AudioCall {
    int channel = 0;
    std::string op; // "play", "oneShot", "pause", "resume", "stop", "volume", "loop"
    std::string clip;
    float volume = 1.0f;
    bool loop = false;
    double time = 0.0;
};

class HeadlessAudio : public engine::AudioBackend {
public:
    enum class State { Stopped, Playing, Paused };

    int createChannel() override;
    void destroyChannel(int channel) override;
    void play(int channel, const std::string& clip, bool loop, float volume) override;
    void playOneShot(int channel, const std::string& clip, float volume) override;
    void pause(int channel) override;
    // Continues a paused channel; a stopped one stays stopped, as on SDL_mixer.
    void resume(int channel) override;
    void stop(int channel) override;
    void setVolume(int channel, float volume) override;
    void setLoop(int channel, bool loop) override;
    // A play counts as playing until stopped, looping or not: nothing ends here.
    bool isPlaying(int channel) const override;

    // Every call in order. Calls on unknown channels are recorded too, with the
    // arguments given, but change no state.
    const std::vector<AudioCall>& calls() const { return calls_; }
    void clear() { calls_.clear(); }
    // Source of AudioCall::time; without one every time is 0.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

    bool hasChannel(int channel) const { return channels_.count(channel) != 0; }
    State state(int channel) const;
    std::string clip(int channel) const;
    float volume(int channel) const;
    bool loop(int channel) const;
    int channelCount() const { return static_cast<int>(channels_.size()); }

private:
    struct Channel {
        std::string clip;
        float volume = 1.0f;
        bool loop = false;
        State state = State::Stopped;
    };
    void record(int channel, const char* op, const std::string& clip, float volume, bool loop);
    Channel* find(int channel);
    const Channel* find(int channel) const;

    std::map<int, Channel> channels_;
    std::vector<AudioCall> calls_;
    std::function<double()> clock_;
    int nextId_ = 1;
};

} // namespace platform
