/*
 * Shortly after start, sets the clip of the object's own audio channel to the entry chosen by
 * currentMusic and plays it. An empty list ends the routine without a log line.
 */
#include "menu/changeBGMusic.h"

#include "engine/Services.h"
#include "state/GameConstants.h"

void changeBGMusic::start() { startRoutine(assignMusic()); }

engine::Routine changeBGMusic::assignMusic() {
    co_await wait(0.2);
    if (audioclip.empty()) co_return;
    auto* channel = getComponent<engine::AudioChannel>();
    if (!channel) {
        engine::Log::line("changeBGMusic on '" + gameObject().name + "': no audio channel on the object");
        co_return;
    }
    // With 3 clips the indexes 0 to 2 pass; 3 is logged and the channel keeps its clip.
    const int track = GameConstants::currentMusic;
    if (track < 0 || track >= static_cast<int>(audioclip.size())) {
        engine::Log::line("changeBGMusic on '" + gameObject().name + "': no track " + std::to_string(track) +
                          " among " + std::to_string(audioclip.size()));
        co_return;
    }
    channel->clip = audioclip[static_cast<size_t>(track)];
    channel->play();
}
