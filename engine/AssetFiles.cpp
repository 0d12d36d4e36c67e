#include "engine/AssetFiles.h"

#include "engine/FileText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

std::uint32_t bigEndian32(const std::string& b, size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

std::uint64_t littleEndian(const std::string& b, size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + static_cast<size_t>(i)]);
    return v;
}

std::string sizeText(double w, double h) {
    auto whole = [](double v) { return std::to_string(static_cast<long long>(std::min(v, 1e15))); };
    return whole(w) + " x " + whole(h);
}

bool tooLarge(const std::string& path, double w, double h, std::string& error) {
    if (w <= kMaxPictureSide && h <= kMaxPictureSide) return false;
    error = path + ": picture refused: " + sizeText(w, h) + " pixels, more than " + std::to_string(kMaxPictureSide) +
            " x " + std::to_string(kMaxPictureSide);
    return true;
}

bool checkPng(const std::string& path, std::string& error) {
    FileReader in(path);
    const std::string head = in.readAt(0, 33);
    if (head.size() < 8 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return true; // the decoder names it
    if (head.size() < 33 || head.compare(12, 4, "IHDR") != 0) {
        error = path + ": picture cannot be decoded: its PNG header is cut short or missing";
        return false;
    }
    if (tooLarge(path, bigEndian32(head, 16), bigEndian32(head, 20), error)) return false;
    // Every chunk up to the end chunk must be there: a file cut short is named
    // here, before the decoder would complain about it in its own words.
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    std::uint64_t at = 8;
    while (!ec) {
        const std::string chunk = in.readAt(at, 8);
        if (chunk.size() < 8) break;
        const std::uint64_t next = at + 12 + bigEndian32(chunk, 0);
        if (next > size) break;
        if (chunk.compare(4, 4, "IEND") == 0) return true;
        at = next;
    }
    error = path + ": picture cannot be decoded: the PNG file is cut short";
    return false;
}

// A length as SVG writes it, in pixels at 96 per inch; negative when it is
// missing or relative (%, em), which says nothing about the size.
double svgLength(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start) return -1;
    std::string unit(end);
    unit.erase(std::remove_if(unit.begin(), unit.end(), [](unsigned char c) { return std::isspace(c); }), unit.end());
    if (unit.empty() || unit == "px") return v;
    if (unit == "pt") return v * 96.0 / 72.0;
    if (unit == "pc") return v * 16.0;
    if (unit == "in") return v * 96.0;
    if (unit == "cm") return v * 96.0 / 2.54;
    if (unit == "mm") return v * 96.0 / 25.4;
    return -1;
}

// The value of attribute name in the start tag text, or nothing.
bool attribute(const std::string& tag, const std::string& name, std::string& value) {
    for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
        size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (!starts || i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        const size_t close = tag.find(tag[i], i + 1);
        if (close == std::string::npos) return false;
        value = tag.substr(i + 1, close - i - 1);
        return true;
    }
    return false;
}

bool checkSvg(const std::string& path, std::string& error) {
    FileReader in(path);
    const std::string head = in.readAt(0, 64 * 1024);
    size_t open = head.find("<svg");
    while (open != std::string::npos && open + 4 < head.size() &&
           !std::isspace(static_cast<unsigned char>(head[open + 4])) && head[open + 4] != '>' && head[open + 4] != '/')
        open = head.find("<svg", open + 1);
    if (open == std::string::npos) return true; // not one: the decoder names it
    // The start tag ends at the first '>' outside quotes.
    size_t close = std::string::npos;
    char quote = 0;
    for (size_t i = open; i < head.size(); ++i) {
        if (quote) {
            if (head[i] == quote) quote = 0;
        } else if (head[i] == '"' || head[i] == '\'') {
            quote = head[i];
        } else if (head[i] == '>') {
            close = i;
            break;
        }
    }
    if (close == std::string::npos) {
        error = path + ": picture cannot be decoded: its <svg> start tag is cut short";
        return false;
    }
    const std::string tag = head.substr(open, close - open);
    double w = -1, h = -1, viewW = -1, viewH = -1;
    std::string value;
    if (attribute(tag, "width", value)) w = svgLength(value);
    if (attribute(tag, "height", value)) h = svgLength(value);
    if (attribute(tag, "viewBox", value)) {
        std::replace(value.begin(), value.end(), ',', ' ');
        const char* p = value.c_str();
        double n[4];
        int got = 0;
        for (char* end = nullptr; got < 4; ++got, p = end) {
            n[got] = std::strtod(p, &end);
            if (end == p) break;
        }
        if (got == 4) viewW = n[2], viewH = n[3];
    }
    if (tooLarge(path, std::max(w, viewW), std::max(h, viewH), error)) return false;
    // Drawn from its width and height, else from its viewBox: one of them must
    // give it a size (a picture of no size would also be dropped by the
    // decoder without freeing what it parsed).
    if (!((w > 0 && h > 0) || (viewW > 0 && viewH > 0))) {
        error = path + ": picture cannot be decoded: its <svg> tag states no size (width and height, or viewBox)";
        return false;
    }
    if (tag.back() == '/') {
        error = path + ": picture cannot be decoded: its <svg> element is empty";
        return false;
    }
    // A file cut down to its start tag would draw nothing at all.
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    const std::uint64_t tailFrom = size > 4096 ? size - 4096 : 0;
    const std::string tail = ec ? std::string() : in.readAt(tailFrom, 4096);
    const size_t end = tail.rfind("</svg");
    if (end == std::string::npos || tailFrom + end <= close) {
        error = path + ": picture cannot be decoded: it is cut short (no closing </svg>)";
        return false;
    }
    return true;
}

