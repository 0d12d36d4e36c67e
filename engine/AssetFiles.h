#pragma once
// Checks made on an asset file before any library decodes it: the file stays
// inside the assets folder, and what its header says it holds is small
// enough for a phone. Each refusal is one line naming the file.
#include <functional>
#include <string>
#include <vector>

namespace engine {

// A picture may be at most this many pixels on each side: 4096 x 4096 decodes
// to 64 MB of RGBA, the most one picture may take (the wallpapers are 1080 x
// 1920). PNG: the width and height of its IHDR header. SVG: its width and
// height (px, pt, pc, in, cm, mm) and its viewBox.
constexpr int kMaxPictureSide = 4096;

// A sound may run at most this long: the mixer decodes a whole clip into
// memory (3 minutes of 44.1 kHz stereo is 32 MB; the music tracks run about
// 35 s). OGG: the end position of its last page over its sample rate. WAV:
// its data chunk over its byte rate.
constexpr double kMaxSoundSeconds = 180.0;

// False, with error set to one line naming path, when path (through every
// link it passes) leads outside folder. A path that does not exist yet is
// judged by the part of it that does.
bool insideFolder(const std::string& folder, const std::string& path, std::string& error);

// The assets folder is the build's own pack (the browser's file system, which
// the build filled with copies of the checked files): it holds no links, so
// the start-up check need not walk it for one that leads out. False unless the
// platform says so; the desktop reads the folder as installed, links and all.
void setAssetsPacked(bool packed);
bool assetsPacked();

// False, with error set to one line naming path, for a .png or .svg whose
// header states more than kMaxPictureSide on a side, a PNG whose chunks stop
// before its end chunk, or an SVG that states no size or is cut short (no
// closing </svg>). Other files pass, and so does what these checks cannot
// read (no PNG signature, no <svg> tag): the decoder reports that.
bool checkPictureFile(const std::string& path, std::string& error);

// False, with error set to one line naming path, for a .ogg or .wav whose
// pages or chunks say it runs longer than kMaxSoundSeconds.
bool checkSoundFile(const std::string& path, std::string& error);

// Files that come after the start. The web build downloads part of the assets
// once the first frame shows; until a file arrives, the game shows a waiting
// state where it would use it: a placeholder picture, a track that starts
// when it comes. A platform that streams files installs them here with a
// source; without one (the desktop, the tests unless they set one) every file
// is there and nothing below changes what the game does.
class LateFiles {
public:
    virtual ~LateFiles() = default;
    // The game needs this file now (a path under the assets folder, like
    // "wallpapers/wp1.png"): it goes before the others still to come.
    virtual void want(const std::string& path) = 0;
};

namespace late {

// What a picture still to come is drawn as: a neutral card with three dots.
inline const std::string kWaitingPicture = "#waiting";

// The files still to come, as paths under assetsFolder (the folder that game
// code names as root + "/assets"), and the source that brings them; an empty
// list or a null source means every file is there.
void expect(const std::string& assetsFolder, const std::vector<std::string>& files, LateFiles* source);
// The platform wrote the file where the game reads it. True when the game was
// waiting for it (its picture on screen, a track to start): a frame should
// run. What waited for it runs now.
bool arrived(const std::string& path);
// Files still to come.
size_t pendingCount();

// A full path as the game forms it (the assets folder joined with a path
// under it), or a path under the assets folder: the file is still to come.
bool pending(const std::string& file);
// The file is there, or is still to come (start-up checks count it as
// installed: the build checked it).
bool present(const std::string& file);

// What the draw list shows for a picture name: the name itself, or
// kWaitingPicture while its file is still to come, which it then asks for.
const std::string& shownPicture(const std::string& name);
// A sound clip ("music/track0", under audio/) still to come; asks for it.
bool clipPending(const std::string& clip);
// Runs fn once the clip has arrived, unless forget(owner) came first.
void whenClipArrives(const std::string& clip, const void* owner, std::function<void()> fn);
void forget(const void* owner);

} // namespace late

} // namespace engine
