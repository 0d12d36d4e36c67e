/*
 * Draws lists of images and texts through an SDL renderer and keeps the textures it makes for
 * later frames. A list comes in with y running up; each item is turned into a texture found in, or
 * added to, a keyed cache and copied to the y-down target. draw paints a list in full, while
 * drawChanges compares it with the last list it painted and repaints only the rects that differ.
 * On the software renderer, scaled or tinted copies, the items under a moving decoration and
 * finished areas are kept as ready pixels too. The caches age by a count of whole frames, which
 * frameUnchanged and partial redraws also move on now and then.
 */
#include "platform/sdl/SdlDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <SDL_image.h>

#include "engine/AssetFiles.h"
#include "engine/FileText.h"
#include "engine/Services.h"

namespace platform {

namespace {

Uint8 toByte(float c) {
    if (!(c > 0.0f)) return 0; // also catches NaN
    if (c >= 1.0f) return 255;
    return static_cast<Uint8>(c * 255.0f + 0.5f);
}

// Takes the overload with an error code, so a path that cannot be examined reads as not there
// instead of throwing. A folder of that name does not count.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Parses the numbers after "#shape:"; false when any is missing or malformed.
bool parseShapeArgs(const std::string& args, std::vector<float>& out, std::size_t count) {
    // Appends to out and then compares its whole size with count, so out has to be empty on entry.
    // strtof stops at the first character it cannot use, hence the test for the terminator: "12x"
    // is refused, as are "inf" and "nan".
    for (const std::string& field : engine::splitFields(args, ':')) {
        char* end = nullptr;
        float v = std::strtof(field.c_str(), &end);
        if (field.empty() || *end != '\0' || !std::isfinite(v)) return false;
        out.push_back(v);
    }
    return out.size() == count;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Signed distance from p (relative to the centre) to a rounded box with half
// extents bx, by and corner radius r; negative inside.
float roundedBoxDistance(float px, float py, float bx, float by, float r) {
    // The q values say how far the point lies past an inner box that is r smaller on each side.
    // With half extents 50, r = 10 and the point (45, 0), qx is 5 and qy is -40, so the result is
    // 5 + 0 - 10 = -5: five pixels inside the edge.
    float qx = std::fabs(px) - (bx - r);
    float qy = std::fabs(py) - (by - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// The caller owns the surface and frees it; null when SDL cannot make one.
SDL_Surface* whiteSurface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (s) SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    return s;
}

// Samples the coverage at pixel centres measured from the middle of the surface: for w = 4 the
// columns lie at -1.5, -0.5, 0.5 and 1.5. The colour stays white and only alpha carries the shape,
// so one surface can take any tint when drawn. RGBA32 names a byte order, which is why px[3] is
// alpha on any machine.
template <typename Coverage>
SDL_Surface* shapeSurface(int w, int h, Coverage coverage) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y) {
        Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < w; ++x) {
            Uint8* px = row + x * 4;
            px[0] = px[1] = px[2] = 255;
            px[3] = toByte(coverage(x + 0.5f - w * 0.5f, y + 0.5f - h * 0.5f));
        }
    }
    return s;
}

// Whether no pixel of the surface lets anything through.
bool opaqueSurface(SDL_Surface* s) {
    const Uint32 amask = s->format->Amask;
    // A format without alpha bits counts as opaque. A layout that is not four bytes a pixel, or a
    // surface that cannot be locked, counts as not opaque, which only costs a blended copy later.
    if (amask == 0) return true;
    if (s->format->BytesPerPixel != 4 || SDL_LockSurface(s) != 0) return false;
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & amask) != amask) {
                opaque = false;
                break;
            }
    }
    SDL_UnlockSurface(s);
    return opaque;
}

// Takes ownership of s: a surface in another format is freed whether or not the conversion works,
// so the caller goes on with the result alone. Null passes through, which lets a failed load be
// handed straight in.
SDL_Surface* toRgba(SDL_Surface* s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_RGBA32) return s;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return c;
}

// Frees s in either case, as toRgba does; on failure the result is null and nothing is left to
// release.
SDL_Surface* stretched(SDL_Surface* s, int w, int h) {
    SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (d && SDL_SoftStretchLinear(s, nullptr, d, nullptr) != 0) {
        SDL_FreeSurface(d);
        d = nullptr;
    }
    SDL_FreeSurface(s);
    return d;
}

// Bilinear stretching skips source pixels when shrinking a lot; halving first
// averages them so big PNGs stay smooth when drawn small.
SDL_Surface* downscaled(SDL_Surface* s, int w, int h) {
    while (s && s->w >= 2 * w && s->h >= 2 * h) s = stretched(s, std::max(1, s->w / 2), std::max(1, s->h / 2));
    // The last step goes to the exact size. A 1000 x 800 picture wanted at 200 x 150 is halved to
    // 500 x 400 and 250 x 200, then stretched once to 200 x 150. A source no larger than the
    // target on both sides is returned at its own size, so the texture can be smaller than was
    // asked for.
    if (s && (s->w > w || s->h > h)) s = stretched(s, w, h);
    return s;
}

int wrappedAlign(engine::TextAlign align) {
    switch (align) {
    case engine::TextAlign::Left: return TTF_WRAPPED_ALIGN_LEFT;
    case engine::TextAlign::Right: return TTF_WRAPPED_ALIGN_RIGHT;
    case engine::TextAlign::Center: break;
    }
    // Center leaves the switch by its break and shares this return with any value that is not one
    // of the three.
    return TTF_WRAPPED_ALIGN_CENTER;
}

// Gives the width of the longest run that wrapping cannot break. It splits at ASCII blanks byte by
// byte, which never cuts a character, since the bytes of a multi-byte UTF-8 sequence are all above
// the ASCII range.
int widestWord(TTF_Font* font, const std::string& text) {
    int widest = 0;
    std::string word;
    auto measure = [&] {
        int w = 0, h = 0;
        if (!word.empty() && TTF_SizeUTF8(font, word.c_str(), &w, &h) == 0) widest = std::max(widest, w);
        word.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t')
            measure();
        else
            word += c;
    }
    // The last word has no blank after it, so the loop leaves it unmeasured.
    measure();
    return widest;
}

} // namespace

// Accepts names that stay below the folder they are appended to in resolvePicture: a leading
// slash, a backslash or a "." or ".." part is refused. Dots inside a part, as in "a..b", are fine.
// A zero byte is refused because the path later goes out as a C string, which would end there.
bool safeAssetName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    if (name.find('\0') != std::string::npos) return false;
    for (const std::string& part : engine::splitFields(name, '/'))
        if (part == ".." || part == ".") return false;
    return true;
}

// Takes both weights from the same folder and tries the game's own assets before the system fonts.
// When neither folder has both files, out is left as it was and error names the places tried.
bool locateFonts(const std::string& assetsRoot, FontFiles& out, std::string& error) {
    const std::string folders[] = {assetsRoot + "/assets/fonts/", "/usr/share/fonts/truetype/comfortaa/"};
    for (const std::string& folder : folders) {
        std::string regular = folder + "Comfortaa-Regular.ttf", bold = folder + "Comfortaa-Bold.ttf";
        if (fileExists(regular) && fileExists(bold)) {
            out = {regular, bold};
            return true;
        }
    }
    error = "font Comfortaa-Regular.ttf and Comfortaa-Bold.ttf not found in " + folders[0] + " or " + folders[1] +
            " (install the Debian package fonts-comfortaa)";
    return false;
}

