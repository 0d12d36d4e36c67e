#include "platform/sdl/SdlAudio.h"

#include "platform/sdl/SdlDraw.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define PICTOLINK_QUIET_ALSA 1
#endif

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/AssetFiles.h"
#include "engine/Services.h"

namespace platform {

namespace {

constexpr int kOneShotGroup = 1;

#ifdef PICTOLINK_QUIET_ALSA
// ALSA prints each step of a failed open on stderr ("ALSA lib confmisc.c:855:
// (parse_card) cannot find card '0'" and a dozen more) when the machine has no
// sound card. Its messages go to a handler of ours instead: those said while the
// device opens are kept (SDL's device watcher may speak from its own thread) to
// say why in our own line, the rest are dropped.
std::mutex alsaMutex;
std::vector<std::string> alsaMessages;
bool alsaListening = false;

void keepAlsaMessage(const char*, int, const char*, int, const char* fmt, ...) {
    if (!fmt) return;
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::lock_guard lock(alsaMutex);
    if (alsaListening && alsaMessages.size() < 64) alsaMessages.emplace_back(text);
}

// While the device opens, ALSA's messages are kept for why().
struct AlsaListen {
    AlsaListen() {
        quietenSoundLibrary();
        std::lock_guard lock(alsaMutex);
        alsaMessages.clear();
        alsaListening = true;
    }
    ~AlsaListen() {
        std::lock_guard lock(alsaMutex);
        alsaListening = false;
    }
    // " (no sound card)" when ALSA found none, else its last word, else nothing.
    std::string why() const {
        std::lock_guard lock(alsaMutex);
        for (const std::string& m : alsaMessages)
            if (m.find("find card") != std::string::npos || m.find("card index") != std::string::npos)
                return " (no sound card)";
        return alsaMessages.empty() ? std::string() : " (ALSA: " + alsaMessages.back() + ")";
    }
};
#else
struct AlsaListen {
    std::string why() const { return {}; }
};
#endif

} // namespace

// SDL loads libasound itself when it tries ALSA; loaded first here, the same
// library gets our handler. A machine without it has nothing to quieten.
void quietenSoundLibrary() {
#ifdef PICTOLINK_QUIET_ALSA
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(keepAlsaMessage);
#endif
}

int mixerVolume(float volume) {
    if (!(volume > 0.0f)) return 0;
    if (volume >= 1.0f) return MIX_MAX_VOLUME;
    return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

SdlAudio::~SdlAudio() {
    if (open_) {
        Mix_HaltChannel(-1);
        for (auto& [name, chunk] : clips_) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::init(const std::string& assetsRoot) {
    root_ = assetsRoot;
    if (open_) return true;
    AlsaListen alsa;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::line(std::string("audio: no audio device, staying silent: ") + SDL_GetError() + alsa.why());
        return false;
    }
    subsystem_ = true;
    Mix_Init(MIX_INIT_OGG);
#ifdef __EMSCRIPTEN__
    // The browser mixes floats at its own rate: the mixer converts to that
    // itself, sparing a second conversion in the page's audio callback.
    const int opened = Mix_OpenAudioDevice(44100, MIX_DEFAULT_FORMAT, 2, 1024, nullptr, SDL_AUDIO_ALLOW_ANY_CHANGE);
#else
    const int opened = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024);
#endif
    if (opened != 0) {
        engine::Log::line(std::string("audio: cannot open the mixer, staying silent: ") + Mix_GetError() + alsa.why());
        Mix_Quit();
        // Without a device nothing may keep running for sound: SDL's audio
        // subsystem keeps a device-watching thread awake while it is up.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return false;
    }
    open_ = true;
    // Mix_Pause stores the pause time and treats 0 as "not paused", so a pause in
    // SDL's first millisecond would be lost.
    if (SDL_GetTicks() == 0) SDL_Delay(1);
    Mix_AllocateChannels(kMixerChannels);
    Mix_ReserveChannels(kReservedChannels);
    Mix_GroupChannels(kReservedChannels, kMixerChannels - 1, kOneShotGroup);
    return true;
}

Mix_Chunk* SdlAudio::clip(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    if (!open_ || missing_.count(name)) return nullptr;
    std::string path;
    if (safeAssetName(name)) {
        for (const char* ext : {".ogg", ".wav"}) {
            std::error_code ec;
            std::string candidate = root_ + "/assets/audio/" + name + ext;
            if (std::filesystem::is_regular_file(candidate, ec)) {
                path = candidate;
                break;
            }
        }
    }
    if (path.empty()) {
        missing_.insert(name);
        engine::Log::line("audio: no clip '" + name + "' (looked for " + root_ + "/assets/audio/" + name +
                          ".ogg|.wav)");
        return nullptr;
    }
    if (std::string refused;
        !engine::insideFolder(root_ + "/assets", path, refused) || !engine::checkSoundFile(path, refused)) {
        missing_.insert(name);
        engine::Log::line("audio: " + refused);
        return nullptr;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    if (!chunk) {
        missing_.insert(name);
        engine::Log::line("audio: cannot decode " + path + ": " + Mix_GetError());
        return nullptr;
    }
    clips_[name] = chunk;
    return chunk;
}

const SdlAudio::Channel* SdlAudio::find(int channel) const {
    auto it = channels_.find(channel);
    return it == channels_.end() ? nullptr : &it->second;
}

int SdlAudio::freeReservedChannel() const {
    for (int m = 0; m < kReservedChannels; ++m) {
        bool taken = false;
        for (const auto& [id, c] : channels_) taken = taken || c.mixer == m;
        if (!taken) return m;
    }
    return -1;
}

int SdlAudio::createChannel() {
    Channel c;
    c.mixer = freeReservedChannel();
    if (c.mixer < 0)
        engine::Log::line("audio: more than " + std::to_string(kReservedChannels) +
                          " channels at once; the new one is silent");
    int id = nextId_++;
    channels_[id] = c;
    return id;
}

void SdlAudio::destroyChannel(int channel) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return;
    if (open_ && it->second.mixer >= 0) Mix_HaltChannel(it->second.mixer);
    channels_.erase(it);
}

void SdlAudio::play(int channel, const std::string& name, bool loop, float volume) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return;
    Channel& c = it->second;
    c.loop = loop;
    c.volume = volume;
    c.paused = false;
    if (!open_ || c.mixer < 0) return;
    Mix_HaltChannel(c.mixer);
    Mix_Chunk* chunk = clip(name);
    if (!chunk) return;
    Mix_Volume(c.mixer, mixerVolume(volume));
    Mix_PlayChannel(c.mixer, chunk, loop ? -1 : 0);
}

void SdlAudio::playOneShot(int channel, const std::string& name, float volume) {
    if (!find(channel) || !open_) return;
    Mix_Chunk* chunk = clip(name);
    if (!chunk) return;
    int m = Mix_GroupAvailable(kOneShotGroup);
    if (m < 0) { // all busy: the oldest one-shot gives way
        m = Mix_GroupOldest(kOneShotGroup);
        if (m < 0) return;
        Mix_HaltChannel(m);
    }
    // Volume first, so the mixer never starts the clip at the previous level.
    Mix_Volume(m, mixerVolume(volume));
    Mix_PlayChannel(m, chunk, 0);
}

void SdlAudio::pause(int channel) {
    auto it = channels_.find(channel);
    if (it == channels_.end() || !open_ || it->second.mixer < 0) return;
    if (Mix_Playing(it->second.mixer)) it->second.paused = true;
    Mix_Pause(it->second.mixer);
}

void SdlAudio::resume(int channel) {
    auto it = channels_.find(channel);
    if (it == channels_.end() || !open_ || it->second.mixer < 0) return;
    it->second.paused = false;
    Mix_Resume(it->second.mixer);
}

void SdlAudio::stop(int channel) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return;
    it->second.paused = false;
    if (open_ && it->second.mixer >= 0) Mix_HaltChannel(it->second.mixer);
}

void SdlAudio::setVolume(int channel, float volume) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return;
    it->second.volume = volume;
    if (open_ && it->second.mixer >= 0) Mix_Volume(it->second.mixer, mixerVolume(volume));
}

void SdlAudio::setLoop(int channel, bool loop) {
    auto it = channels_.find(channel);
    if (it != channels_.end()) it->second.loop = loop;
}

bool SdlAudio::isPlaying(int channel) const {
    const Channel* c = find(channel);
    if (!c || !open_ || c->mixer < 0) return false;
    return !c->paused && Mix_Playing(c->mixer);
}

} // namespace platform
