#pragma once
// Draws an engine::DrawList on any SDL_Renderer: pictures (SVG, PNG or procedural
// shapes) as textured quads and text through SDL_ttf, with bounded texture caches.
#include <cstddef>
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/Platform.h"

namespace platform {

// Where the display font lives. locateFonts looks in <root>/assets/fonts/ first,
// then in the system folder of Debian's fonts-comfortaa.
struct FontFiles {
    std::string regular;
    std::string bold;
};
bool locateFonts(const std::string& assetsRoot, FontFiles& out, std::string& error);

// A least-recently-used map bounded by the bytes its values hold (and, as a
// backstop, by a count). Keys are 64-bit digests made without allocating; the
// caller keeps in each value what it was made from and treats a mismatch (a
// digest collision) as a miss. The deleter frees evicted values.
template <typename Value, typename Deleter>
class LruCache {
public:
    explicit LruCache(std::size_t maxBytes, std::size_t maxEntries = 4096)
        : maxBytes_(maxBytes), maxEntries_(maxEntries) {}
    ~LruCache() { clear(); }
    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;

    Value* find(std::uint64_t key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        it->second->used = tick_;
        return &it->second->value;
    }
    // Entries found or stored from now on are marked with this tick.
    void setTick(std::uint64_t tick) { tick_ = tick; }
    // Drops the entries last used before the tick (the oldest are at the back).
    void evictUsedBefore(std::uint64_t tick) {
        while (!order_.empty() && order_.back().used < tick) {
            Entry& last = order_.back();
            bytes_ -= last.bytes;
            Deleter{}(last.value);
            index_.erase(last.key);
            order_.pop_back();
        }
    }
    // Stores the value (replacing one under the same key) and evicts the least
    // recently used until the cache fits again; the newest entry always stays.
    Value* put(std::uint64_t key, Value value, std::size_t bytes) {
        if (auto it = index_.find(key); it != index_.end()) {
            bytes_ -= it->second->bytes;
            Deleter{}(it->second->value);
            order_.erase(it->second);
            index_.erase(it);
        }
        order_.push_front(Entry{key, std::move(value), bytes, tick_});
        index_[key] = order_.begin();
        bytes_ += bytes;
        while (order_.size() > 1 && (bytes_ > maxBytes_ || order_.size() > maxEntries_)) {
            Entry& last = order_.back();
            bytes_ -= last.bytes;
            Deleter{}(last.value);
            index_.erase(last.key);
            order_.pop_back();
        }
        return &order_.front().value;
    }
    void clear() {
        for (auto& entry : order_) Deleter{}(entry.value);
        order_.clear();
        index_.clear();
        bytes_ = 0;
    }
    std::size_t size() const { return order_.size(); }
    std::size_t bytes() const { return bytes_; }
    std::size_t maxBytes() const { return maxBytes_; }

private:
    struct Entry {
        std::uint64_t key;
        Value value;
        std::size_t bytes;
        std::uint64_t used;
    };
    std::size_t maxBytes_, maxEntries_;
    std::size_t bytes_ = 0;
    std::uint64_t tick_ = 0;
    std::list<Entry> order_;
    std::unordered_map<std::uint64_t, typename std::list<Entry>::iterator> index_;
};

// 64-bit FNV-1a, for cache keys.
struct KeyDigest {
    std::uint64_t value = 1469598103934665603ull;
    KeyDigest& add(std::string_view bytes) {
        for (unsigned char c : bytes) value = (value ^ c) * 1099511628211ull;
        return add(static_cast<std::uint64_t>(bytes.size()));
    }
    KeyDigest& add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) value = (value ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
        return *this;
    }
};

