// The platform layer under test: recorded audio, offscreen drawing of pictures
// and text, and the URL opener's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/FramePacing.h"
#include "engine/Services.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessRenderer.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlUrlOpener.h"

using engine::Color;
using engine::DrawItem;
using engine::DrawList;
using engine::Vec2;
using platform::HeadlessAudio;

namespace {

// Collects log lines for the duration of a test.
struct LogCapture {
    std::vector<std::string> lines;
    // Initialised before the constructor's body switches logging on, so it holds the state the
    // destructor has to put back.
    bool wasEnabled = engine::Log::enabled();
    LogCapture() {
        engine::Log::setEnabled(true);
        // The sink keeps a bare `this`, so a capture must stay where it was built and must not be
        // copied. The destructor takes the sink away before `lines` is destroyed.
        engine::Log::setSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() {
        engine::Log::setSink({});
        engine::Log::setEnabled(wasEnabled);
    }
    // Counts lines and not occurrences: a line holding the part twice adds one.
    int containing(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
};

// Corners run from bottom left round to top left, with y upward. The raster size comes from the
// lengths of the bottom and left edges, so a turned square gets its true side and not its bounding
// box: a diamond with half-diagonal 12 has a side of 16.97, cut to 16. Tests that want another
// raster size overwrite it afterwards.
DrawItem image(const std::string& picture, Vec2 bl, Vec2 br, Vec2 tr, Vec2 tl, Color color) {
    DrawItem item;
    item.kind = DrawItem::Kind::Image;
    item.image.picture = picture;
    item.image.corners[0] = bl;
    item.image.corners[1] = br;
    item.image.corners[2] = tr;
    item.image.corners[3] = tl;
    item.image.color = color;
    item.image.pixelWidth = static_cast<int>((br - bl).length());
    item.image.pixelHeight = static_cast<int>((tl - bl).length());
    return item;
}

DrawItem rect(const std::string& picture, float x, float y, float w, float h, Color color) {
    return image(picture, {x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, color);
}

// The blue set here is the one `isClear` looks for, so the two must change together. With no red
// in it, the red channel alone tells how much white or red was drawn on top.
DrawList blankList(int w, int h) {
    DrawList list;
    list.screenWidth = w;
    list.screenHeight = h;
    list.clear = Color::rgb255(0, 0, 255);
    list.viewport = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    return list;
}

// Tests never touch real sound hardware; an SDL_AUDIODRIVER in the environment
// still wins over this hint.
void useDummyAudio() { SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy"); }

// The margins allow for rounding. White fails both this and `isClear`, so tests that draw white
// read single channels instead.
bool isRed(SDL_Color c) { return c.r > 200 && c.g < 40 && c.b < 40; }
bool isClear(SDL_Color c) { return c.r < 10 && c.g < 10 && c.b > 245; }

// Each test gets its own renderer, so cached pictures and refused names do not carry over from one
// test to the next. The 64 x 64 given here is only the starting size: tests that present a 200 x
// 100 list read pixels over that whole area.
class Offscreen : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(renderer.init(error)) << error;
    }
    platform::OffscreenRenderer renderer{64, 64};
};

} // namespace

TEST(HeadlessAudioTest, ChannelStateFollowsCalls) {
    HeadlessAudio audio;
    int ch = audio.createChannel();
    using S = HeadlessAudio::State;
    struct Step {
        std::function<void()> call;
        S state;
        const char* clip;
    };
    // The rows are one sequence on one channel, each starting from the state the row before left
    // behind, so a row added or moved changes what the later ones should expect. The clip name
    // outlives a stop, and a one-shot changes neither the name nor the paused state. The last row
    // shows that `play` on a paused channel starts it again.
    const std::vector<Step> steps = {
        {[&] { audio.resume(ch); }, S::Stopped, ""}, // nothing to resume yet
        {[&] { audio.pause(ch); }, S::Stopped, ""},
        {[&] { audio.play(ch, "music/track0", true, 0.5f); }, S::Playing, "music/track0"},
        {[&] { audio.pause(ch); }, S::Paused, "music/track0"},
        {[&] { audio.playOneShot(ch, "sfx/button_click", 1); }, S::Paused, "music/track0"},
        {[&] { audio.resume(ch); }, S::Playing, "music/track0"},
        {[&] { audio.stop(ch); }, S::Stopped, "music/track0"},
        {[&] { audio.resume(ch); }, S::Stopped, "music/track0"}, // a stopped channel stays stopped
        {[&] { audio.play(ch, "voice/positive_0", false, 1); }, S::Playing, "voice/positive_0"},
        {[&] {
             audio.pause(ch);
             audio.play(ch, "voice/positive_0", false, 1);
         },
         S::Playing, "voice/positive_0"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].call();
        EXPECT_EQ(audio.state(ch), steps[i].state) << "step " << i;
        EXPECT_EQ(audio.isPlaying(ch), steps[i].state == S::Playing) << "step " << i;
        EXPECT_EQ(audio.clip(ch), steps[i].clip) << "step " << i;
    }
}

TEST(HeadlessAudioTest, RecordsEveryCallWithItsArgumentsAndTime) {
    HeadlessAudio audio;
    double clock = 1.5;
    // The clock reads the local variable by reference, so assigning to it later moves the time
    // stamped on the calls that follow: 1.5 for the first, 2.0 for the others.
    audio.setClock([&] { return clock; });
    int music = audio.createChannel();
    int clicks = audio.createChannel();
    EXPECT_NE(music, clicks);

    audio.play(music, "music/track0", true, 0.8f);
    clock = 2.0;
    audio.playOneShot(clicks, "sfx/button_click", 1.2f);
    audio.setVolume(music, 0.25f);
    audio.setLoop(music, false);
    audio.stop(music);

    struct Expected {
        int channel;
        const char* op;
        const char* clip;
        float volume;
        bool loop;
        double time;
    };
    // An entry carries the channel's settings as they stand after the call and not just the
    // argument passed. So "volume" still shows the loop flag from `play`, and "loop" and "stop"
    // show the 0.25 set before them. Creating channels and setting the clock leave no entry, hence
    // five in all.
    const Expected expected[] = {
        {music, "play", "music/track0", 0.8f, true, 1.5},    {clicks, "oneShot", "sfx/button_click", 1.2f, false, 2.0},
        {music, "volume", "music/track0", 0.25f, true, 2.0}, {music, "loop", "music/track0", 0.25f, false, 2.0},
        {music, "stop", "music/track0", 0.25f, false, 2.0},
    };
    // Has to be an ASSERT: the loop below indexes the recorded calls by the expected count and
    // would run past the end of a shorter list.
    ASSERT_EQ(audio.calls().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& c = audio.calls()[i];
        EXPECT_EQ(c.channel, expected[i].channel) << i;
        EXPECT_EQ(c.op, expected[i].op) << i;
        EXPECT_EQ(c.clip, expected[i].clip) << i;
        EXPECT_FLOAT_EQ(c.volume, expected[i].volume) << i;
        EXPECT_EQ(c.loop, expected[i].loop) << i;
        EXPECT_DOUBLE_EQ(c.time, expected[i].time) << i;
    }
    // A one-shot does not take over the channel it plays on.
    EXPECT_FALSE(audio.isPlaying(clicks));

    audio.destroyChannel(music);
    EXPECT_FALSE(audio.isPlaying(music));
    audio.clear();
    EXPECT_TRUE(audio.calls().empty());
}

TEST(SdlAudioTest, VolumeIsClampedToFullScale) {
    // The range 0..1 maps onto the mixer's 0..128, so 0.5 gives 64, and values outside it stop at
    // the ends. NaN needs a row of its own because it compares false with everything, so it can
    // slip through a clamp, and converting it to an integer is undefined.
    const std::pair<float, int> cases[] = {{-1.0f, 0},  {0.0f, 0},   {0.5f, 64},
                                           {1.0f, 128}, {3.0f, 128}, {std::nanf(""), 0}};
    for (auto [volume, mixer] : cases) EXPECT_EQ(platform::mixerVolume(volume), mixer) << volume;
}

TEST(SdlAudioTest, MissingClipLogsOnceAndPlaysNothing) {
    LogCapture log;
    useDummyAudio();
    platform::SdlAudio audio;
    audio.init("/nonexistent-root");
    int ch = audio.createChannel();
    // Six requests for the same clip, as music and as one-shot, share a single log line, so both
    // ways of playing have to remember the same failure.
    for (int i = 0; i < 3; ++i) {
        audio.play(ch, "sfx/no_such_clip", false, 1);
        audio.playOneShot(ch, "sfx/no_such_clip", 1);
    }
    EXPECT_FALSE(audio.isPlaying(ch));
    // The channel exists but never got a sound, so these calls must cope with having nothing to
    // act on.
    audio.setLoop(ch, true);
    audio.pause(ch);
    audio.resume(ch);
    audio.stop(ch);
    audio.destroyChannel(ch);
    // Without a device the clip is never looked up, so either way at most one line.
    EXPECT_LE(log.containing("sfx/no_such_clip"), 1);
    if (audio.audible()) {
        EXPECT_EQ(log.containing("sfx/no_such_clip"), 1);
    }
}

TEST(SdlAudioTest, NoDeviceLeavesNoAudioSubsystemRunning) {
    // ALSA loads on a machine without a sound card, then finds no device to open.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "alsa", SDL_HINT_OVERRIDE);
    // Undoes the override on every way out, the early return of GTEST_SKIP included. It is
    // declared before the audio object and so destroyed after it, which means the hint changes
    // only once the audio is gone. Without it the later audio tests would still ask for ALSA.
    struct Restore {
        ~Restore() {
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            useDummyAudio();
        }
    } restore;
    LogCapture log;
    {
        platform::SdlAudio audio;
        const bool opened = audio.init("/nonexistent-root");
        if (opened) GTEST_SKIP() << "this machine has a sound device";
        // Checked while `audio` is still alive, so it is the failed `init` that must have shut the
        // subsystem down, not the destructor.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        EXPECT_FALSE(audio.audible());
    }
}

// Writes <root>/assets/audio/<clip>.wav: two seconds of 16-bit stereo silence,
// long enough to still be playing while a test looks at it.
static void writeSilentWav(const std::string& root, const std::string& clip) {
    std::filesystem::path path = root + "/assets/audio/" + clip + ".wav";
    std::filesystem::create_directories(path.parent_path());
    // A frame is 4 bytes, two channels of two bytes each, so two seconds take 44100 * 4 * 2 =
    // 352800 bytes.
    const uint32_t rate = 44100, bytes = rate * 4 * 2;
    std::ofstream out(path, std::ios::binary);
    // These copy the integer's bytes as they lie in memory, which gives the little-endian fields
    // WAV uses when the host is little-endian too.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first eight bytes: of the 44 header bytes 36 are counted,
    // plus the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    // The format chunk has a fixed order: its length, PCM, two channels, frames per second, bytes
    // per second, bytes per frame and bits per sample. The byte figures must agree with `bytes`
    // above, or the clip's length comes out wrong.
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    std::vector<char> silence(bytes, 0);
    out.write(silence.data(), bytes);
}

TEST(SdlAudioTest, ChannelsPauseResumeAndStopOnTheMixer) {
    std::string root = ::testing::TempDir() + "sdl_audio_root";
    writeSilentWav(root, "music/hum");
    // Has to come before `init`, because SDL picks the audio driver when the subsystem starts.
    useDummyAudio();
    platform::SdlAudio audio;
    if (!audio.init(root)) GTEST_SKIP() << "no audio device, not even the dummy one";
    int music = audio.createChannel(), clicks = audio.createChannel();
    struct Step {
        std::function<void()> call;
        bool musicPlaying;
    };
    // One running sequence, as in the headless test, but on the real mixer. The volume of 2.0 is
    // above full scale and must still play. Resuming after a stop must stay silent, a new `play`
    // must start the channel again, and the last row asks about a channel that was destroyed while
    // playing.
    const std::vector<Step> steps = {
        {[&] { audio.play(music, "music/hum", true, 2.0f); }, true},
        {[&] { audio.playOneShot(clicks, "music/hum", 1); }, true},
        {[&] { audio.pause(music); }, false},
        {[&] { audio.resume(music); }, true},
        {[&] { audio.stop(music); }, false},
        {[&] { audio.resume(music); }, false},
        {[&] { audio.play(music, "music/hum", false, 1); }, true},
        {[&] { audio.destroyChannel(music); }, false},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].call();
        EXPECT_EQ(audio.isPlaying(music), steps[i].musicPlaying) << "step " << i;
        EXPECT_FALSE(audio.isPlaying(clicks)) << "step " << i; // one-shots use other mixer channels
    }
    std::filesystem::remove_all(root);
}

TEST_F(Offscreen, DrawsAxisAlignedAndRotatedQuadsWhereTheyBelong) {
    DrawList list = blankList(64, 64);
    // Lower-left block, y upward: x 4..20, y 4..20.
    list.items.push_back(rect("#rect", 4, 4, 16, 16, Color::rgb255(255, 0, 0)));
    // A diamond (square turned 45 degrees) centred at (44, 44), half-diagonal 12.
    list.items.push_back(image("#rect", {44, 32}, {56, 44}, {44, 56}, {32, 44}, Color::rgb255(255, 0, 0)));
    renderer.present(list);

    struct Probe {
        int x, y;
        bool red;
    };
    // Inside the diamond the distances to its centre in x and y add up to less than 12: (44, 35)
    // gives 0 + 9, while (34, 34) gives 10 + 10 and falls outside although it lies in the bounding
    // box. The clear probes at (12, 50) and (50, 12) would turn red if the block were mirrored in
    // y or in x.
    const Probe probes[] = {
        {12, 12, true},  {5, 5, true},    {19, 19, true},  // inside the block
        {12, 50, false}, {50, 12, false},                  // block not flipped upside down
        {25, 12, false}, {12, 25, false},                  // just outside it
        {44, 44, true},  {44, 35, true},  {53, 44, true},  // inside the diamond
        {34, 34, false}, {54, 54, false}, {34, 54, false}, // its bounding box corners are outside
    };
    for (const Probe& p : probes) {
        SDL_Color c = renderer.pixel(p.x, p.y);
        if (p.red)
            EXPECT_TRUE(isRed(c)) << p.x << "," << p.y;
        else
            EXPECT_TRUE(isClear(c)) << p.x << "," << p.y;
    }

    // The PNG on disk holds the same frame, top row first.
    std::string path = ::testing::TempDir() + "offscreen_quads.png";
    ASSERT_TRUE(renderer.savePng(path));
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    // The loader chooses the pixel format from the file. Converting to RGBA32 fixes the order of
    // the bytes in memory, which the lookup below depends on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    // Freed before the next check, so the loaded surface is not leaked when the conversion fails
    // and the ASSERT returns.
    SDL_FreeSurface(png);
    ASSERT_NE(rgba, nullptr);
    // Takes y upward like `renderer.pixel` and turns it into a row counted from the top: y 12
    // reads row 51. The row offset uses the pitch, since a surface's rows may be padded.
    auto at = [&](int x, int yUp) {
        const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + (63 - yUp) * rgba->pitch + x * 4;
        return SDL_Color{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(isRed(at(12, 12)));
    EXPECT_TRUE(isClear(at(12, 50)));
    EXPECT_TRUE(isRed(at(44, 44)));
    EXPECT_TRUE(isClear(at(34, 34)));
    SDL_FreeSurface(rgba);
    std::remove(path.c_str());
}

TEST_F(Offscreen, ShapesTintAndCrop) {
    DrawList list = blankList(64, 64);
    // A circle leaves its corners clear; a frame leaves its middle clear.
    list.items.push_back(rect("#circle", 0, 0, 32, 32, Color::rgb255(255, 0, 0)));
    list.items.push_back(rect("#frame:10:10", 32, 32, 32, 32, Color::rgb255(255, 0, 0)));
    // Only the lower half of a gradient (v 0..0.5): at most half opaque, fading down.
    DrawItem half = rect("#vgrad", 32, 0, 32, 32, Color::white());
    // Only the source range is halved and the quad stays 32 px high, so the lower half of the
    // gradient is stretched over all of it.
    half.image.v1 = 0.5f;
    list.items.push_back(half);
    renderer.present(list);

    EXPECT_TRUE(isRed(renderer.pixel(16, 16)));
    EXPECT_TRUE(isClear(renderer.pixel(1, 1)));
    // One pixel in from the frame's left edge at half its height, so this hits the border, while
    // the next probe is the frame's centre.
    EXPECT_TRUE(isRed(renderer.pixel(33, 48)));
    EXPECT_TRUE(isClear(renderer.pixel(48, 48)));
    // Half-transparent white over blue near the top of the crop, nearly none at its foot.
    SDL_Color top = renderer.pixel(48, 30), foot = renderer.pixel(48, 1);
    // White over blue leaves blue at full strength, so red alone shows the opacity. At the top of
    // the crop it is about half of 255, near 128, hence the window from 90 to 150.
    EXPECT_GT(top.r, 90);
    EXPECT_LT(top.r, 150);
    EXPECT_LT(foot.r, 20);
    EXPECT_GT(top.b, 245);
}

TEST_F(Offscreen, APictureDrawnScaledAgainIsCopiedFromItsPose) {
    DrawList list = blankList(64, 64);
    // Rasterised at 24 px, drawn at 30: a breathing pose. Plain rects are filled.
    DrawItem circle = rect("#circle", 0, 0, 30, 30, Color::rgb255(255, 0, 0));
    circle.image.pixelWidth = circle.image.pixelHeight = 24;
    DrawItem square = rect("#rect", 40, 40, 20, 20, Color::rgb255(255, 0, 0));
    square.image.pixelWidth = square.image.pixelHeight = 8;
    list.items = {circle, square};
    // Reads all 64 x 64 pixels in a fixed order, so the same index means the same place in any two
    // grabs.
    auto grab = [&] {
        std::vector<SDL_Color> px;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) px.push_back(renderer.pixel(x, y));
        return px;
    };
    renderer.present(list);
    EXPECT_EQ(renderer.draw()->cachedPoses(), 0u); // a size seen once may be a one-off growth
    const std::vector<SDL_Color> scaled = grab();
    for (int i = 0; i < 2; ++i) {
        renderer.present(list);
        // One pose and not two: the square also has a raster size, 8, unlike its drawn 20, but it
        // is filled and keeps no pose. The second round must find the same count, so the kept pose
        // is used again and not added anew.
        EXPECT_EQ(renderer.draw()->cachedPoses(), 1u);
        const std::vector<SDL_Color> copied = grab();
        int off = 0;
        for (std::size_t k = 0; k < scaled.size(); ++k)
            off = std::max({off, std::abs(scaled[k].r - copied[k].r), std::abs(scaled[k].b - copied[k].b)});
        EXPECT_LE(off, 8); // the same picture, up to rounding at the smoothed edge
    }
    EXPECT_TRUE(isRed(renderer.pixel(15, 15)));
    EXPECT_TRUE(isClear(renderer.pixel(1, 1))); // the circle's corner
    EXPECT_TRUE(isRed(renderer.pixel(41, 41)));
    EXPECT_TRUE(isRed(renderer.pixel(59, 59)));
    EXPECT_TRUE(isClear(renderer.pixel(61, 50)));
}

TEST_F(Offscreen, VerticalGradientFadesDownward) {
    DrawList list = blankList(16, 64);
    list.clear = Color::black();
    list.items.push_back(rect("#vgrad", 0, 0, 16, 64, Color::white()));
    renderer.present(list);
    EXPECT_EQ(renderer.height(), 64); // the list's size wins
    // The clear colour is black here, so red equals the gradient's opacity. A linear fade over 64
    // px gives about 241 at y 60, 130 at y 32 and 14 at y 3, which leaves the limits some room at
    // both ends.
    int top = renderer.pixel(8, 60).r, middle = renderer.pixel(8, 32).r, bottom = renderer.pixel(8, 3).r;
    EXPECT_GT(top, 220);
    EXPECT_GT(top, middle);
    EXPECT_GT(middle, bottom);
    EXPECT_LT(bottom, 35);
}

TEST_F(Offscreen, TextDrawsInsideItsBox) {
    DrawList list = blankList(200, 100);
    DrawItem label;
    label.kind = DrawItem::Kind::Text;
    label.text.text = "Level 12";
    label.text.box = {0, 50, 200, 50}; // the upper half
    label.text.fontPx = 30;
    label.text.color = Color::white();
    label.text.bold = true;
    list.items.push_back(label);
    renderer.present(list);

    // Counts pixels more than about half covered by white text, as the blue behind has no red. The
    // rows run from `y0` up to but not including `y1`, so 0..50 and 50..100 share none.
    auto inkIn = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 200; ++x) n += renderer.pixel(x, y).r > 128;
        return n;
    };
    EXPECT_GT(inkIn(50, 100), 50);
    EXPECT_EQ(inkIn(0, 50), 0);
}