// Makes nearby sizes share one texture, so a picture that grows slowly is not rasterised at each
// step. Up to 64 the size is merely rounded; above it goes up to a multiple of 8, so 65 gives 72
// and everything from 97 to 104 gives 104. The negated test sends NaN to 1 along with sizes below
// one, and 8192 is the upper limit.
int quantisedRasterSize(float px) {
    if (!(px >= 1.0f)) return 1;
    int size = static_cast<int>(std::lround(std::min(px, 8192.0f)));
    if (size > 64) size = (size + 7) / 8 * 8;
    return size;
}

// A picture whose file has not arrived yet: a neutral card with three dots, in
// its own colours (the item's tint still applies), never a hole or a broken image.
SDL_Surface* waitingSurface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    const float bx = w * 0.5f, by = h * 0.5f, minSide = static_cast<float>(std::min(w, h));
    // A backdrop's stand-in fills the screen square to its edges; a picture's is a card.
    const float corner = minSide >= 600 ? 0.0f : 0.12f * minSide;
    // The dot radius follows the shorter side within 2 to 16 pixels: a side of 100 gives a radius
    // of 6 and centres 19.2 apart.
    const float dot = std::clamp(0.06f * minSide, 2.0f, 16.0f);
    const float gap = 3.2f * dot;
    for (int y = 0; y < h; ++y) {
        Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f - bx, py = y + 0.5f - by;
            const float card = clamp01(0.5f - roundedBoxDistance(px, py, bx, by, corner));
            // The ink is the largest coverage among the three dots at this pixel. It mixes the
            // card colour towards the dot colour below and raises alpha from 0.85 on the bare card
            // to 1 in a dot, so the bare card comes out at alpha 217.
            float ink = 0;
            for (int i = -1; i <= 1; ++i) {
                const float dx = px - i * gap;
                ink = std::max(ink, clamp01(0.5f - (std::sqrt(dx * dx + py * py) - dot)));
            }
            Uint8* out = row + x * 4;
            // The card (232, 228, 240) with the dots (150, 142, 176) over it.
            out[0] = toByte((232 + (150 - 232) * ink) / 255.0f);
            out[1] = toByte((228 + (142 - 228) * ink) / 255.0f);
            out[2] = toByte((240 + (176 - 240) * ink) / 255.0f);
            out[3] = toByte(card * (0.85f + 0.15f * ink));
        }
    }
    return s;
}

// Turns a shape name into white pixels whose alpha is the shape, apart from the waiting card,
// which has colours of its own. An unknown name, a malformed number, a wrong count of numbers or
// an empty size gives null. The args vector serves both parsing branches because a name can match
// only one of the two prefixes, so it is still empty when parsed into.
SDL_Surface* rasteriseShape(const std::string& name, int w, int h) {
    if (w < 1 || h < 1) return nullptr;
    const float bx = w * 0.5f, by = h * 0.5f, minSide = static_cast<float>(std::min(w, h));
    std::vector<float> args;
    if (name == "#rect") return whiteSurface(w, h);
    if (name == engine::late::kWaitingPicture) return waitingSurface(w, h);
    if (name == "#vgrad") {
        // Alpha falls from the top row to the bottom one: with h = 4 the rows lie at y = -1.5 to
        // 1.5 and get 0.875, 0.625, 0.375 and 0.125.
        return shapeSurface(w, h, [h](float, float y) { return 0.5f - y / h; });
    }
    if (name == "#circle") {
        return shapeSurface(w, h, [bx, by](float x, float y) {
            // The radius is measured in units of the half extents and then scaled back to pixels
            // by the smaller one. For a circle that is the true distance to the edge; for an
            // ellipse it is an approximation, enough for the soft edge made by the clamp.
            float d = (std::sqrt((x / bx) * (x / bx) + (y / by) * (y / by)) - 1.0f) * std::min(bx, by);
            return clamp01(0.5f - d);
        });
    }
    if (name.rfind("#round:", 0) == 0 && parseShapeArgs(name.substr(7), args, 1)) {
        // The number is a percentage of the shorter side, so the corner keeps its look as the size
        // changes: 25 on a 200 x 100 quad is a radius of 25. The limit of 50 gives fully round
        // ends.
        float r = std::clamp(args[0], 0.0f, 50.0f) / 100.0f * minSide;
        return shapeSurface(w, h,
                            [=](float x, float y) { return clamp01(0.5f - roundedBoxDistance(x, y, bx, by, r)); });
    }
    if (name.rfind("#frame:", 0) == 0 && parseShapeArgs(name.substr(7), args, 2)) {
        float r = std::clamp(args[0], 0.0f, 50.0f) / 100.0f * minSide;
        float t = std::clamp(args[1], 0.0f, 50.0f) / 100.0f * minSide;
        return shapeSurface(w, h, [=](float x, float y) {
            float d = roundedBoxDistance(x, y, bx, by, r);
            // Keeps a band t wide inside the outline. With t = 10, a pixel 3 inside has max(-3,
            // -7) = -3 and is fully covered; one 15 inside has max(-15, 5) = 5 and is clear.
            return clamp01(0.5f - std::max(d, -(d + t)));
        });
    }
    return nullptr;
}

SdlDraw::SdlDraw(SDL_Renderer* renderer, std::string assetsRoot, FontFiles fonts)
    : renderer_(renderer), root_(std::move(assetsRoot)), fonts_(std::move(fonts)) {
    // Whether the renderer works in software is settled once here. It switches on the poses in
    // drawImage and drawText and the backdrop in drawChanges. A null renderer or a failed query
    // counts as not software.
    SDL_RendererInfo info{};
    software_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Empties the caches that hold textures and gives up the backdrop. forgetBackdrop belongs to it: a
// backdropItems_ above zero tells drawChanges that backdrop_ exists. The set of reported names
// stays, so pictures known to be bad are not tried again.
void SdlDraw::dropTextures() {
    pictures_.clear();
    texts_.clear();
    poses_.clear();
    if (backdrop_) SDL_DestroyTexture(backdrop_);
    backdrop_ = nullptr;
    forgetBackdrop();
}

// The set does more than quieten the log: pictureTexture looks for "picture:" plus the name in it
// and skips such names. Use that prefix only for failures that should not be retried.
void SdlDraw::reportOnce(const std::string& key, const std::string& message) {
    if (reported_.insert(key).second) engine::Log::line(message);
}

// The order of the candidates is the order of preference: the pictures folder before the assets
// folder, and in each the SVG before the PNG. A refused name and a missing file both give an empty
// path.
std::string SdlDraw::resolvePicture(const std::string& name) const {
    if (!safeAssetName(name)) return {};
    const std::string candidates[] = {root_ + "/assets/pictures/" + name + ".svg",
                                      root_ + "/assets/pictures/" + name + ".png", root_ + "/assets/" + name + ".svg",
                                      root_ + "/assets/" + name + ".png"};
    for (const std::string& path : candidates)
        if (fileExists(path)) return path;
    return {};
}

// Hands a new surface to the caller, who frees it. Failures on all paths are reported under the
// "picture:" key, which also stops later attempts for the same name.
SDL_Surface* SdlDraw::loadPictureSurface(const std::string& name, int w, int h) {
    if (!name.empty() && name.front() == '#') {
        SDL_Surface* s = rasteriseShape(name, w, h);
        if (!s) reportOnce("picture:" + name, "picture: unknown shape '" + name + "'");
        return s;
    }
    std::string path = resolvePicture(name);
    if (path.empty()) {
        reportOnce("picture:" + name, "picture: no file for '" + name + "' (looked for " + root_ + "/assets/pictures/" +
                                          name + ".svg|.png and " + root_ + "/assets/" + name + ".svg|.png)");
        return nullptr;
    }
    // Both checks come before any image decoder sees the file, and they work on the resolved path
    // rather than the name. The reason they give goes into the log line.
    if (std::string refused;
        !engine::insideFolder(root_ + "/assets", path, refused) || !engine::checkPictureFile(path, refused)) {
        reportOnce("picture:" + name, "picture: " + refused);
        return nullptr;
    }
    SDL_Surface* s = nullptr;
    // The length test comes first because size() - 4 would wrap around for a shorter path. An SVG
    // is rasterised at the wanted size, while a PNG is decoded at its own size and only ever
    // shrunk.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0) {
        SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
        if (rw) {
            s = IMG_LoadSizedSVG_RW(rw, w, h);
            // The sized SVG loader leaves the stream open, so it is closed here whether or not
            // loading worked.
            SDL_RWclose(rw);
        }
    } else {
        s = downscaled(toRgba(IMG_Load(path.c_str())), w, h);
    }
    if (!s) reportOnce("picture:" + name, "picture: cannot read " + path + ": " + SDL_GetError());
    return s;
}