struct PictureTexture {
    SDL_Texture* texture = nullptr;
    std::string name;
    int width = 0, height = 0;
    bool opaque = false; // every pixel fully opaque: copied without blending
};
struct PictureTextureDeleter {
    void operator()(PictureTexture& t) const {
        if (t.texture) SDL_DestroyTexture(t.texture);
    }
};
// A picture scaled once to a size it is drawn at (a pose of a breathing
// button), so the software renderer copies it pixel for pixel from then on.
struct PoseTexture {
    SDL_Texture* texture = nullptr;
    std::string name;
    int sourceWidth = 0, sourceHeight = 0, width = 0, height = 0;
    std::uint64_t tint = 0; // RGBA, baked in
    bool text = false;      // of a text's texture (the name is the text)
    bool opaque = false;
};
struct PoseTextureDeleter {
    void operator()(PoseTexture& t) const {
        if (t.texture) SDL_DestroyTexture(t.texture);
    }
};
// What a posing decoration's area of the screen looked like at one of its
// poses: the backdrop under it with every item over it drawn, in the target's
// own format, so a pose seen again is one copy without blending.
struct Composite {
    SDL_Texture* texture = nullptr;
    SDL_Rect area{0, 0, 0, 0};
    std::size_t from = 0;             // the first item drawn over the backdrop
    std::vector<std::size_t> indices; // the items over the area, by place in the list
    std::vector<engine::DrawItem> items;
};
struct CompositeDeleter {
    void operator()(Composite& c) const {
        if (c.texture) SDL_DestroyTexture(c.texture);
    }
};
struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    // What it shows, to tell a digest collision from a hit.
    std::string text;
    int px = 0, wrap = 0;
    int fitPx = 0; // the size drawn: below px when a word had to shrink to fit the width
    // Where the glyphs are in the texture; found when a layout is first asked for (w < 0: not yet).
    SDL_Rect ink{0, 0, -1, -1};
    bool bold = false;
    engine::TextAlign align = engine::TextAlign::Center;
};
// How the drawing code lays a text out: where its glyphs land (y upward, as
// the engine counts), how many wrapped lines there are and how tall one is.
struct TextLayout {
    engine::Rect box;    // the glyphs' bounds on screen
    int lines = 0;       // wrapped lines, the written line breaks included
    int lineHeight = 0;  // the font's line skip at the size drawn
    bool shrunk = false; // a word wider than the box made the font smaller
};
struct TextTextureDeleter {
    void operator()(TextTexture& t) const {
        if (t.texture) SDL_DestroyTexture(t.texture);
    }
};

// Rasterises a procedural picture ("#rect", "#round:F", "#circle", "#frame:F:T",
// "#vgrad") as white with anti-aliased alpha, so vertex colours can tint it.
// Returns nullptr for an unknown shape name. The caller frees the surface.
SDL_Surface* rasteriseShape(const std::string& name, int width, int height);

// Size a picture is rasterised at for a requested on-screen size: whole pixels,
// and multiples of 8 above 64 px so growing animations reuse textures.
int quantisedRasterSize(float px);

// Picture and clip names come from content files; true only for names that stay
// inside the assets folder (no absolute path, no "." or ".." part, no backslash).
bool safeAssetName(const std::string& name);

class SdlDraw {
public:
    // The renderer must outlive this object. TTF_Init and IMG_Init must have run.
    SdlDraw(SDL_Renderer* renderer, std::string assetsRoot, FontFiles fonts);
    SdlDraw(const SdlDraw&) = delete;
    SdlDraw& operator=(const SdlDraw&) = delete;