TEST_F(Offscreen, LongWordShrinksToFitItsBox) {
    DrawList list = blankList(200, 100);
    DrawItem label;
    label.kind = DrawItem::Kind::Text;
    label.text.text = "Congratulations";
    label.text.box = {50, 0, 100, 100};
    label.text.fontPx = 60;
    label.text.color = Color::white();
    list.items.push_back(label);
    renderer.present(list);

    // The box spans x 50 to 149. Fifteen letters in 100 px leave under 7 px for each, so the text
    // cannot stay at 60 px. The conditional below picks one of the two counters, and the ink is
    // added to that one.
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            bool ink = renderer.pixel(x, y).r > 128;
            (x >= 50 && x < 150 ? inside : outside) += ink;
        }
    // Guards against passing with no text at all: a word that was dropped would also leave nothing
    // outside the box.
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
}

TEST_F(Offscreen, MissingOrUnsafePictureDrawsNothingAndLogsOnce) {
    LogCapture log;
    DrawList list = blankList(64, 64);
    // Three different reasons to fail: a name with no picture behind it, a path that climbs out of
    // the folder, and a shape whose argument is not a number.
    for (const char* name : {"no_such_picture", "../../etc/passwd", "#round:abc"})
        list.items.push_back(rect(name, 0, 0, 64, 64, Color::rgb255(255, 0, 0)));
    // Every frame asks for all three names again, so a count of one further down means a refusal
    // is remembered and not just reported.
    for (int frame = 0; frame < 3; ++frame) renderer.present(list);
    EXPECT_TRUE(isClear(renderer.pixel(32, 32)));
    EXPECT_EQ(log.containing("no_such_picture"), 1);
    EXPECT_EQ(log.containing("etc/passwd"), 1);
    EXPECT_EQ(log.containing("#round:abc"), 1);
}