SDL_Texture* SdlDraw::pictureTexture(const std::string& name, int w, int h, bool* opaque) {
    // A solid rectangle looks the same at any size; one texture serves all. It
    // is not tiny: the software renderer drops a clipped copy whose share of the
    // source rounds to nothing, which left a hole wherever a small part of a
    // screen-wide rectangle was redrawn (a button changing over a modal's shade).
    if (name == "#rect") w = h = 512;
    // The gradient is the same in every column, so quads of all widths share one texture per
    // height.
    if (name == "#vgrad") w = 256;
    const std::uint64_t key =
        KeyDigest{}.add(name).add(static_cast<std::uint64_t>(w)).add(static_cast<std::uint64_t>(h)).value;
    // The key is only a digest, and two requests could share one. The stored name and size decide
    // whether the entry really is the one asked for.
    if (PictureTexture* hit = pictures_.find(key); hit && hit->width == w && hit->height == h && hit->name == name) {
        if (opaque) *opaque = hit->opaque;
        return hit->texture;
    }
    // The test for an empty set saves building the key string while nothing has failed. A texture
    // that could not be created is noted under "texture:" instead, so that case is tried again on
    // the next call.
    if (!reported_.empty() && reported_.count("picture:" + name)) return nullptr; // known bad: do not retry every frame
    SDL_Surface* surface = loadPictureSurface(name, w, h);
    if (!surface) return nullptr;
    // Opacity takes a scan of the pixels, so it is found once, before the surface is freed, and
    // kept in the entry.
    const bool solid = opaqueSurface(surface);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (!texture) {
        reportOnce("texture:" + name, "picture: cannot make a texture for '" + name + "': " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    pictures_.put(key, PictureTexture{texture, name, w, h, solid},
                  static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (opaque) *opaque = solid;
    return texture;
}

// Returns a copy of the source already scaled to w x h with the tint in its pixels, or null when
// the caller should draw the source itself. A pose is made only when the same request is met a
// second time while still remembered, so a picture whose size changes each frame never pays for
// one. opaque must not be null here, and it is written only when a pose is returned: the caller's
// value still describes the source otherwise.
SDL_Texture* SdlDraw::poseTexture(const PoseSource& source, int w, int h, SDL_Color tint, bool* opaque) {
    if (w < 1 || h < 1) return nullptr;
    // Packs the tint into one number for the key and the comparison: (255, 128, 0, 255) becomes
    // 0xFF8000FF.
    const std::uint64_t rgba = (static_cast<std::uint64_t>(tint.r) << 24) | (static_cast<std::uint64_t>(tint.g) << 16) |
                               (static_cast<std::uint64_t>(tint.b) << 8) | tint.a;
    // The text flag is part of the key, so a picture and a text with the same string do not share
    // a pose.
    const std::uint64_t key = KeyDigest{}
                                  .add(source.name)
                                  .add(static_cast<std::uint64_t>(source.text))
                                  .add(static_cast<std::uint64_t>(source.width))
                                  .add(static_cast<std::uint64_t>(source.height))
                                  .add(static_cast<std::uint64_t>(w))
                                  .add(static_cast<std::uint64_t>(h))
                                  .add(rgba)
                                  .value;
    if (PoseTexture* hit = poses_.find(key); hit && hit->width == w && hit->height == h &&
                                             hit->sourceWidth == source.width && hit->sourceHeight == source.height &&
                                             hit->tint == rgba && hit->text == source.text &&
                                             hit->name == source.name) {
        *opaque = hit->opaque;
        return hit->texture;
    }
    bool seen = false;
    // The keys of recent first requests sit in a small ring, where a new one overwrites the
    // oldest. A request that comes back after its key was overwritten counts as new again.
    for (std::uint64_t k : posesSeen_) seen = seen || k == key;
    if (!seen) {
        posesSeen_[nextSeen_] = key;
        nextSeen_ = (nextSeen_ + 1) % std::size(posesSeen_);
        return nullptr;
    }
    SDL_Texture* pose = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!pose) return nullptr;
    // Scaled into the pose as it is, alpha and all; the target's clip is put back.
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_Rect clip{};
    SDL_RenderGetClipRect(renderer_, &clip);
    const bool clipped = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
    bool ok = SDL_SetRenderTarget(renderer_, pose) == 0;
    if (ok) {
        // The tint is baked in, so the pose is later copied without modulation.
        SDL_SetTextureBlendMode(source.texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(source.texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(source.texture, tint.a);
        ok = SDL_RenderCopy(renderer_, source.texture, nullptr, nullptr) == 0;
        // The queued copy is carried out while the pose is still the target. The source then goes
        // back to white, full alpha and blending, because the same cached texture is also drawn
        // directly.
        SDL_RenderFlush(renderer_);
        SDL_SetTextureColorMod(source.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(source.texture, 255);
        SDL_SetTextureBlendMode(source.texture, SDL_BLENDMODE_BLEND);
    }
    // Runs on failure as well, so the caller finds its target and clip as they were whatever
    // became of the pose.
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
    if (!ok) {
        SDL_DestroyTexture(pose);
        return nullptr;
    }
    SDL_SetTextureBlendMode(pose, SDL_BLENDMODE_BLEND);
    // Scaling an opaque picture keeps it opaque (edges are clamped, not faded).
    const bool solid = source.opaque && tint.a == 255;
    poses_.put(key,
               PoseTexture{pose, std::string(source.name), source.width, source.height, w, h, rgba, source.text, solid},
               static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    *opaque = solid;
    return pose;
}

// A copy on the software renderer: an opaque texture without blending (a plain
// row copy instead of a blend per pixel), else as set.
void SdlDraw::copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect* dst, bool opaque) {
    // Blending is turned off for this one copy and back on after it, since cached textures are
    // expected to rest in blend mode between draws.
    if (opaque) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(renderer_, texture, src, dst);
    if (opaque) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

// Draws a picture on a quad whose corners run from the lower left: 0 and 1 along the bottom, 2 and
// 3 along the top, with y pointing up. An empty name, an alpha of zero or below, or a picture
// without a texture draws nothing. Upright quads are copied; rotated, skewed and mirrored ones go
// through geometry at the end.
void SdlDraw::drawImage(const engine::DrawImage& image, int screenHeight) {
    if (image.picture.empty() || image.color.a <= 0.0f) return;
    // Without a size from the caller, rasterise at the quad's own size.
    float pw = image.pixelWidth > 0 ? image.pixelWidth : (image.corners[1] - image.corners[0]).length();
    float ph = image.pixelHeight > 0 ? image.pixelHeight : (image.corners[3] - image.corners[0]).length();
    int w = quantisedRasterSize(pw), h = quantisedRasterSize(ph);
    bool opaque = false;
    SDL_Texture* texture = pictureTexture(image.picture, w, h, &opaque);
    if (!texture) return;
    SDL_Color c{toByte(image.color.r), toByte(image.color.g), toByte(image.color.b), toByte(image.color.a)};
    const auto& k = image.corners;
    // The comparisons are exact on purpose: a quad turned by the slightest amount is no longer a
    // rectangle and must not be copied as one.
    if (k[0].y == k[1].y && k[0].x == k[3].x && k[1].x > k[0].x && k[3].y > k[0].y) {
        // Upright quads (most of them) take the exact copy path: geometry in the
        // software renderer smears large pictures along the quad's diagonal.
        int tw = 0, th = 0;
        // Asks the texture for its real size, which differs from w and h for the shapes with fixed
        // sizes and for a PNG smaller than the request.
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        SDL_Rect src{static_cast<int>(std::lround(image.u0 * tw)),
                     static_cast<int>(std::lround((1.0f - image.v1) * th)), 0, 0};
        // Rounds the far edge and subtracts the near one, so pieces that meet at the same u or v
        // also meet at the same texel. With tw = 100, u from 0.25 to 0.75 gives x = 25 and 75 - 25
        // = 50 columns. At least one texel remains, however thin the slice.
        src.w = std::max(1, static_cast<int>(std::lround(image.u1 * tw)) - src.x);
        src.h = std::max(1, static_cast<int>(std::lround((1.0f - image.v0) * th)) - src.y);
        SDL_FRect dst{k[0].x, screenHeight - k[3].y, k[1].x - k[0].x, k[3].y - k[0].y};
        if (software_) {
            // The software renderer scales a blended copy through two surfaces it
            // allocates each time: fill plain rects, and copy poses scaled once.
            const int dw = static_cast<int>(dst.w), dh = static_cast<int>(dst.h);
            const bool whole = src.x == 0 && src.y == 0 && src.w == tw && src.h == th;
            // A solid rectangle needs only its colour, so it is filled directly; with full alpha,
            // blending is left out as well.
            if (image.picture == "#rect") {
                SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
                SDL_RenderFillRectF(renderer_, &dst);
                return;
            }
            // A tinted copy takes the blitter's slow per-pixel path: the pose bakes the tint in too.
            const bool tinted = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
            // Poses hold whole pictures, so a part of one goes on to the copies below, as does a
            // picture already at its size and untinted. The destination takes the pose's
            // whole-pixel size, which makes the copy one to one.
            if (whole && (dw != tw || dh != th || tinted))
                if (SDL_Texture* pose =
                        poseTexture({texture, image.picture, false, opaque, tw, th}, dw, dh, c, &opaque)) {
                    dst.w = static_cast<float>(dw);
                    dst.h = static_cast<float>(dh);
                    const SDL_Rect all{0, 0, dw, dh};
                    copy(pose, &all, &dst, opaque);
                    return;
                }
            // An opaque picture at full alpha hides what is under it even when tinted, so it can
            // go without blending. Alpha modulation is already at 255 and needs no change.
            if (opaque && c.a == 255) {
                SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
                copy(texture, &src, &dst, true);
                SDL_SetTextureColorMod(texture, 255, 255, 255);
                return;
            }
        }
        // The general copy for upright quads. The modulation is stored in the texture, which other
        // items share, so it is put back to neutral right after.
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        SDL_RenderCopyF(renderer_, texture, &src, &dst);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        return;
    }
    // Picture v runs bottom-up, texture rows top-down.
    const SDL_FPoint uv[4] = {{image.u0, 1.0f - image.v0},
                              {image.u1, 1.0f - image.v0},
                              {image.u1, 1.0f - image.v1},
                              {image.u0, 1.0f - image.v1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position = {image.corners[i].x, screenHeight - image.corners[i].y};
        v[i].color = c;
        v[i].tex_coord = uv[i];
    }
    // Two triangles that share the diagonal from corner 0 to corner 2. The tint travels in the
    // vertices, so the texture's modulation is left alone.
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, indices, 6);
}

// Hands out the shared font of a weight, set to px. The next call for that weight may change the
// size of the same font, so finish measuring and rendering before asking for another size. A file
// that could not be opened is marked failed and not opened again.
TTF_Font* SdlDraw::font(int px, bool bold) {
    // One font a weight, set to each size as it is asked for: a text growing
    // through many sizes (a panel coming in, a pulsing count) opens no file and
    // makes no new face in its frames, and the fonts' memory stays that of two.
    Font& f = bold ? bold_ : regular_;
    if (!f.font) {
        const std::string& path = bold ? fonts_.bold : fonts_.regular;
        if (f.failed) return nullptr;
        f.font = TTF_OpenFont(path.c_str(), px);
        if (!f.font) {
            f.failed = true;
            reportOnce("font:" + path, "text: cannot open font " + path + ": " + TTF_GetError());
            return nullptr;
        }
        f.px = px;
        ++fontsOpened_;
    }
    if (f.px != px) {
        if (TTF_SetFontSize(f.font, px) != 0) return nullptr;
        f.px = px;
    }
    return f.font;
}

// The alignment is stored in the shared font, so it is set before each rendering. A wrap width of
// 0 breaks lines only at line breaks in the text. The glyphs are white, to be tinted when drawn.
SDL_Surface* SdlDraw::renderText(TTF_Font* f, const std::string& text, int wrapWidth, engine::TextAlign align) {
    TTF_SetFontWrappedAlign(f, wrappedAlign(align));
    return TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                          static_cast<Uint32>(std::max(wrapWidth, 0)));
}

namespace {
// The bounds of the pixels that are not fully transparent; empty when none is.
SDL_Rect inkOf(SDL_Surface* s) {
    // The bounds start inside out, so the first pixel with ink sets all four, and x1 stays at -1
    // when there is none. The last column counts: ink from column 3 to 7 is 7 - 3 + 1 = 5 wide.
    // Pixels must be four bytes, which layOutText checks before calling.
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    if (SDL_LockSurface(s) != 0) return {0, 0, 0, 0};
    const SDL_PixelFormat* fmt = s->format;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if (row[x] & fmt->Amask) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    SDL_UnlockSurface(s);
    return x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}
} // namespace

// Finds or renders a text. The entry is stored under the size that was asked for, with the size
// really used in fitPx, so a shrunk text is found again without measuring. It belongs to the
// cache: use it at once and do not keep the pointer. Failures are not stored, so they are tried
// anew on the next call.
TextTexture* SdlDraw::textTexture(const std::string& text, int px, bool bold, int wrapWidth, engine::TextAlign align) {
    const std::uint64_t key = KeyDigest{}
                                  .add(text)
                                  .add(static_cast<std::uint64_t>(px))
                                  .add(static_cast<std::uint64_t>(bold))
                                  .add(static_cast<std::uint64_t>(static_cast<std::int64_t>(wrapWidth)))
                                  .add(static_cast<std::uint64_t>(align))
                                  .value;
    if (TextTexture* hit = texts_.find(key);
        hit && hit->px == px && hit->bold == bold && hit->wrap == wrapWidth && hit->align == align && hit->text == text)
        return hit;

    // A word that cannot be broken must still fit: shrink the font until it does.
    int fitPx = px;
    TTF_Font* f = font(fitPx, bold);
    // Scales the size by the excess: at 40 px with a widest word of 130 in a width of 100 the next
    // size is floor(30.8) = 30. Widths do not follow the size exactly, so the word is measured
    // again, and each pass goes down by at least one pixel. After six passes placeText scales away
    // whatever still sticks out.
    for (int tries = 0; f && wrapWidth > 0 && tries < 6; ++tries) {
        int widest = widestWord(f, text);
        if (widest <= wrapWidth || fitPx <= 1) break;
        int next = static_cast<int>(std::floor(fitPx * static_cast<float>(wrapWidth) / widest));
        fitPx = std::max(1, std::min(next, fitPx - 1));
        f = font(fitPx, bold);
    }
    if (!f) return nullptr;

    SDL_Surface* surface = renderText(f, text, wrapWidth, align);
    if (!surface) return nullptr; // e.g. only line breaks: nothing to see
    TextTexture entry;
    entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    entry.width = surface->w;
    entry.height = surface->h;
    SDL_FreeSurface(surface);
    if (!entry.texture) return nullptr;
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    entry.text = text;
    entry.px = px;
    entry.fitPx = fitPx;
    entry.wrap = wrapWidth;
    entry.bold = bold;
    entry.align = align;
    const std::size_t bytes = static_cast<std::size_t>(entry.width) * static_cast<std::size_t>(entry.height) * 4;
    return texts_.put(key, std::move(entry), bytes);
}

// Decides where a text goes; drawing, bounds and layout all use it, which keeps them in agreement.
// False means that nothing will be drawn: an empty text, no alpha, a size below 1 or NaN, or no
// texture. A box without width turns wrapping off.
bool SdlDraw::placeText(const engine::DrawText& text, int screenHeight, TextTexture*& t, SDL_FRect& dst) {
    if (text.text.empty() || text.color.a <= 0.0f || !(text.fontPx >= 1.0f)) return false;
    int px = static_cast<int>(std::lround(std::min(text.fontPx, 1024.0f)));
    int wrap = text.box.w > 0 ? static_cast<int>(std::lround(text.box.w)) : 0;
    t = textTexture(text.text, px, text.bold, wrap, text.align);
    if (!t) return false;
    // Only a texture still wider than its box is scaled, and its height shrinks with it.
    float scale = (wrap > 0 && t->width > wrap) ? static_cast<float>(wrap) / t->width : 1.0f;
    float w = t->width * scale, h = t->height * scale;
    float x = text.box.x;
    if (text.align == engine::TextAlign::Center)
        x += (text.box.w - w) * 0.5f;
    else if (text.align == engine::TextAlign::Right)
        x += text.box.w - w;
    // Turns the box to y-down and centres the text vertically whatever its alignment. On a screen
    // 720 high, a box at y = 100 with height 50 has its top at 570, and a text 30 high starts at
    // 580.
    float top = screenHeight - (text.box.y + text.box.h);
    float y = top + (text.box.h - h) * 0.5f;
    // Whole-pixel placement keeps unscaled glyphs crisp.
    dst = {std::round(x), std::round(y), w, h};
    return true;
}

// Reports where the visible glyph pixels of a text lie, in the list's y-up coordinates, with the
// line count and whether the font was shrunk. False when the text would not be drawn or leaves no
// visible pixel.
bool SdlDraw::layOutText(const engine::DrawText& text, int screenHeight, TextLayout& out) {
    TextTexture* t = nullptr;
    SDL_FRect dst;
    if (!placeText(text, screenHeight, t, dst)) return false;
    TTF_Font* f = font(t->fitPx, text.bold);
    if (!f) return false;
    // A negative width marks ink that has not been measured. The text is rendered once more to
    // read its pixels and the result stays in the entry; a failure is stored as an empty rect, so
    // it is not repeated.
    if (t->ink.w < 0) {
        SDL_Surface* s = renderText(f, t->text, t->wrap, t->align);
        t->ink = s && s->format->BytesPerPixel == 4 ? inkOf(s) : SDL_Rect{0, 0, 0, 0};
        if (s) SDL_FreeSurface(s);
    }
    if (t->ink.w <= 0) return false;
    // A wrapped surface is one font height tall plus a line skip for each further line.
    out.lineHeight = std::max(1, TTF_FontLineSkip(f));
    // With a surface 100 high, a font height of 40 and a line skip of 30, (100 - 40) / 30 = 2
    // further lines make three.
    const float further = static_cast<float>(t->height - TTF_FontHeight(f)) / static_cast<float>(out.lineHeight);
    out.lines = 1 + std::max(0, static_cast<int>(std::lround(further)));
    out.shrunk = t->fitPx < t->px;
    const float scale = t->width > 0 ? dst.w / static_cast<float>(t->width) : 1.0f;
    const float w = static_cast<float>(t->ink.w) * scale, h = static_cast<float>(t->ink.h) * scale;
    const float top = dst.y + static_cast<float>(t->ink.y) * scale;
    out.box = {dst.x + static_cast<float>(t->ink.x) * scale, static_cast<float>(screenHeight) - (top + h), w, h};
    return true;
}

void SdlDraw::drawText(const engine::DrawText& text, int screenHeight) {
    TextTexture* t = nullptr;
    SDL_FRect dst;
    if (!placeText(text, screenHeight, t, dst)) return;
    // Texts are rendered white and tinted here, so colour fades reuse one texture.
    const SDL_Color c{toByte(text.color.r), toByte(text.color.g), toByte(text.color.b), toByte(text.color.a)};
    if (software_) {
        // As pictures: a text drawn tinted or scaled again at the same colour
        // and size gets a pose, copied without the blitter's per-pixel tint.
        const int dw = static_cast<int>(dst.w), dh = static_cast<int>(dst.h);
        const bool tinted = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
        bool opaque = false;
        if (tinted || dw != t->width || dh != t->height)
            if (SDL_Texture* pose =
                    poseTexture({t->texture, t->text, true, false, t->width, t->height}, dw, dh, c, &opaque)) {
                dst.w = static_cast<float>(dw);
                dst.h = static_cast<float>(dh);
                SDL_RenderCopyF(renderer_, pose, nullptr, &dst);
                return;
            }
    }
    // The modulation is not reset: poseTexture, the other place that copies a text's texture, sets
    // its own before copying.
    SDL_SetTextureColorMod(t->texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t->texture, c.a);
    SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
}

namespace {
constexpr std::uint64_t kKeptWholeFrames = 3; // textures unused by this many whole redraws go
}

// Starts a new tick in the three caches. Textures used from here to endWholeFrame count as in use,
// so call it before the first lookup of the frame.
void SdlDraw::beginWholeFrame() {
    ++wholeFrames_;
    pictures_.setTick(wholeFrames_);
    texts_.setTick(wholeFrames_);
    poses_.setTick(wholeFrames_);
}

void SdlDraw::endWholeFrame() {
    // The early return also keeps the unsigned subtraction below from wrapping around, which would
    // make every entry look old. At frame 10 the limit is 10 - 3 + 1 = 8, so what was used in
    // frames 8, 9 and 10 stays.
    if (wholeFrames_ <= kKeptWholeFrames) return;
    pictures_.evictUsedBefore(wholeFrames_ - kKeptWholeFrames + 1);
    texts_.evictUsedBefore(wholeFrames_ - kKeptWholeFrames + 1);
    poses_.evictUsedBefore(wholeFrames_ - kKeptWholeFrames + 1);
}

// Partial redraws look up only the textures in the changed rects, so age alone would condemn
// pictures that simply stand still. On every 120th call this looks up the texture of each visible
// item as a whole frame would, then evicts. Poses are not looked up here; they last by being
// drawn.
void SdlDraw::markOnScreen(const engine::DrawList& list, int screenHeight) {
    constexpr std::uint64_t kPresentsBetweenMarks = 120;
    if (++presents_ % kPresentsBetweenMarks != 0) return;
    beginWholeFrame();
    for (const engine::DrawItem& item : list.items) {
        if (item.kind == engine::DrawItem::Kind::Image) {
            const auto& image = item.image;
            if (image.picture.empty() || image.color.a <= 0.0f) continue;
            // The size must be worked out as drawImage does it. A different result would refresh,
            // or even create, another texture and let the one on the screen grow old.
            float pw = image.pixelWidth > 0 ? image.pixelWidth : (image.corners[1] - image.corners[0]).length();
            float ph = image.pixelHeight > 0 ? image.pixelHeight : (image.corners[3] - image.corners[0]).length();
            pictureTexture(image.picture, quantisedRasterSize(pw), quantisedRasterSize(ph));
        } else {
            TextTexture* t = nullptr;
            SDL_FRect dst;
            placeText(item.text, screenHeight, t, dst);
        }
    }
    endWholeFrame();
}

// For a frame shown again without drawing: only the ageing of the caches moves on, with the same
// screen height fallback as the drawing calls.
void SdlDraw::frameUnchanged(const engine::DrawList& list) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    markOnScreen(list, list.screenHeight > 0 ? list.screenHeight : outH);
}

// Paints the list from the clear colour up, in list order, whatever was there before.
void SdlDraw::draw(const engine::DrawList& list) {
    beginWholeFrame();
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    int screenHeight = list.screenHeight > 0 ? list.screenHeight : outH;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, toByte(list.clear.r), toByte(list.clear.g), toByte(list.clear.b),
                           toByte(list.clear.a));
    SDL_RenderClear(renderer_);
    for (const engine::DrawItem& item : list.items) {
        if (item.kind == engine::DrawItem::Kind::Image)
            drawImage(item.image, screenHeight);
        else
            drawText(item.text, screenHeight);
    }
    hasFrame_ = false; // drawn outside the record drawChanges keeps
    endWholeFrame();
}

namespace {
constexpr int kSmoothingPad = 2; // smoothing and rounding reach a pixel or two past the exact rect

bool sameItem(const engine::DrawItem& a, const engine::DrawItem& b) {
    // One-item lists compared with the list's own equality.
    if (a.kind != b.kind) return false;
    // Floats are compared exactly, so any change counts, and an item holding NaN is never equal
    // and is redrawn each time. A new field that affects drawing must be added here and in
    // addItem, or its changes will not show.
    const auto& ia = a.image;
    const auto& ib = b.image;
    if (a.kind == engine::DrawItem::Kind::Image) {
        for (int i = 0; i < 4; ++i)
            if (!(ia.corners[i] == ib.corners[i])) return false;
        return ia.picture == ib.picture && ia.u0 == ib.u0 && ia.v0 == ib.v0 && ia.u1 == ib.u1 && ia.v1 == ib.v1 &&
               ia.color == ib.color && ia.pixelWidth == ib.pixelWidth && ia.pixelHeight == ib.pixelHeight;
    }
    const auto& ta = a.text;
    const auto& tb = b.text;
    return ta.text == tb.text && ta.box.x == tb.box.x && ta.box.y == tb.box.y && ta.box.w == tb.box.w &&
           ta.box.h == tb.box.h && ta.fontPx == tb.fontPx && ta.color == tb.color && ta.align == tb.align &&
           ta.bold == tb.bold;
}

bool touches(const SDL_Rect& a, const SDL_Rect& b) {
    // Rects that only share an edge count as touching: one ending at x = 10 touches one starting
    // there. An empty rect can pass as well, which is why callers also test for a width above
    // zero.
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
} // namespace

// Keeps the rects in damage apart from each other, so no pixel is painted twice. With (0, 0, 10,
// 10) and (30, 0, 10, 10) in the list, adding (10, 0, 20, 10) swallows the first, grows to a width
// of 30, then swallows the second and leaves one rect 40 wide. Above the given number of rects all
// become one bounding box.
void addDamage(std::vector<SDL_Rect>& damage, SDL_Rect r, std::size_t most) {
    if (r.w <= 0 || r.h <= 0) return;
    for (std::size_t i = 0; i < damage.size();) {
        if (touches(damage[i], r)) {
            r = unite(damage[i], r);
            damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0; // the grown rect may now touch one already passed
        } else {
            ++i;
        }
    }
    damage.push_back(r);
    if (damage.size() > most) {
        SDL_Rect all = damage.front();
        for (const SDL_Rect& d : damage) all = unite(all, d);
        damage.assign(1, all);
    }
}

SDL_Rect SdlDraw::itemBounds(const engine::DrawItem& item, int screenHeight) {
    if (item.kind == engine::DrawItem::Kind::Image) {
        const auto& k = item.image.corners;
        float x0 = k[0].x, x1 = k[0].x, y0 = k[0].y, y1 = k[0].y;
        for (const auto& p : k) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        if (!(x1 > x0) || !(y1 > y0)) return {0, 0, 0, 0};
        int left = static_cast<int>(std::floor(x0)) - kSmoothingPad;
        int top = static_cast<int>(std::floor(screenHeight - y1)) - kSmoothingPad;
        int right = static_cast<int>(std::ceil(x1)) + kSmoothingPad;
        int bottom = static_cast<int>(std::ceil(screenHeight - y0)) + kSmoothingPad;
        return {left, top, right - left, bottom - top};
    }
    TextTexture* t = nullptr;
    SDL_FRect dst;
    if (!placeText(item.text, screenHeight, t, dst)) return {0, 0, 0, 0};
    int left = static_cast<int>(std::floor(dst.x)) - kSmoothingPad;
    int top = static_cast<int>(std::floor(dst.y)) - kSmoothingPad;
    int right = static_cast<int>(std::ceil(dst.x + dst.w)) + kSmoothingPad;
    int bottom = static_cast<int>(std::ceil(dst.y + dst.h)) + kSmoothingPad;
    return {left, top, right - left, bottom - top};
}

SdlDraw::~SdlDraw() {
    if (backdrop_) SDL_DestroyTexture(backdrop_);
}

// Declares the backdrop's contents void but keeps the texture for reuse. The composites go with it
// because they were painted over those contents, and their keys do not cover the items underneath.
void SdlDraw::forgetBackdrop() {
    backdropItems_ = 0;
    backdropValid_.clear();
    composites_.clear();
}

const SDL_Rect* SdlDraw::backdropArea(const SDL_Rect& r) const {
    // The smallest that covers it.
    const SDL_Rect* best = nullptr;
    // Only a rect that contains r whole will do; two that cover it together do not count. The
    // result points into backdropValid_ and holds until that vector changes, so copy the rect to
    // keep it.
    for (const SDL_Rect& v : backdropValid_)
        if (r.x >= v.x && r.y >= v.y && r.x + r.w <= v.x + v.w && r.y + r.h <= v.y + v.h &&
            (!best || static_cast<long>(v.w) * v.h < static_cast<long>(best->w) * best->h))
            best = &v;
    return best;
}

bool SdlDraw::backdropCovers(const SDL_Rect& r) const { return backdropArea(r) != nullptr; }

namespace {
// memcpy rather than std::bit_cast, which the web build's libc++ lacks.
void addFloat(KeyDigest& d, float f) {
    // Takes the bits as they are, so 0.0 and -0.0 give different digests although they compare
    // equal. That costs a missed reuse, never a wrong one.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    d.add(static_cast<std::uint64_t>(bits));
}
void addColor(KeyDigest& d, const engine::Color& c) {
    addFloat(d, c.r);
    addFloat(d, c.g);
    addFloat(d, c.b);
    addFloat(d, c.a);
}
void addItem(KeyDigest& d, const engine::DrawItem& item) {
    // Covers the same fields as sameItem. The digest only finds a candidate; compositeMatches
    // makes the decision.
    d.add(static_cast<std::uint64_t>(item.kind));
    if (item.kind == engine::DrawItem::Kind::Image) {
        const auto& i = item.image;
        d.add(i.picture);
        for (const auto& k : i.corners) {
            addFloat(d, k.x);
            addFloat(d, k.y);
        }
        for (float f : {i.u0, i.v0, i.u1, i.v1}) addFloat(d, f);
        addColor(d, i.color);
        d.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(i.pixelWidth)));
        d.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(i.pixelHeight)));
        return;
    }
    const auto& t = item.text;
    d.add(t.text);
    for (float f : {t.box.x, t.box.y, t.box.w, t.box.h, t.fontPx}) addFloat(d, f);
    addColor(d, t.color);
    d.add(static_cast<std::uint64_t>(t.align));
    d.add(static_cast<std::uint64_t>(t.bold));
}
} // namespace

