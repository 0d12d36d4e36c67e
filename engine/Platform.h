#pragma once
// What the engine needs from a platform: something to draw a frame on, something
// to play sound through, and a source of input events. SDL2 provides a real
// window; the headless platform provides a deterministic one for tests.
#include <string>
#include <vector>

#include "Math.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

// One picture drawn as a (possibly rotated) quad. Corners are in screen pixels,
// y upward, in the order bottom-left, bottom-right, top-right, top-left.
// uv gives the part of the picture shown (fill fraction crops it).
struct DrawImage {
    std::string picture;
    Vec2 corners[4];
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1; // v0 = bottom of the picture
    Color color;
    int pixelWidth = 0, pixelHeight = 0; // size of the whole picture on screen, for rasterising
};

// One text label laid out in an axis-aligned box (screen pixels, y upward).
struct DrawText {
    std::string text;
    Rect box;
    float fontPx = 32;
    Color color;
    TextAlign align = TextAlign::Center;
    bool bold = false;
};

struct DrawItem {
    enum class Kind { Image, Text } kind = Kind::Image;
    DrawImage image;
    DrawText text;
};

struct DrawList {
    int screenWidth = 0, screenHeight = 0;
    Color clear{0, 0, 0, 1};
    Rect viewport; // the letterboxed canvas area in screen pixels
    std::vector<DrawItem> items;
    bool operator==(const DrawList& o) const;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void present(const DrawList& list) = 0;
};

// Sound. Clips are named by their path under the data folder's audio/ without
// extension (for example "music/track0"); a backend decodes each once.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual int createChannel() = 0;
    virtual void destroyChannel(int channel) = 0;
    // Replaces what the channel plays and starts it from the beginning.
    virtual void play(int channel, const std::string& clip, bool loop, float volume) = 0;
    // Plays over whatever the channel plays; not affected by later stop/pause.
    virtual void playOneShot(int channel, const std::string& clip, float volume) = 0;
    virtual void pause(int channel) = 0;
    virtual void resume(int channel) = 0;
    virtual void stop(int channel) = 0;
    virtual void setVolume(int channel, float volume) = 0;
    virtual void setLoop(int channel, bool loop) = 0;
    virtual bool isPlaying(int channel) const = 0;
};

// Keys the game reacts to. Back is the Escape key or a phone's back button.
enum class Key { None, Up, Down, Left, Right, Tab, BackTab, Enter, Space, Back };

struct InputEvent {
    enum class Type {
        PointerDown,
        PointerMove,
        PointerUp,
        FocusLost,
        FocusGained,
        Paused,  // app sent to the background / minimised
        Resumed, // back in the foreground
        Resize,
        Quit,
        KeyDown // a key press (key says which)
    } type = Type::PointerMove;
    Vec2 position;             // screen pixels, y upward
    int width = 0, height = 0; // for Resize
    Key key = Key::None;       // for KeyDown
};

} // namespace engine