bool tooLong(const std::string& path, double seconds, std::string& error) {
    if (seconds <= kMaxSoundSeconds) return false;
    error = path + ": sound refused: it runs " + std::to_string(static_cast<long long>(std::min(seconds, 1e15))) +
            " s, longer than " + std::to_string(static_cast<int>(kMaxSoundSeconds)) + " s";
    return true;
}

bool checkOgg(const std::string& path, std::string& error) {
    FileReader in(path);
    struct Stream {
        double rate = 0;
        std::int64_t end = 0;
    };
    std::map<std::uint32_t, Stream> streams;
    std::uint64_t at = 0;
    for (;;) {
        const std::string page = in.readAt(at, 27);
        if (page.size() < 27 || page.compare(0, 4, "OggS") != 0) break;
        const std::string table = in.readAt(at + 27, std::uint8_t(page[26]));
        if (table.size() < std::uint8_t(page[26])) break;
        std::uint64_t body = 0;
        for (char c : table) body += std::uint8_t(c);
        const auto granule = static_cast<std::int64_t>(littleEndian(page, 6, 8));
        Stream& s = streams[static_cast<std::uint32_t>(littleEndian(page, 14, 4))];
        if (page[5] & 0x02) { // the first page of a stream starts with its identification header
            const std::string id = in.readAt(at + 27 + table.size(), 16);
            if (id.size() >= 16 && id.compare(0, 7, "\x01vorbis") == 0)
                s.rate = static_cast<double>(littleEndian(id, 12, 4));
            else if (id.size() >= 8 && id.compare(0, 8, "OpusHead") == 0)
                s.rate = 48000; // Opus positions count at 48 kHz whatever the input rate
        }
        if (granule > s.end) s.end = granule;
        at += 27 + table.size() + body;
    }
    double seconds = 0;
    for (const auto& [serial, s] : streams)
        if (s.rate > 0) seconds += static_cast<double>(s.end) / s.rate;
    return !tooLong(path, seconds, error);
}

bool checkWav(const std::string& path, std::string& error) {
    FileReader in(path);
    const std::string head = in.readAt(0, 12);
    if (head.size() < 12 || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0) return true;
    double byteRate = 0;
    std::uint64_t at = 12;
    for (int chunks = 0; chunks < 1000; ++chunks) {
        const std::string chunk = in.readAt(at, 16);
        if (chunk.size() < 8) break;
        const std::uint64_t size = littleEndian(chunk, 4, 4);
        if (chunk.compare(0, 4, "fmt ") == 0 && chunk.size() >= 16) {
            const std::string fmt = in.readAt(at + 8, 12);
            if (fmt.size() >= 12) byteRate = static_cast<double>(littleEndian(fmt, 8, 4));
        } else if (chunk.compare(0, 4, "data") == 0) {
            if (byteRate > 0) return !tooLong(path, static_cast<double>(size) / byteRate, error);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return true;
}

} // namespace

bool insideFolder(const std::string& folder, const std::string& path, std::string& error) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) {
        error = folder + ": folder cannot be resolved: " + ec.message();
        return false;
    }
    const fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) {
        error = path + ": file cannot be resolved: " + ec.message();
        return false;
    }
    auto b = base.begin(), r = real.begin();
    for (; b != base.end() && r != real.end() && *b == *r; ++b, ++r) {}
    // A trailing separator leaves an empty last part of the folder.
    if (b != base.end() && !(b->empty() && std::next(b) == base.end())) {
        error = path + ": refused: it leads outside the assets folder " + base.string() + " (to " + real.string() + ")";
        return false;
    }
    return true;
}

namespace {
bool packedAssets = false;
}

void setAssetsPacked(bool packed) { packedAssets = packed; }
bool assetsPacked() { return packedAssets; }

bool checkPictureFile(const std::string& path, std::string& error) {
    if (endsWith(path, ".png")) return checkPng(path, error);
    if (endsWith(path, ".svg")) return checkSvg(path, error);
    return true;
}

bool checkSoundFile(const std::string& path, std::string& error) {
    if (endsWith(path, ".ogg")) return checkOgg(path, error);
    if (endsWith(path, ".wav")) return checkWav(path, error);
    return true;
}