// What the game draws and plays while it runs is held to the same rules as the
// start-up check: nothing read through a link out of the assets folder, no
// picture or sound decoded whose header says it is too large.
TEST(AssetLimits, PicturesAndSoundsOutOfTheFolderOrTooLargeAreNeitherDrawnNorPlayed) {
    namespace fs = std::filesystem;
    // `outside` is a sibling of `root` and not a folder in it, so a link to it really leaves the
    // tree. Both are removed first because creating a link or copying a file throws when the
    // target is left over from an earlier run.
    const fs::path root = ::testing::TempDir() + "asset_limits_root", outside = root.string() + "-outside";
    fs::remove_all(root);
    fs::remove_all(outside);
    fs::create_directories(root / "assets" / "pictures");
    fs::create_directories(outside);
    std::ofstream(outside / "red.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><rect width=\"8\" height=\"8\" "
           "fill=\"#f00\"/></svg>";
    fs::create_symlink(outside / "red.svg", root / "assets" / "pictures" / "linked.svg");
    // Only a signature and a header are written, with no picture data behind them, so the refusal
    // has to rest on the size the header states. The length 33 is passed because the text contains
    // zero bytes, at which a plain C string would end.
    std::ofstream(root / "assets" / "pictures" / "bomb.png", std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0\0\0\0\0", 33);
    // The same drawing the link points to, so the two names differ only in where the file really
    // lies.
    fs::copy_file(outside / "red.svg", root / "assets" / "pictures" / "inside.svg");
    writeSilentWav(outside.string(), "hum");
    fs::create_directories(root / "assets" / "audio");
    fs::create_symlink(outside / "assets" / "audio" / "hum.wav", root / "assets" / "audio" / "linked.wav");
    {
        // The block closes the stream, so the header is on disk before anything tries to load it.
        std::ofstream longWav(root / "assets" / "audio" / "long.wav", std::ios::binary);
        // States 200 s of samples at 176400 bytes a second, which is 44100 frames of 4 bytes, but
        // no samples follow. The length can only be known from the header.
        const std::uint32_t header[] = {0x46464952, 36 + 200 * 176400, 0x45564157, 0x20746d66,  16, 0x00020001, 44100,
                                        176400,     0x00100004,        0x61746164, 200 * 176400};
        longWav.write(reinterpret_cast<const char*>(header), sizeof header);
    }

    LogCapture log;
    platform::OffscreenRenderer renderer{64, 64, root.string()};
    std::string error;
    ASSERT_TRUE(renderer.init(error)) << error;
    DrawList list = blankList(64, 64);
    for (const char* name : {"linked", "bomb"}) list.items.push_back(rect(name, 0, 0, 64, 64, Color::white()));
    // The second frame asks for both pictures again; the counts of one below show that it logs
    // nothing more.
    for (int frame = 0; frame < 2; ++frame) renderer.present(list);
    EXPECT_TRUE(isClear(renderer.pixel(32, 32)));
    EXPECT_EQ(log.containing("linked.svg: refused: it leads outside the assets folder"), 1);
    EXPECT_EQ(log.containing("bomb.png: picture refused: 20000 x 20000 pixels"), 1);
    list = blankList(64, 64);
    // The counterpart to the refusals: without a picture that does draw, a renderer that found no
    // file under this root would pass the checks above.
    list.items.push_back(rect("inside", 0, 0, 64, 64, Color::white()));
    renderer.present(list);
    EXPECT_EQ(renderer.pixel(32, 32).r, 255) << "a picture inside the folder draws";

    useDummyAudio();
    platform::SdlAudio audio;
    // Without a device clips are not looked up, so the sound half is left out rather than failed.
    if (audio.init(root.string()) && audio.audible()) {
        const int ch = audio.createChannel();
        for (const char* clip : {"linked", "long"}) {
            audio.play(ch, clip, false, 1);
            EXPECT_FALSE(audio.isPlaying(ch)) << clip;
        }
        EXPECT_EQ(log.containing("linked.wav: refused: it leads outside the assets folder"), 1);
        EXPECT_EQ(log.containing("long.wav: sound refused: it runs 200 s, longer than 180 s"), 1);
    }
    fs::remove_all(root);
    fs::remove_all(outside);
}

TEST(QuantisedRasterSize, RoundsAndStepsLargeSizes) {
    // Sizes up to 64 are rounded to whole pixels and never fall below 1; larger ones go up to the
    // next multiple of 8, so 65 becomes 72 and 500 becomes 504. Rounding comes before the step:
    // 72.2 is first 72 and stays there, where stepping up first would give 80.
    const std::pair<float, int> cases[] = {{0.0f, 1},   {-5.0f, 1},  {10.4f, 10}, {63.6f, 64},
                                           {65.0f, 72}, {72.0f, 72}, {72.2f, 72}, {500.0f, 504}};
    for (auto [px, size] : cases) EXPECT_EQ(platform::quantisedRasterSize(px), size) << px;
}

TEST(HeadlessRendererTest, CountsOnlyChangedFrames) {
    platform::HeadlessRenderer renderer;
    DrawList a = blankList(64, 64);
    DrawList b = a;
    b.items.push_back(rect("#rect", 0, 0, 8, 8, Color::white()));
    renderer.present(a);
    renderer.present(a);
    renderer.present(b);
    renderer.present(b);
    renderer.present(a);
    EXPECT_EQ(renderer.presents(), 5);
    // The order is a, a, b, b, a, and the first, third and fifth count. A frame is compared with
    // the one just before it, so coming back to `a` is a change although it was shown earlier.
    EXPECT_EQ(renderer.changedPresents(), 3);
    EXPECT_TRUE(renderer.last() == a);
}

// Runs on SDL's dummy video driver: a real window and renderer, no display.
class SdlPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SdlOptions options;
        options.width = 60;
        options.height = 100;
        options.hidden = true;
        useDummyAudio();
        std::string error;
        ASSERT_TRUE(sdl.init(options, error)) << error;
        std::vector<engine::InputEvent> startup;
        // Drains what opening the window queued, so each test sees only the events it pushes
        // itself.
        sdl.pollEvents(startup);
    }
    // Coordinates are the window's own, with y downward. SDL events are a union, so a motion and a
    // button must be filled through their own members. `which` names the mouse, and
    // SDL_TOUCH_MOUSEID there marks a touch that SDL repeats as mouse input.
    void push(Uint32 type, Uint32 which, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        // SDL copies the event into its queue, so the local one may go out of scope.
        SDL_PushEvent(&e);
    }
    void pushWindow(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
    }
    platform::SdlPlatform sdl;
};

