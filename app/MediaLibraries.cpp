// The picture, font and sound libraries (SDL_image, SDL_ttf, SDL_mixer) and the
// codecs they pull in are some forty shared objects: mapping them all before
// main would delay the window by about as long as SDL takes to open it. The
// game links SDL alone; each function of the three it calls is defined here
// and forwards to the library, opened with dlopen on the first call, which
// comes after the window shows. The declarations come from the libraries' own
// headers, so a forwarder of the wrong type does not build.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A library or a function that cannot be found is a broken install: the
// loader would have refused to start the game, so this says which and stops.
[[noreturn]] void missing(const char* what, const char* error) {
    std::fprintf(stderr, "pictolink: cannot load %s: %s\n", what, error ? error : "not found");
    std::exit(1);
}

void* open(const char* soname) {
    void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) missing(soname, dlerror());
    return lib;
}

void* image() {
    static void* lib = open("libSDL2_image-2.0.so.0");
    return lib;
}

void* fonts() {
    static void* lib = open("libSDL2_ttf-2.0.so.0");
    return lib;
}

void* sound() {
    static void* lib = open("libSDL2_mixer-2.0.so.0");
    return lib;
}

template <typename Fn>
Fn resolve(void* lib, const char* name) {
    void* fn = dlsym(lib, name);
    if (!fn) missing(name, dlerror());
    return reinterpret_cast<Fn>(fn);
}

} // namespace

#define FORWARD(lib, ret, name, params, args)                          \
    extern "C" ret SDLCALL name params {                               \
        static const auto fn = resolve<decltype(&name)>(lib(), #name); \
        return fn args;                                                \
    }

FORWARD(image, int, IMG_Init, (int flags), (flags))
FORWARD(image, SDL_Surface*, IMG_Load, (const char* file), (file))
FORWARD(image, SDL_Surface*, IMG_LoadSizedSVG_RW, (SDL_RWops * src, int width, int height), (src, width, height))
FORWARD(image, int, IMG_SavePNG, (SDL_Surface * surface, const char* file), (surface, file))

FORWARD(fonts, int, TTF_Init, (void), ())
FORWARD(fonts, int, TTF_WasInit, (void), ())
FORWARD(fonts, void, TTF_Quit, (void), ())
FORWARD(fonts, TTF_Font*, TTF_OpenFont, (const char* file, int ptsize), (file, ptsize))
FORWARD(fonts, void, TTF_CloseFont, (TTF_Font * font), (font))
FORWARD(fonts, int, TTF_SetFontSize, (TTF_Font * font, int ptsize), (font, ptsize))
FORWARD(fonts, int, TTF_SizeUTF8, (TTF_Font * font, const char* text, int* w, int* h), (font, text, w, h))
FORWARD(fonts, void, TTF_SetFontWrappedAlign, (TTF_Font * font, int align), (font, align))
FORWARD(fonts, int, TTF_FontHeight, (const TTF_Font* font), (font))
FORWARD(fonts, int, TTF_FontLineSkip, (const TTF_Font* font), (font))
FORWARD(fonts, SDL_Surface*, TTF_RenderUTF8_Blended, (TTF_Font * font, const char* text, SDL_Color fg),
        (font, text, fg))
FORWARD(fonts, SDL_Surface*, TTF_RenderUTF8_Blended_Wrapped,
        (TTF_Font * font, const char* text, SDL_Color fg, Uint32 wrapLength), (font, text, fg, wrapLength))

FORWARD(sound, int, Mix_Init, (int flags), (flags))
FORWARD(sound, void, Mix_Quit, (void), ())
FORWARD(sound, int, Mix_OpenAudio, (int frequency, Uint16 format, int channels, int chunksize),
        (frequency, format, channels, chunksize))
FORWARD(sound, void, Mix_CloseAudio, (void), ())
FORWARD(sound, int, Mix_QuerySpec, (int* frequency, Uint16* format, int* channels), (frequency, format, channels))
FORWARD(sound, int, Mix_AllocateChannels, (int numchans), (numchans))
FORWARD(sound, int, Mix_ReserveChannels, (int num), (num))
FORWARD(sound, int, Mix_GroupChannels, (int from, int to, int tag), (from, to, tag))
FORWARD(sound, int, Mix_GroupAvailable, (int tag), (tag))
FORWARD(sound, int, Mix_GroupOldest, (int tag), (tag))
FORWARD(sound, Mix_Chunk*, Mix_LoadWAV_RW, (SDL_RWops * src, int freesrc), (src, freesrc))
FORWARD(sound, void, Mix_FreeChunk, (Mix_Chunk * chunk), (chunk))
FORWARD(sound, int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops), (channel, chunk, loops))
FORWARD(sound, int, Mix_HaltChannel, (int channel), (channel))
FORWARD(sound, int, Mix_Playing, (int channel), (channel))
FORWARD(sound, int, Mix_Volume, (int channel, int volume), (channel, volume))
FORWARD(sound, void, Mix_Pause, (int channel), (channel))
FORWARD(sound, void, Mix_Resume, (int channel), (channel))
