#pragma once
// User-interface components: canvas, images, text, buttons, scroll bar, layout
// groups, tween animations, 2D trigger boxes and audio channels.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Core.h"
#include "Platform.h"

namespace engine {

// A screen-space canvas: its object is kept at the centre of the screen at the
// reference size 1080 x 1920, scaled to fit the window (letterboxed).
class Canvas : public Component {
public:
    float scaleFactor() const;
};

// Lets a backdrop reach the screen's edges when the screen's shape differs from
// the reference 9:16 (a tall phone, a wide window), while everything else keeps
// the reference layout. The object was built at `at` with size `size` (centred
// pivot, in its parent's units, the parent centred on the canvas).
// keepShape (pictures): the whole object grows alike on both axes until it
// covers the screen, so a picture is cropped at the edges, never stretched.
// Otherwise (plain colours, gradients, shades) each side that reaches an edge of
// the reference area moves out by as much as the screen reaches beyond it;
// other sides stay.
// keepSize (a strip that sits on an edge, such as a banner): the object keeps
// its size and moves out with the edges it touches, so it stays on the screen's edge.
class ScreenFill : public Cloneable<ScreenFill, Component> {
public:
    Vec2 at{0, 0};
    Vec2 size{1080, 1920};
    bool keepShape = true;
    bool keepSize = false;
    // Places and sizes the owner for a screen showing `visible` canvas units.
    void apply(GameObject& owner, Vec2 visible) const;
};

class Image : public Cloneable<Image, Component> {
public:
    enum class Fill { None, Horizontal, Vertical };
    std::string picture; // a picture name (see the platform) or "" for nothing
    Color color;
    Fill fillMethod = Fill::None;
    bool raycastTarget = true;
    // Optional shape test in the picture's unit square (0..1, y upward) for
    // pictures whose visible shape is not their rectangle.
    std::function<bool(Vec2)> hitShape;

    float fillAmount() const { return fill_; }
    void setFillAmount(float f); // kept within 0..1

private:
    float fill_ = 1;
};

class Text : public Cloneable<Text, Component> {
public:
    std::string text;
    float fontSize = 48; // reference units
    Color color = Color::black();
    TextAlign align = TextAlign::Center;
    bool bold = true;
};

// Where a text is drawn: its object's rect on screen (y upward) and its font
// size in pixels, under the object's world matrix.
struct TextPlacement {
    Rect box;
    float fontPx = 0;
};
TextPlacement placeText(const Affine& world, const Rect& local, float fontSize);

class Button : public Cloneable<Button, Behaviour>,
               public PointerClickHandler,
               public PointerDownHandler,
               public PointerUpHandler {
public:
    std::vector<std::function<void()>> onClick;
    bool interactable = true;
    void addListener(std::function<void()> f) { onClick.push_back(std::move(f)); }
    void click(); // runs the actions as a click would
    void onEnable() override;
    void onPointerClick(PointerEvent&) override;
    void onPointerDown(PointerEvent&) override;
    void onPointerUp(PointerEvent&) override;

    // A button that has just appeared (come into the hierarchy, with its panel
    // or by itself) ignores presses for this long, in real seconds: a finger
    // that was tapping at that spot for what was there before must not press it.
    static constexpr double kSettleSeconds = 0.3;
    bool settled() const;

private:
    bool pressedLook_ = false;
    bool pressTooEarly_ = false; // the current press began while the button was settling
    double appearedAt_ = -1e9;   // real time of the latest activation
};

class ScrollBar : public Component {
public:
    float value() const { return value_; }
    void setValue(float v);

private:
    float value_ = 0;
};

// Lays out the active children along one axis in sibling order, inside this object's rect.
class LayoutGroup : public Component {
public:
    enum class Axis { Vertical, Horizontal } axis = Axis::Vertical;
    float spacing = 0;
    float padding = 0;
    bool centerStack = true; // centre the whole stack; otherwise start at top / left
    void apply(GameObject& owner) const;
};

// A small tween clip: tracks of key frames on properties of the object itself
// or of descendants named by path.
struct TweenKey {
    float time = 0;
    Vec3 value;
};
enum class Ease { Linear, OutQuad, InOutQuad, OutBack };
struct TweenTrack {
    enum class Property { Scale, Position, Rotation, Alpha, Active } property = Property::Scale;
    std::string path; // "" = the animated object
    std::vector<TweenKey> keys;
    Ease ease = Ease::OutQuad;
};
struct TweenClip {
    std::vector<TweenTrack> tracks;
    bool loop = false;
    float duration() const;
    void apply(GameObject& root, float t) const;
};

// The shared beat of decorative motion. Whatever only decorates and keeps moving
// (a breathing title, a pulsing picture, confetti) changes its pose on this beat,
// at most `posesPerSecond` times a second of game time: every decoration on the
// screen moves in the same frames and the loop sleeps between them, redrawing
// only the decorations' own rects. Nothing that follows a finger uses it.
inline constexpr float kDecorationPosesPerSecond = 20;
// The beat now playing (game time), and the seconds until the next one.
long long decorationBeat(float posesPerSecond = kDecorationPosesPerSecond);
double secondsToNextBeat(float posesPerSecond = kDecorationPosesPerSecond);

// Plays its clip while enabled; reset() returns to the first pose.
class Animation : public Cloneable<Animation, Behaviour> {
public:
    TweenClip clip;
    // For purely decorative loops: the pose moves on the shared beat at most
    // this many times a second (0: every frame), so a screen that only breathes
    // redraws less. kDecorationPosesPerSecond is the game's rate.
    float posesPerSecond = 0;
    void reset();
    void update() override;
    void onEnable() override;
    double nextUpdateIn() const override;
    bool playing() const { return playing_; }

private:
    float t_ = 0;
    long long beat_ = -1;      // the beat of the last pose
    long long beatOrigin_ = 0; // the beat the loop's first pose fell on
    bool playing_ = false;
};

// Named triggers each playing a clip once from its start.
class Animator : public Cloneable<Animator, Behaviour> {
public:
    std::map<std::string, TweenClip> clips;
    void setTrigger(const std::string& name);
    void update() override;
    double nextUpdateIn() const override { return active_.empty() ? kNoUpdateNeeded : 0; }
    const std::vector<std::string>& triggersSet() const { return history_; }
    bool playing() const { return !active_.empty(); }

private:
    struct Running {
        const TweenClip* clip;
        float t;
    };
    std::vector<Running> active_;
    std::vector<std::string> history_;
};

class BoxCollider2D : public Cloneable<BoxCollider2D, Component> {
public:
    Vec2 size{0, 0}; // 0 means the object's rect size
    Vec2 offset;
    bool isTrigger = true;
    Rect worldBox() const;
};

class AudioChannel : public Behaviour {
public:
    ~AudioChannel() override;
    std::string clip;
    bool loop = false;

    float volume() const { return volume_; }
    void setVolume(float v);
    void setLoop(bool on);
    void play();
    void playOneShot(const std::string& clipName, float volumeScale = 1.0f);
    void pause();
    void unPause();
    void stop();
    bool isPlaying() const;
    int channelId();

private:
    float volume_ = 1;
    int channel_ = -1;
    bool waiting_ = false;    // play() came before the clip's file: it starts when that arrives
    bool waitPaused_ = false; // and the channel was paused meanwhile
};

} // namespace engine