TEST_F(SdlPlatformTest, StillFramesAreNotRedrawnUntilTheWindowIsExposed) {
    ASSERT_EQ(sdl.width(), 60);
    ASSERT_EQ(sdl.height(), 100);
    DrawList list = blankList(60, 100);
    list.items.push_back(rect("#rect", 0, 0, 30, 20, Color::rgb255(255, 0, 0)));
    sdl.renderer().present(list);
    sdl.renderer().present(list);
    EXPECT_EQ(sdl.framesDrawn(), 1);

    pushWindow(SDL_WINDOWEVENT_EXPOSED);
    std::vector<engine::InputEvent> events;
    // The exposure reaches the platform only through polling. Presenting the same list without
    // this call would still count as a still frame.
    sdl.pollEvents(events);
    sdl.renderer().present(list);
    EXPECT_EQ(sdl.framesDrawn(), 2);
    list.items[0].image.color = Color::white();
    sdl.renderer().present(list);
    EXPECT_EQ(sdl.framesDrawn(), 3);
    // What changes off the screen shows nothing: nothing goes to the display.
    list.items.push_back(rect("#rect", 200, 0, 30, 20, Color::white()));
    sdl.renderer().present(list);
    list.items.back().image.corners[0].x += 5;
    sdl.renderer().present(list);
    EXPECT_EQ(sdl.framesDrawn(), 3);

    std::string path = ::testing::TempDir() + "sdl_screenshot.png";
    ASSERT_TRUE(sdl.saveScreenshot(path));
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(png);
    ASSERT_NE(rgba, nullptr);
    // Unlike the offscreen test's lookup, this one counts rows from the top. The block covers y 0
    // to 20, which is rows 80 to 99 of 100, so row 95 lies in it and row 5 is background.
    auto at = [&](int x, int row) {
        const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + row * rgba->pitch + x * 4;
        return SDL_Color{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(10, 95).r, 255); // the white block sits at the bottom of the image
    EXPECT_TRUE(isClear(at(10, 5)));
    SDL_FreeSurface(rgba);
    std::remove(path.c_str());
}

// Minimised or behind another window is the background; closing the window
// pauses before it quits.
TEST_F(SdlPlatformTest, TheGamePausesWhileMinimisedOrUnfocusedAndBeforeItQuits) {
    using T = engine::InputEvent::Type;
    // Each call empties the queue, so an expectation covers just the events pushed since the call
    // before.
    auto types = [&] {
        std::vector<engine::InputEvent> events;
        sdl.pollEvents(events);
        std::vector<T> out;
        for (const auto& e : events) out.push_back(e.type);
        return out;
    };
    pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    pushWindow(SDL_WINDOWEVENT_RESTORED); // restored but still behind another window
    // Three window events give two: losing focus already pauses, so minimising adds no second
    // pause, and restoring does not resume while focus is still missing.
    EXPECT_EQ(types(), (std::vector<T>{T::FocusLost, T::Paused}));
    pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(types(), (std::vector<T>{T::FocusGained, T::Resumed}));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The game was running again, so quitting has to pause it first. When it is already paused, as
    // at the end of the mouse test below, quitting adds no further pause.
    EXPECT_EQ(types(), (std::vector<T>{T::Paused, T::Quit}));
}

TEST_F(SdlPlatformTest, MouseBecomesThePointerWithYUpward) {
    // The window is 100 px high and y is turned over as 100 - y: 90 becomes 10, 80 becomes 20, and
    // the release at 0 becomes 100.
    push(SDL_MOUSEBUTTONDOWN, 0, 10, 90);
    push(SDL_MOUSEMOTION, SDL_TOUCH_MOUSEID, 5, 5); // a touch echoed as mouse: ignored
    push(SDL_MOUSEMOTION, 0, 20, 80);
    push(SDL_MOUSEBUTTONUP, 0, 30, 0);
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    // Minimising twice must give one pause. Focus was never lost up to here, so the restore that
    // follows does resume, unlike in the test above.
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    pushWindow(SDL_WINDOWEVENT_RESTORED);
    pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    std::vector<engine::InputEvent> events;
    sdl.pollEvents(events);
    using T = engine::InputEvent::Type;
    const std::vector<std::pair<T, Vec2>> expected = {
        {T::PointerDown, {10, 10}}, {T::PointerMove, {20, 20}}, {T::PointerUp, {30, 100}}, {T::Paused, {}},
        {T::Resumed, {}},           {T::FocusLost, {}},         {T::Paused, {}},           {T::Quit, {}}};
    // Stops on a different count, as the loop reads `events` by the expected index. Both a missing
    // pause and a doubled one show up here first.
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].type, expected[i].first) << i;
        EXPECT_EQ(events[i].position, expected[i].second) << i;
    }
}

