/*
 * Simulates channels in memory: an operation is logged through record and then applied to the
 * Channel that find returns, while the queries only read that state. Ids come from createChannel,
 * and an id that is unknown or destroyed reads as stopped, with no clip, zero volume and no loop.
 */
#include "platform/headless/HeadlessAudio.h"

namespace platform {

HeadlessAudio::Channel* HeadlessAudio::find(int channel) {
    // A lookup with operator[] would create the missing channel, and hasChannel and channelCount
    // would then report it.
    auto it = channels_.find(channel);
    return it == channels_.end() ? nullptr : &it->second;
}

const HeadlessAudio::Channel* HeadlessAudio::find(int channel) const {
    auto it = channels_.find(channel);
    return it == channels_.end() ? nullptr : &it->second;
}

void HeadlessAudio::record(int channel, const char* op, const std::string& clip, float volume, bool loop) {
    calls_.push_back({channel, op, clip, volume, loop, clock_ ? clock_() : 0.0});
}

int HeadlessAudio::createChannel() {
    // Ids count up from 1 and are not reused, so an id kept after destroyChannel cannot reach a
    // newer channel.
    int id = nextId_++;
    channels_[id] = Channel{};
    return id;
}

void HeadlessAudio::destroyChannel(int channel) { channels_.erase(channel); }

void HeadlessAudio::play(int channel, const std::string& clip, bool loop, float volume) {
    record(channel, "play", clip, volume, loop);
    // Replaces the whole channel, so nothing of an earlier play remains and a paused channel plays
    // again.
    if (Channel* c = find(channel)) *c = {clip, volume, loop, State::Playing};
}

void HeadlessAudio::playOneShot(int channel, const std::string& clip, float volume) {
    // Logged only: the channel keeps its clip and state, so isPlaying does not report a one-shot.
    record(channel, "oneShot", clip, volume, false);
}

void HeadlessAudio::pause(int channel) {
    Channel* c = find(channel);
    record(channel, "pause", c ? c->clip : "", c ? c->volume : 0.0f, c && c->loop);
    // A stopped channel must not become Paused here, or a later resume would start it.
    if (c && c->state == State::Playing) c->state = State::Paused;
}

void HeadlessAudio::resume(int channel) {
    Channel* c = find(channel);
    record(channel, "resume", c ? c->clip : "", c ? c->volume : 0.0f, c && c->loop);
    if (c && c->state == State::Paused && !c->clip.empty()) c->state = State::Playing;
}

void HeadlessAudio::stop(int channel) {
    Channel* c = find(channel);
    record(channel, "stop", c ? c->clip : "", c ? c->volume : 0.0f, c && c->loop);
    // The clip name stays, so clip() still tells what was played last.
    if (c) c->state = State::Stopped;
}

void HeadlessAudio::setVolume(int channel, float volume) {
    Channel* c = find(channel);
    // Logs the new volume next to the clip and loop flag the channel already has.
    record(channel, "volume", c ? c->clip : "", volume, c && c->loop);
    if (c) c->volume = volume;
}

void HeadlessAudio::setLoop(int channel, bool loop) {
    Channel* c = find(channel);
    record(channel, "loop", c ? c->clip : "", c ? c->volume : 0.0f, loop);
    if (c) c->loop = loop;
}

bool HeadlessAudio::isPlaying(int channel) const {
    const Channel* c = find(channel);
    return c && c->state == State::Playing;
}

HeadlessAudio::State HeadlessAudio::state(int channel) const {
    const Channel* c = find(channel);
    return c ? c->state : State::Stopped;
}

std::string HeadlessAudio::clip(int channel) const {
    const Channel* c = find(channel);
    return c ? c->clip : std::string();
}

float HeadlessAudio::volume(int channel) const {
    const Channel* c = find(channel);
    return c ? c->volume : 0.0f;
}

bool HeadlessAudio::loop(int channel) const {
    const Channel* c = find(channel);
    return c && c->loop;
}

} // namespace platform
