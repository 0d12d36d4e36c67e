/*
 * Reads the side games' boards and pictures from one JSON file and checks that the picture files
 * they need are present. A Check parses the file and records the first problem; the game loaders
 * then run one after another on the same document, and the first failure ends the chain. Colour
 * pictures each bring a second file, regions.json, which loadRegions reads with a Check of its
 * own. Everything collects in a local SideGameContent that is moved to the caller only on success.
 * ColourRegion::hit later tests taps against the masks loaded here.
 */
#include "loaders/SideGameContent.h"

#include "loaders/ContentFile.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/AssetFiles.h"
#include "engine/FileText.h"
#include "loaders/BoardContent.h"

namespace content {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const char* kFile = "content/sidegames.json";

// There, or still to come (the web build streams pictures after the start).
bool isFile(const fs::path& p) { return engine::late::present(p.string()); }

// Remembers the first problem; every check returns false once it is found.
class Check : public ContentFile {
public:
    // The base class is built before root_, so it reads root while the string is still whole; only
    // then is root moved into the member.
    Check(std::string root, std::string file)
        : ContentFile(file, (fs::path(root) / file).string()), root_(std::move(root)) {}

    // A field of an object, or a failure naming it.
    const json* field(const json& obj, const std::string& entry, const std::string& key) {
        // Tested apart from the lookup so that a wrong type is not reported as a missing field. An
        // empty entry means the top level, where the key alone names the place.
        if (!obj.is_object()) {
            fail(entry, "expected an object");
            return nullptr;
        }
        auto it = obj.find(key);
        if (it == obj.end()) {
            fail(entry.empty() ? key : entry + "." + key, "missing");
            return nullptr;
        }
        // Points into the parsed document, so it is valid only while that document lives
        // unchanged.
        return &*it;
    }

    // Fetches a list and checks its length, with lo and hi both allowed. The word in what
    // completes the message, so it must be a plural noun. A null result means the problem is
    // already recorded and the caller just returns false.
    const json* array(const json& obj, const std::string& entry, const std::string& key, size_t lo, size_t hi,
                      const char* what) {
        const json* a = field(obj, entry, key);
        if (!a) return nullptr;
        const std::string at = entry.empty() ? key : entry + "." + key;
        if (!a->is_array()) {
            fail(at, std::string("expected a list of ") + what);
            return nullptr;
        }
        if (a->size() < lo || a->size() > hi) {
            // Three wordings: equal bounds of 8 give "expected 8 rows", 2 and 3 give "expected 2
            // to 3 themes", and a bound over 1000 counts as open, as in "expected 1 or more
            // boards".
            fail(at, "expected " + std::to_string(lo) +
                         (hi == lo    ? ""
                          : hi > 1000 ? " or more"
                                      : " to " + std::to_string(hi)) +
                         " " + what + ", found " + std::to_string(a->size()));
            return nullptr;
        }
        return a;
    }

    // A Twemoji picture that is installed under assets/pictures.
    bool picture(const json& v, const std::string& entry, std::string& out) {
        if (!v.is_string()) return fail(entry, "expected a picture name, found " + v.dump());
        std::string name = v.get<std::string>();
        // Checked before it becomes part of a path, so content cannot name files elsewhere.
        if (!isPictureName(name))
            return fail(entry, "\"" + name + "\" is not a picture name (lowercase hex code points joined by '-')");
        if (!isFile(fs::path(root_) / "assets/pictures" / (name + ".svg")))
            return fail(entry, "picture \"" + name + "\" not found in assets/pictures");
        // Written only after the name and the file have both passed, so a failed check leaves out
        // as it was.
        out = name;
        return true;
    }

    // Appends to out without clearing it, so callers pass an empty list. Repeats are looked for
    // within this one list only; clashes with a target or with another list are the caller's to
    // check. On failure out may hold the pictures before the bad one.
    bool pictures(const json& a, const std::string& entry, std::vector<std::string>& out) {
        std::set<std::string> seen;
        for (size_t i = 0; i < a.size(); ++i) {
            std::string p;
            const std::string at = entry + "[" + std::to_string(i) + "]";
            if (!picture(a[i], at, p)) return false;
            if (!seen.insert(p).second) return fail(at, "picture \"" + p + "\" appears twice");
            out.push_back(p);
        }
        return true;
    }