// SDL_RENDER_DRIVER=software is a wish for the cheap path: SDL's software
// renderer straight into the window, even where the flags asked for a GPU.
TEST(SdlRendererChoice, ASoftwareRenderDriverHintTakesTheWindowSurface) {
    // Declared first so that it is destroyed last: the hints are reset after the platform below
    // has shut down, and also when an ASSERT leaves the test early.
    struct ResetHints {
        ~ResetHints() {
            SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
            SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        }
    } reset;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    EXPECT_FALSE(platform::preferSoftwareRenderer());
    // The capital letter is deliberate: the hint has to be recognised whatever its case.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "Software");
    EXPECT_TRUE(platform::preferSoftwareRenderer());

    useDummyAudio();
    platform::SdlOptions options;
    options.width = 60;
    options.height = 100;
    options.hidden = true;
    // Asks for the opposite of the hint, so the software renderer found below can only be the
    // hint's doing.
    options.software = false; // as --renderer gpu
    platform::SdlPlatform sdl;
    std::string error;
    ASSERT_TRUE(sdl.init(options, error)) << error;
    EXPECT_TRUE(sdl.softwareRenderer());
    EXPECT_EQ(sdl.canvas(), nullptr); // no kept texture
    // SDL does not put a texture of its own behind the window's surface.
    EXPECT_FALSE(SDL_GetHintBoolean(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_TRUE));
}