const std::vector<std::size_t>& SdlDraw::itemsOver(const engine::DrawList& list, std::size_t from,
                                                   const SDL_Rect& area) {
    // Fills over_, which compositeKey, compositeMatches and storeComposite all read. Call it first
    // with the same start and area, after nextBounds_ has been filled for this list, and not again
    // until they are done.
    over_.clear();
    for (std::size_t i = from; i < list.items.size(); ++i)
        if (nextBounds_[i].w > 0 && touches(nextBounds_[i], area)) over_.push_back(i);
    return over_;
}

std::uint64_t SdlDraw::compositeKey(const engine::DrawList& list, std::size_t from, const SDL_Rect& area) const {
    KeyDigest d;
    d.add(static_cast<std::uint64_t>(from));
    for (int v : {area.x, area.y, area.w, area.h}) d.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)));
    for (std::size_t i : over_) {
        d.add(static_cast<std::uint64_t>(i));
        addItem(d, list.items[i]);
    }
    return d.value;
}

bool SdlDraw::compositeMatches(const Composite& c, const engine::DrawList& list, std::size_t from,
                               const SDL_Rect& area) const {
    // The index lists are compared first, which also makes the two item lists equally long for the
    // loop below.
    if (c.from != from || !SDL_RectEquals(&c.area, &area) || c.indices != over_) return false;
    for (std::size_t k = 0; k < over_.size(); ++k)
        if (!sameItem(c.items[k], list.items[over_[k]])) return false;
    return true;
}