    // For picture "1f34e" and piece "left" this looks for assets/colour/pieces/1f34e/left.svg. The
    // path comes from piecePicture, so a change of layout there carries over to this check.
    bool pieceFile(const std::string& pic, const std::string& piece, const std::string& entry) {
        if (isFile(fs::path(root_) / "assets" / (piecePicture(pic, piece) + ".svg"))) return true;
        return fail(entry, "piece \"" + piece + "\" of picture \"" + pic +
                               "\" not found in assets/colour: run tools/colour/make_colour.py");
    }

    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// The upper bound for lists that have no limit of their own. It must stay above 1000, or array
// would print it as a range and not as "or more".
const size_t kMany = 100000;

// Reads boards of one to six rounds, each with a target and the pictures offered for it. The
// fitting picture is known only by being first in the list, so the order of the file has to be
// kept in round.items.
bool loadDrop(Check& c, const json& doc, std::vector<DropBoard>& out) {
    const json* boards = c.array(doc, "", "drop", 1, kMany, "boards");
    if (!boards) return false;
    for (size_t b = 0; b < boards->size(); ++b) {
        const std::string at = "drop[" + std::to_string(b) + "]";
        DropBoard board;
        // The title is optional and keeps its default when absent. If the board is not an object,
        // t is null and this step is skipped; the rounds lookup then reports the wrong type.
        // contains has to come first, since a const lookup of an absent key is not allowed.
        if (const json* t = (*boards)[b].is_object() ? &(*boards)[b] : nullptr; t && t->contains("title")) {
            if (!(*t)["title"].is_string()) return c.fail(at + ".title", "expected a text");
            board.title = (*t)["title"].get<std::string>();
        }
        const json* rounds = c.array((*boards)[b], at, "rounds", 1, 6, "rounds");
        if (!rounds) return false;
        for (size_t r = 0; r < rounds->size(); ++r) {
            const std::string rat = at + ".rounds[" + std::to_string(r) + "]";
            DropRound round;
            const json* target = c.field((*rounds)[r], rat, "picture");
            if (!target || !c.picture(*target, rat + ".picture", round.target)) return false;
            // One item that fits and one to three decoys: exactly one success per round.
            const json* items = c.array((*rounds)[r], rat, "pictures", 2, 4, "pictures (the one that fits first)");
            if (!items || !c.pictures(*items, rat + ".pictures", round.items)) return false;
            // pictures has only compared the offered items with each other, so the target is
            // compared with them here.
            for (size_t i = 0; i < round.items.size(); ++i)
                if (round.items[i] == round.target)
                    return c.fail(rat + ".pictures[" + std::to_string(i) + "]", "the target itself is offered");
            board.rounds.push_back(std::move(round));
        }
        out.push_back(std::move(board));
    }
    return true;
}

// Reads boards of two or three themes, each with a name, a basket icon and one to four pictures.
// Each picture must belong to exactly one theme of its board, so that it has one right basket.
bool loadTheme(Check& c, const json& doc, std::vector<ThemeBoard>& out) {
    const json* boards = c.array(doc, "", "theme", 1, kMany, "boards");
    if (!boards) return false;
    for (size_t b = 0; b < boards->size(); ++b) {
        const std::string at = "theme[" + std::to_string(b) + "]";
        ThemeBoard board;
        const json* themes = c.array((*boards)[b], at, "themes", 2, 3, "themes");
        if (!themes) return false;
        // Both sets start afresh for each board: a theme name or picture may return on another
        // board, but not twice on the same one.
        std::set<std::string> names, items;
        for (size_t t = 0; t < themes->size(); ++t) {
            const std::string tat = at + ".themes[" + std::to_string(t) + "]";
            ThemeGroup g;
            const json* name = c.field((*themes)[t], tat, "name");
            if (!name) return false;
            if (!name->is_string() || name->get<std::string>().empty()) return c.fail(tat + ".name", "expected a name");
            g.name = name->get<std::string>();
            // Only the plain letters A to Z in either case pass, so "Sea Life" fails at its space
            // and accented names fail too.
            for (char ch : g.name)
                if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')))
                    return c.fail(tat + ".name", "\"" + g.name + "\" must be letters only");
            if (!names.insert(g.name).second) return c.fail(tat + ".name", "theme \"" + g.name + "\" appears twice");
            const json* icon = c.field((*themes)[t], tat, "picture");
            if (!icon || !c.picture(*icon, tat + ".picture", g.icon)) return false;
            const json* list = c.array((*themes)[t], tat, "pictures", 1, 4, "pictures");
            if (!list || !c.pictures(*list, tat + ".pictures", g.items)) return false;
            // An item in two themes would fit two baskets.
            for (size_t i = 0; i < g.items.size(); ++i)
                if (!items.insert(g.items[i]).second)
                    return c.fail(tat + ".pictures[" + std::to_string(i) + "]",
                                  "picture \"" + g.items[i] + "\" is in two themes");
            board.themes.push_back(std::move(g));
        }
        out.push_back(std::move(board));
    }
    return true;
}

// Serves two games that differ only in which pieces of a picture are shown and which one is
// offered. shownPieces is a list of words: "left" with "right" offered for split, "tl bl br" with
// "tr" offered for place. key names both the list in the file and the entry in error messages.
bool loadPieces(Check& c, const json& doc, const char* key, const char* shownPieces, const char* offered,
                std::vector<PieceBoard>& out) {
    const json* boards = c.array(doc, "", key, 1, kMany, "boards");
    if (!boards) return false;
    for (size_t b = 0; b < boards->size(); ++b) {
        const std::string at = std::string(key) + "[" + std::to_string(b) + "]";
        PieceBoard board;
        const json* rounds = c.array((*boards)[b], at, "rounds", 1, 6, "rounds");
        if (!rounds) return false;
        for (size_t r = 0; r < rounds->size(); ++r) {
            const std::string rat = at + ".rounds[" + std::to_string(r) + "]";
            PieceRound round;
            const json* pic = c.field((*rounds)[r], rat, "picture");
            if (!pic || !c.picture(*pic, rat + ".picture", round.picture)) return false;
            const json* decoys = c.array((*rounds)[r], rat, "pictures", 1, 3, "decoy pictures");
            if (!decoys || !c.pictures(*decoys, rat + ".pictures", round.decoys)) return false;
            for (size_t i = 0; i < round.decoys.size(); ++i)
                if (round.decoys[i] == round.picture)
                    return c.fail(rat + ".pictures[" + std::to_string(i) + "]", "a decoy is the picture itself");
            // The round's picture needs its shown pieces and the offered one, but a decoy needs
            // only the offered one. A place round with three decoys therefore checks 3 + 1 + 3 = 7
            // files.
            for (const std::string& piece : engine::splitWords(shownPieces))
                if (!c.pieceFile(round.picture, piece, rat + ".picture")) return false;
            if (!c.pieceFile(round.picture, offered, rat + ".picture")) return false;
            for (size_t i = 0; i < round.decoys.size(); ++i)
                if (!c.pieceFile(round.decoys[i], offered, rat + ".pictures[" + std::to_string(i) + "]")) return false;
            board.rounds.push_back(std::move(round));
        }
        out.push_back(std::move(board));
    }
    return true;
}

// The value of a hex digit, or -1 (upper case only where upperToo).
int hexDigit(char c, bool upperToo) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (upperToo && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#3b88c3" gives 59, 136 and 195: the pair for channel i starts at character 1 + 2 * i, and 3b is
// 3 * 16 + 11. Short forms such as "#fff" are refused, and out is set only on success.
bool parseColour(const std::string& s, engine::Color& out) {
    // The length is tested first, which keeps the indexes up to 6 below within the string.
    if (s.size() != 7 || s[0] != '#') return false;
    int v[3];
    for (size_t i = 0; i < 3; ++i) {
        const int high = hexDigit(s[1 + 2 * i], true), low = hexDigit(s[2 + 2 * i], true);
        if (high < 0 || low < 0) return false;
        v[i] = high * 16 + low;
    }
    out = engine::Color::rgb255(v[0], v[1], v[2]);
    return true;
}

// A mask row as the colour tool writes it: exactly digits lowercase hex digits.
bool parseMaskRow(const json& row, size_t digits, uint64_t& out) {
    // get_ptr gives null when the row is not a string, so a number in the mask fails here without
    // an exception.
    const std::string* hex = row.get_ptr<const std::string*>();
    if (!hex || hex->size() != digits) return false;
    out = 0;
    for (char c : *hex) {
        const int d = hexDigit(c, false);
        if (d < 0) return false;
        // Each digit pushes the earlier ones four bits up: "a5" goes from 10 to 10 * 16 + 5 = 165.
        // The first digit thus ends in the highest bits, which are the left of the picture.
        // Sixteen digits just fill the 64 bits.
        out = (out << 4) | static_cast<uint64_t>(d);
    }
    return true;
}

// The regions the colour tool wrote for one picture; errors name that file.
bool loadRegions(const std::string& root, const std::string& pic, std::vector<ColourRegion>& out, std::string& error) {
    const std::string file = "assets/colour/" + pic + "/regions.json";
    // A separate Check, so that messages name this picture's file and not the side games' one.
    // Problems it records have to be copied to error before each return, because it is gone
    // afterwards.
    Check c(root, file);
    auto doc = c.parse();
    if (!doc) {
        error = c.error() + " (run tools/colour/make_colour.py)";
        return false;
    }
    const json* size = c.field(*doc, "", "size");
    if (!size) return error = c.error(), false;
    // 64 is the most cells a row can have, as each row is held in one uint64_t.
    const auto maskSize = wholeNumber(*size, 4, 64);
    if (!maskSize) {
        error = file + ": size: expected a mask size of 4 to 64";
        return false;
    }
    const int n = static_cast<int>(*maskSize);
    const json* regions = c.array(*doc, "", "regions", 1, kMany, "regions");
    if (!regions) return error = c.error(), false;
    for (size_t i = 0; i < regions->size(); ++i) {
        const std::string at = "regions[" + std::to_string(i) + "]";
        ColourRegion r;
        r.size = n;
        const json* col = c.field((*regions)[i], at, "color");
        if (!col) return error = c.error(), false;
        if (!col->is_string() || !parseColour(col->get<std::string>(), r.color)) {
            error = file + ": " + at + ".color: expected a colour like \"#3b88c3\"";
            return false;
        }
        // Equal bounds make the list exactly n rows long, so the loop below can index it without a
        // test of its own.
        const json* mask = c.array((*regions)[i], at, "mask", static_cast<size_t>(n), static_cast<size_t>(n), "rows");
        if (!mask) return error = c.error(), false;
        r.rows.assign(static_cast<size_t>(n), 0);
        // With n = 10 a row takes (10 + 3) / 4 = 3 digits, 12 bits of which the lowest 10 are
        // cells. File row 0 goes to rows[9] and file row 9 to rows[0].
        for (int y = 0; y < n; ++y) {
            // The file lists rows from the top; the game tests with y upward.
            if (!parseMaskRow((*mask)[static_cast<size_t>(y)], static_cast<size_t>((n + 3) / 4),
                              r.rows[static_cast<size_t>(n - 1 - y)])) {
                error = file + ": " + at + ".mask[" + std::to_string(y) + "]: expected " + std::to_string((n + 3) / 4) +
                        " hex digits";
                return false;
            }
        }
        // A region with no cell in its mask can never be tapped, so its picture could never be finished.
        if (std::all_of(r.rows.begin(), r.rows.end(), [](uint64_t row) { return row == 0; })) {
            error = file + ": " + at + ".mask: the region has no cell that takes a tap";
            return false;
        }
        // A region is tied to its picture by its place in the list: regions[3] needs r3.svg.
        // Reordering the list without renaming the files would pair masks with the wrong pictures.
        if (!isFile(fs::path(root) / "assets" / ("colour/" + pic + "/r" + std::to_string(i) + ".svg"))) {
            error = file + ": " + at + ": its picture r" + std::to_string(i) + ".svg is missing";
            return false;
        }
        out.push_back(std::move(r));
    }
    return true;
}

// Reads the pictures to be painted and joins each with the regions from its own file. The count in
// the side games' file is a second statement of the same number, and the two must agree.
bool loadColour(Check& c, const json& doc, std::vector<ColourPicture>& out) {
    const json* list = c.array(doc, "", "colour", 1, kMany, "pictures");
    if (!list) return false;
    std::set<std::string> seen;
    for (size_t i = 0; i < list->size(); ++i) {
        const std::string at = "colour[" + std::to_string(i) + "]";
        ColourPicture p;
        const json* pic = c.field((*list)[i], at, "picture");
        if (!pic || !c.picture(*pic, at + ".picture", p.picture)) return false;
        if (!seen.insert(p.picture).second)
            return c.fail(at + ".picture", "picture \"" + p.picture + "\" appears twice");
        const json* count = c.field((*list)[i], at, "regions");
        if (!count) return false;
        // Tested before the range so that a text or a fraction gets a message about its type, and
        // a whole number out of range gets one with the limits.
        if (!count->is_number_integer()) return c.fail(at + ".regions", "expected a number of regions");
        const auto regions = wholeNumber(*count, kMinColourRegions, kMaxColourRegions);
        if (!regions)
            return c.fail(at + ".regions", "expected " + std::to_string(kMinColourRegions) + " to " +
                                               std::to_string(kMaxColourRegions) + " regions, found " + count->dump());
        const int n = static_cast<int>(*regions);
        std::string error;
        // The inner error already names regions.json and the bad entry; wrapping it adds which
        // colour entry led there.
        if (!loadRegions(c.root(), p.picture, p.regions, error)) return c.fail(at + ".picture", error);
        // The game ends when the painted count reaches the region count; a mismatch would never end it.
        if (static_cast<int>(p.regions.size()) != n)
            return c.fail(at + ".regions", "says " + std::to_string(n) + " regions but assets/colour/" + p.picture +
                                               "/regions.json has " + std::to_string(p.regions.size()));
        out.push_back(std::move(p));
    }
    return true;
}

bool loadMemory(Check& c, const json& doc, SideGameContent& out) {
    const json* mem = c.field(doc, "", "memory");
    if (!mem) return false;
    // wholeNumber gives an empty optional for a value it does not accept, and that compares
    // unequal to 8, so one comparison covers both a wrong type and a wrong count.
    const json* cards = c.field(*mem, "memory", "cards");
    if (!cards) return false;
    // The deal gives values 1 to 4 to two cards each.
    if (wholeNumber(*cards, 8, 8) != 8) return c.fail("memory.cards", "expected 8 cards, found " + cards->dump());
    out.memoryCards = 8;
    // Eight cards in pairs need four faces, hence the minimum; more may be listed. pictures
    // refuses repeats, so two different pairs cannot look the same.
    const json* faces = c.array(*mem, "memory", "pictures", 4, kMany, "pictures");
    return faces && c.pictures(*faces, "memory.pictures", out.memoryFaces);
}

} // namespace

// Tells whether a point of the picture, given as fractions of its width and height with y upward,
// lies in this region. Without a usable mask, when size is 0 or the row count differs from it,
// every point counts as a hit.
bool ColourRegion::hit(engine::Vec2 uv) const {
    if (size <= 0 || rows.size() != static_cast<size_t>(size)) return true;
    int x = static_cast<int>(uv.x * static_cast<float>(size));
    int y = static_cast<int>(uv.y * static_cast<float>(size));
    // A fraction of exactly 1 gives x or y equal to size and is outside. The test also keeps the
    // row index and the shift below in range.
    if (x < 0 || y < 0 || x >= size || y >= size) return false;
    // The leftmost cell is bit size - 1. With size 16, the point 0.25, 0.5 gives x = 4 and y = 8,
    // so bit 11 of rows[8] decides; padding bits above bit 15 would never be read.
    return (rows[static_cast<size_t>(y)] >> (size - 1 - x)) & 1u;
}

// Gives the path below assets and without the ".svg" ending, which pieceFile adds for its check.
std::string piecePicture(const std::string& picture, const std::string& piece) {
    return "colour/pieces/" + picture + "/" + piece;
}

static bool loadSideGameContentChecked(const std::string& root, SideGameContent& out, std::string& error) {
    Check c(root, kFile);
    auto doc = c.parse();
    SideGameContent s;
    // When parsing failed doc is empty; ok then keeps every later step from dereferencing it.
    bool ok = doc.has_value();
    if (ok && !doc->is_object()) ok = c.fail("", "expected an object at the top");
    if (ok) {
        // If "cross" is missing, field has already recorded it, and the null pointers carry the
        // failure down to ok without a second lookup.
        const json* cross = c.field(*doc, "", "cross");
        const json* crossPic = cross ? c.field(*cross, "cross", "picture") : nullptr;
        ok = crossPic && c.picture(*crossPic, "cross.picture", s.cross);
    }
    // The && chain stops at the first loader that fails, so no later one runs on a file already
    // known to be bad. loadMemory takes all of s because it fills two of its fields.
    ok = ok && loadDrop(c, *doc, s.drop) && loadTheme(c, *doc, s.theme) &&
         loadPieces(c, *doc, "split", "left", "right", s.split) &&
         loadPieces(c, *doc, "place", "tl bl br", "tr", s.place) && loadColour(c, *doc, s.colour) &&
         loadMemory(c, *doc, s);
    if (!ok) {
        error = c.error();
        return false;
    }
    out = std::move(s);
    return true;
}

bool loadSideGameContent(const std::string& root, SideGameContent& out, std::string& error) {
    return guarded(std::string(kFile), error, [&] { return loadSideGameContentChecked(root, out, error); });
}

} // namespace content