TEST(SdlUrlOpenerTest, OnlyWebAddressesReachTheLauncher) {
    LogCapture log;
    std::vector<std::string> launched;
    // Stands in for the system's launcher: it notes each address that gets through and reports
    // failure for those containing "fail", so no browser is opened.
    platform::SdlUrlOpener opener([&](const std::string& url) {
        launched.push_back(url);
        return url.find("fail") == std::string::npos;
    });
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    EXPECT_FALSE(opener.open("javascript:alert(1)"));
    EXPECT_FALSE(opener.open(""));
    EXPECT_TRUE(launched.empty());
    // One line for each refusal, the empty address included.
    EXPECT_EQ(log.lines.size(), 3u);

    EXPECT_TRUE(opener.open("https://example.com/privacy"));
    EXPECT_FALSE(opener.open("https://example.com/fail"));
    EXPECT_EQ(launched, (std::vector<std::string>{"https://example.com/privacy", "https://example.com/fail"}));
    // Just one line more: a launch that works logs nothing, and one that fails is reported
    // although its address was allowed.
    EXPECT_EQ(log.lines.size(), 4u);
}

TEST_F(Offscreen, LargeTranslucentPicturesPartlyOffScreenDrawSafely) {
    // Big soft glows and discs hanging over the screen edges, upright and turned.
    DrawList list = blankList(1080, 1920);
    list.items.push_back(rect("ui/glow", -200, 1500, 1000, 1000, Color{1, 1, 1, 0.5f}));
    list.items.push_back(rect("#circle", 90, 500, 900, 900, Color{1, 1, 1, 0.4f}));
    // A square turned by 45 degrees round (540, 660), reaching from x -420 to 1500 on a screen
    // 1080 wide, so it is cut off on both sides and at the bottom.
    list.items.push_back(image("#round:20", {540, -300}, {1500, 660}, {540, 1620}, {-420, 660}, Color{1, 0, 0, 0.3f}));
    list.items.push_back(
        image("ui/glow", {-600, -600}, {1700, -500}, {1600, 2500}, {-500, 2400}, Color{1, 1, 1, 0.2f}));
    renderer.present(list);
    // The probe is the disc's centre, 90 + 450 and 500 + 450. The clear colour has no red, so any
    // red there comes from something drawn.
    EXPECT_GT(renderer.pixel(540, 950).r, 0) << "the disc is drawn";
}