namespace late {

namespace {

struct Waiter {
    std::string clip;
    const void* owner;
    std::function<void()> fn;
};

// Main thread only, like everything that draws or plays.
struct Registry {
    std::string folder; // the assets folder, without a trailing separator
    LateFiles* source = nullptr;
    std::unordered_set<std::string> files;                 // paths under the folder still to come
    std::unordered_map<std::string, std::string> pictures; // picture name -> its file
    std::unordered_map<std::string, std::string> clips;    // clip name -> its file
    std::unordered_set<std::string> asked;                 // files the game asked for
    std::vector<Waiter> waiters;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The name a file is drawn or played by: pictures/x.svg is "x", wallpapers/w.png
// is "wallpapers/w" (the renderer's own order of looking); audio/music/t.ogg is
// the clip "music/t".
std::string withoutExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// The name a picture file is drawn by: its path without the extension, and
// without pictures/ for the emoji pictures.
std::string pictureNameOf(const std::string& name) { return name.starts_with("pictures/") ? name.substr(9) : name; }

// No empty, "." or ".." part (a leading or trailing separator aside): what
// lexically_normal would give back as it is. The game forms almost every path
// so, and the loaders ask about hundreds of them at start.
bool alreadyNormal(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const size_t n = end - start;
        const bool edge = start == 0 || end == path.size();
        if ((n == 0 && !edge) || (n == 1 && path[start] == '.') || (n == 2 && path.compare(start, 2, "..") == 0))
            return false;
        start = end + 1;
    }
    return !path.empty() && path.find('\\') == std::string::npos; // a separator elsewhere
}

// The path under the assets folder, or the path itself when it is not under it.
std::string underFolder(const Registry& r, const std::string& file) {
    std::string p = alreadyNormal(file) ? file : fs::path(file).lexically_normal().generic_string();
    const std::string head = r.folder + "/";
    if (!r.folder.empty() && p.starts_with(head)) return p.substr(head.size());
    return p;
}

void ask(Registry& r, const std::string& file) {
    if (r.source && r.asked.insert(file).second) r.source->want(file);
}

} // namespace

void expect(const std::string& assetsFolder, const std::vector<std::string>& files, LateFiles* source) {
    Registry& r = registry();
    r = Registry{};
    if (files.empty() || !source) return;
    r.folder = fs::path(assetsFolder).lexically_normal().generic_string();
    while (r.folder.size() > 1 && r.folder.back() == '/') r.folder.pop_back();
    r.source = source;
    for (const std::string& f : files) {
        const std::string path = underFolder(r, f);
        r.files.insert(path);
        const std::string name = withoutExtension(path);
        if (endsWith(path, ".svg") || endsWith(path, ".png"))
            r.pictures.emplace(pictureNameOf(name), path);
        else if ((endsWith(path, ".ogg") || endsWith(path, ".wav")) && name.starts_with("audio/"))
            r.clips.emplace(name.substr(6), path);
    }
}

bool arrived(const std::string& file) {
    Registry& r = registry();
    const std::string path = underFolder(r, file);
    if (!r.files.erase(path)) return false;
    const bool waited = r.asked.erase(path) > 0;
    const std::string name = withoutExtension(path);
    r.pictures.erase(pictureNameOf(name));
    bool ran = false;
    if (name.starts_with("audio/")) {
        const std::string clip = name.substr(6);
        r.clips.erase(clip);
        // Taken out first: what runs may wait for another clip.
        std::vector<Waiter> due;
        for (auto it = r.waiters.begin(); it != r.waiters.end();)
            if (it->clip == clip) {
                due.push_back(std::move(*it));
                it = r.waiters.erase(it);
            } else {
                ++it;
            }
        for (Waiter& w : due) w.fn();
        ran = !due.empty();
    }
    return waited || ran;
}

size_t pendingCount() { return registry().files.size(); }

bool pending(const std::string& file) {
    const Registry& r = registry();
    return !r.files.empty() && r.files.count(underFolder(r, file)) > 0;
}

bool present(const std::string& file) {
    // The list first: a file still to come is known without asking the file
    // system, which in the browser is slow to ask (the loaders check hundreds).
    if (pending(file)) return true;
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

namespace {

// A picture or clip (by name) whose file is still to come: asks for that file.
bool askIfPending(Registry& r, const std::unordered_map<std::string, std::string>& byName, const std::string& name) {
    if (byName.empty()) return false;
    const auto it = byName.find(name);
    if (it == byName.end()) return false;
    ask(r, it->second);
    return true;
}

} // namespace

const std::string& shownPicture(const std::string& name) {
    Registry& r = registry();
    return askIfPending(r, r.pictures, name) ? kWaitingPicture : name;
}

bool clipPending(const std::string& clip) {
    Registry& r = registry();
    return askIfPending(r, r.clips, clip);
}

void whenClipArrives(const std::string& clip, const void* owner, std::function<void()> fn) {
    registry().waiters.push_back({clip, owner, std::move(fn)});
}

void forget(const void* owner) {
    std::erase_if(registry().waiters, [owner](const Waiter& w) { return w.owner == owner; });
}

} // namespace late

} // namespace engine
