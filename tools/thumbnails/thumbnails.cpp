// Small copies of the pictures the game draws far smaller than their files: every
// wallpaper (assets/wallpapers/NAME.png, 1080 x 1920) gets
// assets/wallpapers/thumbs/NAME.png, a quarter of its size on each side, each
// pixel the average of the 4 x 4 it stands for. The shop's previews and the
// house banners draw these, so showing one decodes 130 thousand pixels instead
// of two million.
//
// Each thumbnail names its source in a tEXt chunk ("Source": file name, size in
// bytes and CRC-32), so --check can tell a stale one without decoding anything.
//
//   pictolink_thumbnails --write ROOT   writes the thumbnails under ROOT/assets
//   pictolink_thumbnails --check ROOT   exit 1, one line per problem, when one is
//                                       missing, stale, of the wrong size, or
//                                       left over without its source
#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFactor = 4;
constexpr const char* kSourceKey = "Source";

// A file that cannot be opened reads as an empty string, the same as an empty file; readHead then
// finds no signature and returns nothing.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a thumbnail records of its source: a change to the source changes it.
std::string sourceStamp(const fs::path& source) {
    // The stamp looks like "forest.png 1000 bytes crc32 0012ab34". check() compares it as a whole
    // string with the one stored in the thumbnail, so any change to this format makes every
    // existing thumbnail stale.
    const std::string bytes = readFile(source);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, " %zu bytes crc32 %08lx", bytes.size(), static_cast<unsigned long>(crc));
    return source.filename().string() + stamp;
}

// Rounds up, so a last partial block still gets a pixel: 1080 gives 270, 1081 gives 271.
int thumbSide(int side) { return (side + kFactor - 1) / kFactor; }