TEST_F(SdlPlatformTest, APressEndsAPacedWaitWhileMovesWaitInOrder) {
    // Between moving frames a move alone does not end the wait; it is kept.
    push(SDL_MOUSEMOTION, 0, 10, 10);
    // The second argument says whether any event may end the wait. With false the move is held
    // back, and the call returns false once its 0.05 s have run out.
    EXPECT_FALSE(sdl.waitForEvent(0.05, false));
    // A press ends even a long wait at once (a broken wait would run out and say false).
    push(SDL_MOUSEBUTTONDOWN, 0, 20, 30);
    EXPECT_TRUE(sdl.waitForEvent(60.0, false));
    std::vector<engine::InputEvent> events;
    sdl.pollEvents(events);
    // Waiting takes nothing out of reach: the move held back and the press that ended the wait
    // both arrive here, in the order they were pushed.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, engine::InputEvent::Type::PointerMove);
    EXPECT_EQ(events[1].type, engine::InputEvent::Type::PointerDown);
    EXPECT_FLOAT_EQ(events[1].position.x, 20);
    EXPECT_FLOAT_EQ(events[1].position.y, 70); // y upward in a 100 px window

    // On a still screen any event ends the sleep, a move included.
    push(SDL_MOUSEMOTION, 0, 5, 5);
    // The move is queued before the call, which matters as this wait has no time limit of its own
    // to end it.
    EXPECT_TRUE(sdl.waitForEvent(engine::kNoDeadline, true));
    events.clear();
    sdl.pollEvents(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, engine::InputEvent::Type::PointerMove);
}