    // Clears with list.clear, then draws every item in order.
    void draw(const engine::DrawList& list);
    // Draws only what differs from the frame this object drew last, on a target
    // that keeps its pixels between frames: each changed item's old and new
    // screen rects are cleared and every item over them drawn again, clipped.
    // The first frame, a new size or background, or `everything` draws it all.
    // Returns the number of pixels redrawn.
    long drawChanges(const engine::DrawList& list, bool everything = false);
    // A frame that presents nothing new (its list equals the last one drawn)
    // still counts toward the caches' ageing: every so many frames, drawn or
    // not, what is on screen is marked in use and what was not used since the
    // last few marks goes, so a screen that changes in few frames (a level
    // after level) does not keep every level's textures up to the byte caps.
    void frameUnchanged(const engine::DrawList& list);
    // The next drawChanges draws everything (the target lost its pixels).
    void forgetFrame() { hasFrame_ = false; }
    // The rects the last drawChanges redrew (SDL's y downward).
    const std::vector<SDL_Rect>& lastDamage() const { return damage_; }
    // The frame drawChanges drew last, or nullptr.
    const engine::DrawList* lastFrame() const { return hasFrame_ ? &frame_ : nullptr; }
    void drawImage(const engine::DrawImage& image, int screenHeight);
    void drawText(const engine::DrawText& text, int screenHeight);
    // The pixels an item covers (SDL's y downward), a little generous for smoothing.
    SDL_Rect itemBounds(const engine::DrawItem& item, int screenHeight);

    // Font files opened so far: one a weight, whatever the sizes drawn.
    std::uint64_t fontsOpened() const { return fontsOpened_; }

    // Textures die with the render device (SDL_RENDER_DEVICE_RESET); forget them.
    void dropTextures();

    std::size_t cachedPictures() const { return pictures_.size(); }
    std::size_t cachedPoses() const { return poses_.size(); }
    std::size_t cachedTexts() const { return texts_.size(); }
    std::size_t cachedBytes() const { return pictures_.bytes() + texts_.bytes() + poses_.bytes(); }

    // Picture file for a name, or empty when none exists or the name is unsafe.
    std::string resolvePicture(const std::string& name) const;