// Does not descend into subfolders, so the thumbnails in thumbs/ are not taken for sources. A
// missing folder gives an empty list.
std::vector<fs::path> sources(const fs::path& assets) {
    std::vector<fs::path> out;
    const fs::path folder = assets / "wallpapers";
    if (!fs::is_directory(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".png") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

fs::path thumbOf(const fs::path& source) { return source.parent_path() / "thumbs" / source.filename(); }

// --- PNG writing: 8-bit RGB or RGBA, one filter a row (the smallest sum). ---

void putU32(std::string& out, std::uint32_t v) {
    // Most significant byte first, as PNG stores its integers: 270 becomes 00 00 01 0e.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xff));
}

void chunk(std::string& png, const char* type, const std::string& data) {
    // The length counts the data alone, while the CRC below covers the four type letters as well,
    // hence body.
    putU32(png, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    png += body;
    putU32(png, static_cast<std::uint32_t>(
                    crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Picks whichever of left, above and upper left lies nearest to a + b - c. With 10, 20 and 12 the
// estimate is 18, the distances are 8, 2 and 6, and b wins. Ties must go to a, then b, because the
// decoder repeats the same choice.
int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Tries all five PNG filters on each row and keeps the one whose residues have the smallest sum, a
// cheap guess at what will compress best. Each row comes out as its filter number followed by
// stride bytes, so the result is h * (stride + 1) bytes long.
std::string filtered(const std::vector<std::uint8_t>& pixels, int w, int h, int channels) {
    const std::size_t stride = static_cast<std::size_t>(w) * channels;
    std::string out;
    std::vector<std::uint8_t> zero(stride, 0), trial(stride), best(stride);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = pixels.data() + y * stride;
        const std::uint8_t* up = y > 0 ? row - stride : zero.data();
        long bestCost = -1;
        int bestType = 0;
        for (int type = 0; type <= 4; ++type) {
            long cost = 0;
            for (std::size_t i = 0; i < stride; ++i) {
                // Neighbours are a whole pixel away, so red is predicted from red; left of the
                // row's start they are 0.
                const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
                const int b = up[i];
                const int c = i >= static_cast<std::size_t>(channels) ? up[i - channels] : 0;
                const int predict = type == 0   ? 0
                                    : type == 1 ? a
                                    : type == 2 ? b
                                    : type == 3 ? (a + b) / 2
                                                : paeth(a, b, c);
                // The difference wraps modulo 256 and the decoder's addition wraps back: 5 - 250
                // is stored as 11.
                trial[i] = static_cast<std::uint8_t>(row[i] - predict);
                // A byte counts as its distance from 0 in either direction, so 250, meaning -6,
                // costs 6.
                cost += std::min<int>(trial[i], 256 - trial[i]);
            }
            // Strictly smaller, so a tie keeps the lower filter number. After the swap trial holds
            // the old best, which the next filter overwrites in full.
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestType = type;
                best.swap(trial);
            }
        }
        out.push_back(static_cast<char>(bestType));
        out.append(reinterpret_cast<const char*>(best.data()), stride);
    }
    return out;
}

bool writePng(const fs::path& path, const std::vector<std::uint8_t>& pixels, int w, int h, int channels,
              const std::string& source) {
    const std::string raw = filtered(pixels, w, h, channels);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8), ihdr;
    putU32(ihdr, static_cast<std::uint32_t>(w));
    putU32(ihdr, static_cast<std::uint32_t>(h));
    ihdr += std::string{8, static_cast<char>(channels == 4 ? 6 : 2), 0, 0, 0};
    chunk(png, "IHDR", ihdr);
    // The zero byte ends the keyword; readHead looks for the key and that byte together.
    chunk(png, "tEXt", std::string(kSourceKey) + '\0' + source);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    fs::create_directories(path.parent_path());
    // Written under a neighbouring name and then renamed, so a run stopped midway does not leave a
    // half-written file under the thumbnail's name. The inner block closes the stream before the
    // rename.
    const fs::path aside = path.string() + ".part";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(png.data(), static_cast<std::streamsize>(png.size()));
        if (!out) return false;
    }
    fs::rename(aside, path);
    return true;
}

// --- reading back what --check needs: the size and the source stamp. ---

struct PngHead {
    int width = 0, height = 0;
    std::string source;
};

// Walks the chunks without decoding pixels or verifying CRCs, and answers only on reaching IEND,
// so a file cut short gives nothing. A PNG without the Source text yields an empty source, which
// check() then reports as stale.
std::optional<PngHead> readHead(const fs::path& path) {
    const std::string png = readFile(path);
    if (png.size() < 8 || png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return std::nullopt;
    auto u32 = [&](std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    PngHead head;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t len = u32(at);
        if (at + 12 + len > png.size()) return std::nullopt;
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, len);
        if (type == "IHDR" && len >= 8) {
            head.width = static_cast<int>(u32(at + 8));
            head.height = static_cast<int>(u32(at + 12));
        } else if (type == "tEXt" &&
                   data.compare(0, std::strlen(kSourceKey) + 1, std::string(kSourceKey) + '\0') == 0) {
            head.source = data.substr(std::strlen(kSourceKey) + 1);
        } else if (type == "IEND") {
            return head;
        }
        at += 12 + len;
    }
    return std::nullopt;
}

// --- the thumbnail itself: a box average, opaque pictures stay RGB. ---

bool makeThumbnail(const fs::path& source, const fs::path& out) {
    SDL_Surface* loaded = IMG_Load(source.string().c_str());
    if (!loaded) {
        std::fprintf(stderr, "thumbnails: cannot read %s: %s\n", source.c_str(), SDL_GetError());
        return false;
    }
    // In RGBA32 the bytes lie in memory as R, G, B, A on any machine, which the p[0] to p[3]
    // indexing below relies on.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s) return false;
    const int w = thumbSide(s->w), h = thumbSide(s->h);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    bool opaque = true;
    for (int ty = 0; ty < h; ++ty)
        for (int tx = 0; tx < w; ++tx) {
            // Premultiplied while summed, so a transparent pixel's colour weighs nothing.
            double sum[4] = {0, 0, 0, 0};
            // Blocks at the right and bottom edges may hold fewer than 16 pixels, so the averages
            // divide by this count.
            int n = 0;
            for (int y = ty * kFactor; y < std::min(s->h, (ty + 1) * kFactor); ++y)
                for (int x = tx * kFactor; x < std::min(s->w, (tx + 1) * kFactor); ++x, ++n) {
                    const std::uint8_t* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * (p[3] / 255.0);
                    sum[3] += p[3];
                }
            std::uint8_t* o = rgba.data() + (static_cast<std::size_t>(ty) * w + tx) * 4;
            const double alpha = sum[3] / n;
            // Divides the premultiplied average by the average alpha to get plain colour back. One
            // opaque pixel of red 255 among 15 clear ones averages 15.94 in both red and alpha,
            // and comes out as red 255, alpha 16. A wholly clear block gets black instead of a
            // division by zero.
            for (int c = 0; c < 3; ++c)
                o[c] =
                    alpha > 0 ? static_cast<std::uint8_t>(std::lround(std::min(255.0, sum[c] / n * 255.0 / alpha))) : 0;
            o[3] = static_cast<std::uint8_t>(std::lround(alpha));
            // Judged after rounding: one pixel of alpha 250 among 15 opaque ones averages 254.7,
            // is stored as 255 and counts as opaque.
            opaque = opaque && o[3] == 255;
        }
    SDL_FreeSurface(s);
    std::vector<std::uint8_t> pixels;
    if (opaque) {
        pixels.reserve(static_cast<std::size_t>(w) * h * 3);
        for (std::size_t i = 0; i < rgba.size(); i += 4) pixels.insert(pixels.end(), &rgba[i], &rgba[i] + 3);
    } else {
        pixels = std::move(rgba);
    }
    return writePng(out, pixels, w, h, opaque ? 3 : 4, sourceStamp(source));
}

// Remakes every thumbnail, fresh or not. A picture that fails to decode does not stop the rest; it
// only turns the exit code to 1.
int write(const fs::path& assets) {
    int failed = 0;
    for (const fs::path& source : sources(assets)) {
        const fs::path out = thumbOf(source);
        if (!makeThumbnail(source, out)) {
            ++failed;
            continue;
        }
        std::printf("thumbnails: %s (%ju bytes)\n", fs::relative(out, assets).c_str(),
                    static_cast<std::uintmax_t>(fs::file_size(out)));
    }
    return failed ? 1 : 0;
}

// Each source gets at most one complaint, the first that applies: missing, broken, stale, then
// wrong size.
int check(const fs::path& assets) {
    int problems = 0;
    auto problem = [&](const fs::path& p, const std::string& what) {
        std::fprintf(stderr, "thumbnails: %s %s (pictolink_thumbnails --write remakes them)\n",
                     fs::relative(p, assets).c_str(), what.c_str());
        ++problems;
    };
    const std::vector<fs::path> all = sources(assets);
    for (const fs::path& source : all) {
        const fs::path thumb = thumbOf(source);
        const std::optional<PngHead> head = fs::exists(thumb) ? readHead(thumb) : std::nullopt;
        if (!fs::exists(thumb)) {
            problem(thumb, "is missing");
            continue;
        }
        if (!head) {
            problem(thumb, "is not a whole PNG");
            continue;
        }
        // A source that is not a whole PNG leaves these at 0, so a thumbnail whose stamp matches
        // is then measured against an expected 0 x 0.
        int sw = 0, sh = 0;
        if (const std::optional<PngHead> s = readHead(source)) {
            sw = s->width;
            sh = s->height;
        }
        if (head->source != sourceStamp(source))
            problem(thumb,
                    "is stale: made from \"" + head->source + "\", the source is now \"" + sourceStamp(source) + "\"");
        else if (head->width != thumbSide(sw) || head->height != thumbSide(sh))
            problem(thumb, "is " + std::to_string(head->width) + " x " + std::to_string(head->height) + ", expected " +
                               std::to_string(thumbSide(sw)) + " x " + std::to_string(thumbSide(sh)));
    }
    // Maps each entry back to the source path it would have. The comparison works because
    // sources() builds its paths from the same assets folder.
    const fs::path folder = assets / "wallpapers" / "thumbs";
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            if (std::find(all.begin(), all.end(), folder.parent_path() / e.path().filename()) == all.end())
                problem(e.path(), "has no source picture");
    return problems ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--write") != 0 && std::strcmp(argv[1], "--check") != 0)) {
        std::fprintf(stderr, "usage: pictolink_thumbnails --write|--check ROOT\n");
        return 2;
    }
    const fs::path assets = fs::path(argv[2]) / "assets";
    return std::strcmp(argv[1], "--write") == 0 ? write(assets) : check(assets);
}