// A window presents only frames that differ, and a screen may change in a frame
// or two at a time (a level after level): the frames that show nothing new still
// age the caches, so what no longer shows goes instead of piling up to the caps.
TEST(SdlWindow, FramesThatShowNothingNewStillLetOldTexturesGo) {
    platform::SdlPlatform sdl;
    platform::SdlOptions options;
    options.width = 64;
    options.height = 64;
    options.hidden = true;
    options.software = true;
    std::string error;
    ASSERT_TRUE(sdl.init(options, error)) << error;
    // The circle is drawn 30 px wide each time and only its raster size changes, so every new `px`
    // asks for another texture of the same picture.
    auto showing = [](int px) {
        DrawList list = blankList(64, 64);
        DrawItem circle = rect("#circle", 0, 0, 30, 30, Color::rgb255(255, 0, 0));
        circle.image.pixelWidth = circle.image.pixelHeight = static_cast<float>(px);
        list.items = {circle};
        return list;
    };
    sdl.present(showing(24));
    const DrawList next = showing(16); // another texture of the same picture
    sdl.present(next);
    // Confirms that the texture at 24 is still kept just after it left the screen; otherwise the
    // final count of one would say nothing about ageing.
    ASSERT_EQ(sdl.draw()->cachedPictures(), 2u);
    for (int i = 0; i < 600; ++i) sdl.present(next); // ten seconds of an unchanged screen
    // The texture left is the one on show. It must not age out with the other, even though none of
    // these repeated frames has anything new to draw with it.
    EXPECT_EQ(sdl.draw()->cachedPictures(), 1u);
}