    // Where a text is drawn (SDL's y downward) and its texture; false when nothing shows.
    bool placeText(const engine::DrawText& text, int screenHeight, TextTexture*& texture, SDL_FRect& dst);
    // The same, as a layout; false when nothing shows.
    bool layOutText(const engine::DrawText& text, int screenHeight, TextLayout& out);

private:
    // The picture's texture at w x h; `opaque` (when asked) says whether every pixel is.
    SDL_Texture* pictureTexture(const std::string& name, int w, int h, bool* opaque = nullptr);
    // The picture's (or a text's) texture scaled to w x h and tinted, made on the
    // second draw so (a loop comes back to its poses; a one-off growth does not);
    // else nullptr. The software renderer then copies it without scaling or
    // modulation, and without blending where it is opaque.
    struct PoseSource {
        SDL_Texture* texture = nullptr;
        std::string_view name; // the picture's name, or the text
        bool text = false;
        bool opaque = false;
        int width = 0, height = 0;
    };
    SDL_Texture* poseTexture(const PoseSource& source, int w, int h, SDL_Color tint, bool* opaque);
    SDL_Surface* loadPictureSurface(const std::string& name, int w, int h);
    void copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect* dst, bool opaque);
    TTF_Font* font(int px, bool bold);
    TextTexture* textTexture(const std::string& text, int px, bool bold, int wrapWidth, engine::TextAlign align);
    SDL_Surface* renderText(TTF_Font* f, const std::string& text, int wrapWidth, engine::TextAlign align);
    void reportOnce(const std::string& key, const std::string& message);

    SDL_Renderer* renderer_;
    std::string root_;
    FontFiles fonts_;
    // Bounded by bytes (a texture holds width x height x 4 of them); besides,
    // what no whole-screen redraw of the last few used is let go, so the caches
    // hold what the screens in play show, level after level.
    LruCache<PictureTexture, PictureTextureDeleter> pictures_{24u << 20};
    LruCache<TextTexture, TextTextureDeleter> texts_{6u << 20};
    // Only on SDL's software renderer, whose scaled copies allocate and filter
    // each time; other renderers scale on the GPU.
    bool software_ = false;
    LruCache<PoseTexture, PoseTextureDeleter> poses_{16u << 20, 512};
    std::uint64_t posesSeen_[256] = {}; // sizes drawn scaled lately, by digest
    std::size_t nextSeen_ = 0;
    std::uint64_t wholeFrames_ = 0, presents_ = 0;
    void beginWholeFrame();
    void endWholeFrame();
    // Every so many presents, marks the textures of everything on screen as in use.
    void markOnScreen(const engine::DrawList& list, int screenHeight);
    struct Font {
        TTF_Font* font = nullptr;
        int px = 0;
        bool failed = false;
        Font() = default;
        Font(const Font&) = delete;
        Font& operator=(const Font&) = delete;
        ~Font() {
            if (font) TTF_CloseFont(font);
        }
    };
    Font regular_, bold_;
    std::uint64_t fontsOpened_ = 0;
    std::set<std::string> reported_;

    // Software renderer: what lies under a decoration that keeps changing in
    // the same place (the items before the first that changed), drawn once
    // into a screen-sized texture and copied back without blending at each
    // pose. Valid while those items stay the same; `backdropValid_` are the
    // rects drawn into it so far.
    SDL_Texture* backdrop_ = nullptr;
    int backdropW_ = 0, backdropH_ = 0;
    std::size_t backdropItems_ = 0;
    std::vector<SDL_Rect> backdropValid_, lastDamage_;
    std::uint64_t backdropCopies_ = 0;
    Uint32 targetFormat_ = SDL_PIXELFORMAT_ARGB8888;
    void forgetBackdrop();
    bool backdropCovers(const SDL_Rect& r) const;
    const SDL_Rect* backdropArea(const SDL_Rect& r) const;
    // The poses of the area (over the backdrop) seen twice, up to the cap and
    // never evicted for another (a loop longer than the cap would only churn);
    // emptied with the backdrop.
    LruCache<Composite, CompositeDeleter> composites_{12u << 20, 256};
    std::uint64_t compositesSeen_[64] = {};
    std::size_t nextCompositeSeen_ = 0;
    std::uint64_t compositeCopies_ = 0;
    std::vector<SDL_Rect> composedAreas_;
    // The items drawn over the backdrop that touch the area, by place in the
    // list: found once a frame for the key, the match and the store below.
    std::vector<std::size_t> over_;
    const std::vector<std::size_t>& itemsOver(const engine::DrawList& list, std::size_t from, const SDL_Rect& area);
    std::uint64_t compositeKey(const engine::DrawList& list, std::size_t from, const SDL_Rect& area) const;
    bool compositeMatches(const Composite& c, const engine::DrawList& list, std::size_t from,
                          const SDL_Rect& area) const;
    void storeComposite(std::uint64_t key, const engine::DrawList& list, std::size_t from, const SDL_Rect& area);
    void buildBackdrop(const engine::DrawList& list, SDL_Rect r, int screenHeight);

public:
    // The pixel format of the surface the software renderer draws into: the
    // backdrop takes the same, so blending into it rounds as on the screen.
    void setTargetFormat(Uint32 format) { targetFormat_ = format; }
    // Rects copied from the backdrop so far (a decoration's poses after its first).
    std::uint64_t backdropCopies() const { return backdropCopies_; }
    // Rects copied from a decoration's kept poses so far, and how many it keeps.
    std::uint64_t compositeCopies() const { return compositeCopies_; }
    std::size_t cachedComposites() const { return composites_.size(); }
    std::size_t compositeBytes() const { return composites_.bytes(); }
    ~SdlDraw();

private:
    // The frame drawChanges drew last, with each item's screen rect.
    bool hasFrame_ = false;
    int frameWidth_ = 0, frameHeight_ = 0;
    engine::DrawList frame_;
    std::vector<SDL_Rect> frameBounds_, nextBounds_, damage_;
};

// Adds r to a short list of rects to redraw, merging it with those it touches;
// past `most` rects they are merged into one.
void addDamage(std::vector<SDL_Rect>& damage, SDL_Rect r, std::size_t most = 8);

} // namespace platform
