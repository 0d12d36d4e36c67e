#pragma once
// Checks made on an asset file before any library decodes it: the file stays
// inside the assets folder, and what its header says it holds is small
// enough for a phone. Each refusal is one line naming the file.
#include <string>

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

// False, with error set to one line naming path, for a .png or .svg whose
// header states more than kMaxPictureSide on a side, a PNG whose chunks stop
// before its end chunk, or an SVG that states no size or is cut short (no
// closing </svg>). Other files pass, and so does what these checks cannot
// read (no PNG signature, no <svg> tag): the decoder reports that.
bool checkPictureFile(const std::string& path, std::string& error);

// False, with error set to one line naming path, for a .ogg or .wav whose
// pages or chunks say it runs longer than kMaxSoundSeconds.
bool checkSoundFile(const std::string& path, std::string& error);

} // namespace engine
