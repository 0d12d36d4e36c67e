#pragma once
// Draws an engine::DrawList on any SDL_Renderer: pictures (SVG, PNG or procedural
// shapes) as textured quads and text through SDL_ttf, with bounded texture caches.
#include <cstddef>
#include <list>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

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

// A small least-recently-used map. The deleter frees evicted values.
template <typename Value, typename Deleter>
class LruCache {
public:
    explicit LruCache(std::size_t capacity) : capacity_(capacity) {}
    ~LruCache() { clear(); }
    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;

    Value* find(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }
    void put(const std::string& key, Value value) {
        if (Value* old = find(key)) {
            Deleter{}(*old);
            *old = value;
            return;
        }
        order_.emplace_front(key, value);
        index_[key] = order_.begin();
        while (order_.size() > capacity_) {
            Deleter{}(order_.back().second);
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }
    void clear() {
        for (auto& entry : order_) Deleter{}(entry.second);
        order_.clear();
        index_.clear();
    }
    std::size_t size() const { return order_.size(); }

private:
    using Entry = std::pair<std::string, Value>;
    std::size_t capacity_;
    std::list<Entry> order_;
    std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
};

struct TextureDeleter {
    void operator()(SDL_Texture* t) const { if (t) SDL_DestroyTexture(t); }
};
struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
};
struct TextTextureDeleter {
    void operator()(TextTexture& t) const { if (t.texture) SDL_DestroyTexture(t.texture); }
};
struct FontDeleter {
    void operator()(TTF_Font* f) const { if (f) TTF_CloseFont(f); }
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
    ~SdlDraw() = default;
    SdlDraw(const SdlDraw&) = delete;
    SdlDraw& operator=(const SdlDraw&) = delete;

    // Clears with list.clear, then draws every item in order.
    void draw(const engine::DrawList& list);
    void drawImage(const engine::DrawImage& image, int screenHeight);
    void drawText(const engine::DrawText& text, int screenHeight);

    // Textures die with the render device (SDL_RENDER_DEVICE_RESET); forget them.
    void dropTextures();

    std::size_t cachedPictures() const { return pictures_.size(); }
    std::size_t cachedTexts() const { return texts_.size(); }

    // Picture file for a name, or empty when none exists or the name is unsafe.
    std::string resolvePicture(const std::string& name) const;

private:
    SDL_Texture* pictureTexture(const std::string& name, int w, int h);
    SDL_Surface* loadPictureSurface(const std::string& name, int w, int h);
    TTF_Font* font(int px, bool bold);
    TextTexture* textTexture(const std::string& text, int px, bool bold, int wrapWidth,
                             engine::TextAlign align);
    void reportOnce(const std::string& key, const std::string& message);

    SDL_Renderer* renderer_;
    std::string root_;
    FontFiles fonts_;
    LruCache<SDL_Texture*, TextureDeleter> pictures_{400};
    LruCache<TextTexture, TextTextureDeleter> texts_{256};
    LruCache<TTF_Font*, FontDeleter> fontCache_{24};
    std::set<std::string> reported_;
};

} // namespace platform