// Keeps the finished pixels of area by reading them back from the current target, so the area must
// have been painted in full beforehand. If the texture or the read fails, nothing is stored and
// the area is simply painted again next time.
void SdlDraw::storeComposite(std::uint64_t key, const engine::DrawList& list, std::size_t from, const SDL_Rect& area) {
    Composite c;
    c.texture = SDL_CreateTexture(renderer_, targetFormat_, SDL_TEXTUREACCESS_STREAMING, area.w, area.h);
    if (!c.texture) return;
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
    void* pixels = nullptr;
    int pitch = 0;
    bool read = false;
    if (SDL_LockTexture(c.texture, nullptr, &pixels, &pitch) == 0) {
        read = SDL_RenderReadPixels(renderer_, &area, targetFormat_, pixels, pitch) == 0;
        SDL_UnlockTexture(c.texture);
    }
    if (!read) {
        SDL_DestroyTexture(c.texture);
        return;
    }
    c.area = area;
    c.from = from;
    c.indices = over_;
    for (std::size_t i : over_) c.items.push_back(list.items[i]);
    composites_.put(key, std::move(c), static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h) * 4);
}

// Paints the clear colour and the first backdropItems_ items into one rect of the backdrop and
// then lists that rect as valid. If the backdrop cannot become the target, nothing is listed and
// drawChanges paints from the first item instead.
void SdlDraw::buildBackdrop(const engine::DrawList& list, SDL_Rect r, int screenHeight) {
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, backdrop_) != 0) return;
    SDL_RenderSetClipRect(renderer_, &r);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, toByte(list.clear.r), toByte(list.clear.g), toByte(list.clear.b),
                           toByte(list.clear.a));
    // A fill rather than SDL_RenderClear, which ignores the clip and would wipe the other valid
    // rects too.
    SDL_RenderFillRect(renderer_, &r);
    for (std::size_t i = 0; i < backdropItems_; ++i) {
        if (!touches(nextBounds_[i], r) || nextBounds_[i].w <= 0) continue;
        if (list.items[i].kind == engine::DrawItem::Kind::Image)
            drawImage(list.items[i].image, screenHeight);
        else
            drawText(list.items[i].text, screenHeight);
    }
    SDL_RenderFlush(renderer_);
    SDL_SetRenderTarget(renderer_, target);
    // At most eight rects are kept, and the oldest makes room. Its pixels stay in the texture but
    // are no longer used.
    if (backdropValid_.size() >= 8) backdropValid_.erase(backdropValid_.begin());
    backdropValid_.push_back(r);
}

