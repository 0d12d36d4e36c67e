#include "platform/sdl/AssetCheck.h"

#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "engine/AssetFiles.h"
#include "platform/sdl/SdlDraw.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The mixer decodes to the device's format, so it needs an open device; when
// none is open yet (headless runs, or before the window) a silent one is
// opened for the check and closed after it.
class MixerForCheck {
public:
    MixerForCheck() {
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        if (Mix_QuerySpec(&frequency, &format, &channels) != 0) return;
        Mix_Init(MIX_INIT_OGG);
        quietenSoundLibrary();
        if (open()) return;
        // A machine with a sound driver but no card (a server, a container)
        // still gets its sounds checked, on the silent driver; the hint is put
        // back so the game's own audio tries the real device again. Only an
        // override beats a driver named in SDL_AUDIODRIVER.
        const char* hint = SDL_GetHint(SDL_HINT_AUDIODRIVER);
        const std::string previous = hint ? hint : "";
        close();
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        open();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER); // back to the environment's
        const char* now = SDL_GetHint(SDL_HINT_AUDIODRIVER);
        if (hint && previous != (now ? now : "")) SDL_SetHint(SDL_HINT_AUDIODRIVER, previous.c_str());
    }
    bool open() {
        if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
            quitAudio_ = true;
        }
        closeMixer_ = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
        return closeMixer_;
    }
    void close() {
        if (closeMixer_) Mix_CloseAudio();
        if (quitAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        closeMixer_ = quitAudio_ = false;
    }
    ~MixerForCheck() { close(); }
    MixerForCheck(const MixerForCheck&) = delete;
    MixerForCheck& operator=(const MixerForCheck&) = delete;

private:
    bool quitAudio_ = false;
    bool closeMixer_ = false;
};

// SDL_image keeps (and loses) the empty image it parses from text that holds
// no <svg> element, so that is turned away before it gets there.
bool looksLikeSvg(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return head.find("<svg") != std::string::npos;
}

bool decodePicture(const std::string& path, std::string& error) {
    SDL_Surface* s = nullptr;
    if (!engine::checkPictureFile(path, error)) return false;
    if (endsWith(path, ".svg") && !looksLikeSvg(path)) {
        error = path + ": picture cannot be decoded: no <svg> element";
        return false;
    }
    if (endsWith(path, ".svg")) {
        // Drawn at the size it is shown; a small size proves it parses.
        if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
            s = IMG_LoadSizedSVG_RW(rw, 32, 32);
            SDL_RWclose(rw);
        }
    } else {
        s = IMG_Load(path.c_str());
    }
    if (!s) {
        error = path + ": picture cannot be decoded: " + SDL_GetError();
        return false;
    }
    SDL_FreeSurface(s);
    return true;
}

bool decodeSound(const std::string& path, std::string& error) {
    if (!engine::checkSoundFile(path, error)) return false;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    if (!chunk) {
        error = path + ": sound cannot be decoded: " + Mix_GetError();
        return false;
    }
    Mix_FreeChunk(chunk);
    return true;
}

bool decodeFont(const std::string& path, std::string& error) {
    const bool quit = TTF_WasInit() == 0 && TTF_Init() == 0;
    TTF_Font* font = TTF_OpenFont(path.c_str(), 24);
    bool ok = font != nullptr;
    // A font that opens but cannot draw a word would leave every label blank.
    if (font) {
        SDL_Color ink{0, 0, 0, 255};
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, "Pictolink 123", ink);
        ok = s != nullptr;
        if (s) SDL_FreeSurface(s);
        TTF_CloseFont(font);
    }
    if (!ok) error = path + ": font cannot be read: " + TTF_GetError();
    if (quit) TTF_Quit();
    return ok;
}

} // namespace

bool decodes(const std::string& path, std::string& error) {
    if (endsWith(path, ".svg") || endsWith(path, ".png")) return decodePicture(path, error);
    if (endsWith(path, ".ogg") || endsWith(path, ".wav")) {
        MixerForCheck mixer;
        return decodeSound(path, error);
    }
    if (endsWith(path, ".ttf") || endsWith(path, ".otf")) return decodeFont(path, error);
    return true;
}

namespace {
// Names, sizes and modification times of the files, as one digest.
std::string filesDigest(const std::vector<std::string>& files, const FontFiles& fonts) {
    KeyDigest d;
    auto add = [&](const std::string& f) {
        std::error_code ec;
        d.add(f);
        d.add(static_cast<std::uint64_t>(fs::file_size(f, ec)));
        d.add(static_cast<std::uint64_t>(fs::last_write_time(f, ec).time_since_epoch().count()));
    };
    for (const std::string& f : files) add(f);
    add(fonts.regular);
    add(fonts.bold);
    return "decoded " + std::to_string(d.value) + "\n";
}

std::string readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 256 ? std::string() : text;
}

void writeRecord(const std::string& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) return; // a record that cannot be kept only means checking again next time
    }
    fs::rename(temp, path, ec);
}
} // namespace

bool decodeAll(const std::string& assetsRoot, const std::vector<std::string>& files, std::string& error);

bool checkAssetsDecode(const std::string& assetsRoot, std::string& error, const std::string& recordFile) {
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path assets = fs::path(assetsRoot) / "assets";
    for (fs::recursive_directory_iterator it(assets, ec), end; !ec && it != end; it.increment(ec)) {
        // A link that leads out of the folder is refused before anything reads through it.
        if (it->is_symlink(ec) && !engine::insideFolder(assets.string(), it->path().string(), error)) return false;
        if (it->is_regular_file(ec)) files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    std::string digest;
    if (!recordFile.empty()) {
        FontFiles fonts;
        if (!locateFonts(assetsRoot, fonts, error)) return false;
        digest = filesDigest(files, fonts);
        if (readSmallFile(recordFile) == digest) return true;
    }
    if (!decodeAll(assetsRoot, files, error)) return false;
    if (!recordFile.empty()) writeRecord(recordFile, digest);
    return true;
}

bool decodeAll(const std::string& assetsRoot, const std::vector<std::string>& files, std::string& error) {
    IMG_Init(IMG_INIT_PNG);
#ifdef __EMSCRIPTEN__
    // In a browser the sound device opens once, for the game: one opened and
    // closed again for this check would still be called by the page after it
    // is gone, and there is no silent device without threads. The page's data
    // is packed from the same checked files.
    constexpr bool checkSounds = false;
#else
    constexpr bool checkSounds = true;
    MixerForCheck mixer;
#endif
    for (const std::string& f : files) {
        if (endsWith(f, ".svg") || endsWith(f, ".png")) {
            if (!decodePicture(f, error)) return false;
        } else if (checkSounds && (endsWith(f, ".ogg") || endsWith(f, ".wav"))) {
            if (!decodeSound(f, error)) return false;
        }
    }
    FontFiles fonts;
    if (!locateFonts(assetsRoot, fonts, error)) return false;
    return decodeFont(fonts.regular, error) && decodeFont(fonts.bold, error);
}

} // namespace platform