// Brings the target from the last recorded list to this one and returns the number of pixels
// repainted, copies of kept areas included. It finds the differing items, gathers their old and
// new rects as damage, paints each damaged rect and then records the list for the next call. The
// target must still hold the previous frame, unless everything is set.
long SdlDraw::drawChanges(const engine::DrawList& list, bool everything) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const int screenHeight = list.screenHeight > 0 ? list.screenHeight : outH;
    const SDL_Rect screen{0, 0, outW, outH};
    const auto& now = list.items;
    const auto& before = frame_.items;
    // Without a record that fits this size and clear colour there is nothing to compare with, so
    // all is painted.
    if (!hasFrame_ || list.screenWidth != frame_.screenWidth || list.screenHeight != frame_.screenHeight ||
        !(list.clear == frame_.clear) || outW != frameWidth_ || outH != frameHeight_)
        everything = true;

    // Items alike at both ends keep their rects; the ones between are damage.
    const std::size_t n = now.size(), m = before.size();
    // With A B C D before and A B X C D now, head is 2 and tail is 2, which leaves only X. The
    // tail search stops short of the head, so an item is not counted twice: from A A to A, head is
    // 1, tail is 0 and the second A is damage.
    std::size_t head = 0, tail = 0;
    if (!everything) {
        while (head < n && head < m && sameItem(now[head], before[head])) ++head;
        while (tail < n - head && tail < m - head && sameItem(now[n - 1 - tail], before[m - 1 - tail])) ++tail;
    }
    nextBounds_.resize(n);
    damage_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        // Unchanged items reuse their old rects, which spares placing their texts again. Tail
        // items have moved by the change in length: with n = 5 and m = 4, item 4 takes old rect 3.
        // In i - n + m the unsigned wrap cancels out.
        if (everything)
            nextBounds_[i] = itemBounds(now[i], screenHeight);
        else if (i < head)
            nextBounds_[i] = frameBounds_[i];
        else if (i >= n - tail)
            nextBounds_[i] = frameBounds_[i - n + m];
        else
            nextBounds_[i] = itemBounds(now[i], screenHeight);
    }
    if (everything) {
        damage_.push_back(screen);
    } else if (n == m) {
        // With equal counts, items pair up by position and those alike in the middle are left out.
        // The old rect is damage as well as the new one, because what the item used to hide must
        // show again.
        for (std::size_t i = head; i < n - tail; ++i)
            if (!sameItem(now[i], before[i])) {
                addDamage(damage_, frameBounds_[i]);
                addDamage(damage_, nextBounds_[i]);
            }
    } else {
        // With different counts the pairs no longer line up, so all the items between head and
        // tail count as changed, on both sides.
        for (std::size_t i = head; i < m - tail; ++i) addDamage(damage_, frameBounds_[i]);
        for (std::size_t i = head; i < n - tail; ++i) addDamage(damage_, nextBounds_[i]);
    }

    // Only what lies on the screen (the display refuses rects outside it).
    std::erase_if(damage_, [&](SDL_Rect& d) {
        SDL_Rect on;
        if (!SDL_IntersectRect(&d, &screen, &on)) return true;
        d = on;
        return false;
    });
    long damaged = 0;
    for (const SDL_Rect& d : damage_) damaged += static_cast<long>(d.w) * d.h;
    // A redraw of (nearly) the whole screen touches every texture in use.
    const bool whole = damaged * 10 >= static_cast<long>(outW) * outH * 9;
    if (whole) beginWholeFrame();
    // What lies under the changed items may come from the backdrop: only on the
    // software renderer, for a change in the same place as the last (a pose),
    // while the items under it stay the same.
    if (!software_ || everything || whole || head < backdropItems_ || outW != backdropW_ || outH != backdropH_ ||
        !(list.clear == frame_.clear))
        forgetBackdrop();
    // The items before the first change become the backdrop. Their number then stays while changes
    // happen at or above it: with 10 items in the backdrop and a change at item 12, items 10 and
    // 11 are drawn over it each time.
    if (software_ && !everything && !whole && head > 0 && backdropItems_ == 0) {
        if (backdrop_ && (outW != backdropW_ || outH != backdropH_)) {
            SDL_DestroyTexture(backdrop_);
            backdrop_ = nullptr;
        }
        if (!backdrop_) {
            backdrop_ = SDL_CreateTexture(renderer_, targetFormat_, SDL_TEXTUREACCESS_TARGET, outW, outH);
            backdropW_ = outW;
            backdropH_ = outH;
            if (backdrop_) SDL_SetTextureBlendMode(backdrop_, SDL_BLENDMODE_NONE);
        }
        // Without the texture the count stays at 0, and every rect below is painted from the first
        // item.
        if (backdrop_) backdropItems_ = head;
    }
    long pixels = 0;
    composedAreas_.clear();
    for (const SDL_Rect& changed : damage_) {
        SDL_Rect clip = changed;
        std::size_t from = 0;
        if (backdropItems_ > 0) {
            // A rect uses the backdrop if it is already covered there or touches the damage of the
            // previous frame. A change that happens once in a place is therefore painted directly
            // and does not cost a build.
            bool again = backdropCovers(clip);
            for (const SDL_Rect& d : lastDamage_) again = again || touches(d, clip);
            if (again) {
                if (!backdropCovers(clip)) {
                    // Grown so that the next poses of a breathing decoration fall inside.
                    const int gx = std::max(8, clip.w / 8), gy = std::max(8, clip.h / 8);
                    SDL_Rect grown{clip.x - gx, clip.y - gy, clip.w + 2 * gx, clip.h + 2 * gy}, on;
                    if (SDL_IntersectRect(&grown, &screen, &on)) buildBackdrop(list, on, screenHeight);
                }
                if (backdropCovers(clip)) from = backdropItems_;
            }
        }
        // A pose seen before over the same backdrop is copied as it was drawn;
        // the second time one is seen, its whole area is drawn and kept.
        std::uint64_t key = 0;
        bool keep = false;
        if (from > 0) {
            const SDL_Rect area = *backdropArea(clip);
            itemsOver(list, from, area);
            key = compositeKey(list, from, area);
            if (Composite* kept = composites_.find(key); kept && compositeMatches(*kept, list, from, area)) {
                // The kept picture starts at the area's corner: with the area at (100, 50) and the
                // clip at (120, 60) the copy starts at (20, 10). The rest of the area has not
                // changed on the target, so only the clip is copied.
                const SDL_Rect src{clip.x - area.x, clip.y - area.y, clip.w, clip.h};
                SDL_RenderSetClipRect(renderer_, &clip);
                SDL_RenderCopy(renderer_, kept->texture, &src, &clip);
                ++compositeCopies_;
                pixels += static_cast<long>(clip.w) * clip.h;
                continue;
            }
            const std::size_t bytes = static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h) * 4;
            const bool seen =
                std::find(std::begin(compositesSeen_), std::end(compositesSeen_), key) != std::end(compositesSeen_);
            // Only where the area is about the decoration's own (grown by an
            // eighth a side, as the backdrop's rects are): a small change inside
            // a large rect (a popper in a rect a whole panel once needed) would
            // keep a large picture for little.
            const bool ownArea = static_cast<long>(area.w) * area.h <= 2L * clip.w * clip.h;
            // The area is kept only while it fits the cache's remaining bytes, so a new picture
            // does not push out those in use. The clip widens to the whole area because the stored
            // pixels must be complete. The area is noted separately, since adding to damage_ here
            // would upset the loop running over it.
            if (seen && ownArea && composites_.bytes() + bytes <= composites_.maxBytes() && composites_.size() < 256) {
                keep = true;
                clip = area;
                composedAreas_.push_back(area);
            } else if (!seen) {
                compositesSeen_[nextCompositeSeen_] = key;
                nextCompositeSeen_ = (nextCompositeSeen_ + 1) % std::size(compositesSeen_);
            }
        }
        pixels += static_cast<long>(clip.w) * clip.h;
        SDL_RenderSetClipRect(renderer_, &clip);
        if (from > 0) {
            // The backdrop is as large as the screen, so source and destination are the same rect.
            SDL_RenderCopy(renderer_, backdrop_, &clip, &clip);
            ++backdropCopies_;
        } else {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, toByte(list.clear.r), toByte(list.clear.g), toByte(list.clear.b),
                                   toByte(list.clear.a));
            SDL_RenderFillRect(renderer_, &clip);
        }
        // Goes through the list in order so that later items cover earlier ones. The clip cuts off
        // what reaches outside, and items with an empty rect have nothing to draw.
        for (std::size_t i = from; i < n; ++i) {
            if (!touches(nextBounds_[i], clip) || nextBounds_[i].w <= 0) continue;
            if (now[i].kind == engine::DrawItem::Kind::Image)
                drawImage(now[i].image, screenHeight);
            else
                drawText(now[i].text, screenHeight);
        }
        // Has to follow the painting, while over_ still holds the items gathered for this area.
        if (keep) storeComposite(key, list, from, clip);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    // A kept area was drawn whole: what it shows past the change goes out too.
    for (const SDL_Rect& area : composedAreas_) addDamage(damage_, area);
    if (whole)
        endWholeFrame();
    else
        markOnScreen(list, screenHeight);
    // After a whole redraw no place counts as changed last time, so the next small change is
    // painted directly once before a backdrop is built for it.
    if (whole)
        lastDamage_.clear();
    else
        lastDamage_ = damage_;
    frame_ = list; // element by element: the strings keep their storage
    // frameBounds_ must always match the items in frame_, so the two are replaced together. The
    // swap leaves the old rects in nextBounds_, where the next call overwrites them without a new
    // allocation.
    frameBounds_.swap(nextBounds_);
    frameWidth_ = outW;
    frameHeight_ = outH;
    hasFrame_ = true;
    return pixels;
}

} // namespace platform
