/*
 * Turns the gift tables and the shop's wallpaper and track lists from JSON into checked structs.
 * The two public loaders run a checked function inside guarded; it parses through one Report,
 * fills a local result and moves that to out once the last check has passed. The small readers
 * return false with the message already recorded, so callers chain them and stop at the first
 * problem. Gift ids are checked against the track and wallpaper counts the caller passes in, so
 * the shop lists have to be loaded before the gifts.
 */
#include "loaders/GiftContent.h"

#include "loaders/ContentFile.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/AssetFiles.h"

namespace content {
namespace {

using nlohmann::json;

// Keeps the first problem found as "<file>: <entry>.<field>: <message>".
using Report = ContentFile;

// Fields an entry may carry; anything else is most likely a misspelt field, which would
// otherwise be silently ignored.
bool onlyKnownFields(Report& report, const json& entry, const std::string& where,
                     std::initializer_list<const char*> known) {
    // The entry must already be known to be an object, since items() on an array would hand out
    // its indexes as keys. A missing field passes here and is caught by the reader of that field.
    for (const auto& [key, value] : entry.items()) {
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        // A key "prise" in the third track is reported as "tracks[2].prise: unknown field".
        if (!ok) return report.fail(where + "." + key, "unknown field");
    }
    return true;
}

// Kind and size are tested apart so that they get different messages: 2.0 is "expected a whole
// number", 4294967296 is "out of range".
bool readInt(Report& report, const json& entry, const std::string& where, const char* field, int& out) {
    const auto it = entry.find(field);
    const std::string at = where + "." + field;
    if (it == entry.end()) return report.fail(at, "missing");
    // True for signed and unsigned storage alike. The library keeps 2.0 and 1e3 as floating point,
    // so both are refused even though their values are whole.
    if (!it->is_number_integer()) return report.fail(at, "expected a whole number, found " + it->dump());
    const auto v = wholeNumber(*it, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!v) return report.fail(at, "out of range: " + it->dump());
    // The cast loses nothing, because wholeNumber has already held the value to the limits of int.
    out = static_cast<int>(*v);
    return true;
}

// out is written before the test for empty text, so after a false return it may have changed;
// callers pass fields of a local entry that they then drop.
bool readText(Report& report, const json& entry, const std::string& where, const char* field, std::string& out) {
    const auto it = entry.find(field);
    const std::string at = where + "." + field;
    if (it == entry.end()) return report.fail(at, "missing");
    if (!it->is_string()) return report.fail(at, "expected text, found " + it->dump());
    out = it->get<std::string>();
    if (out.empty()) return report.fail(at, "must not be empty");
    return true;
}

// A null result means the problem is already in the report, so callers just return false. Empty
// arrays are refused too, which lets later code count on entry 0 being there.
const json* findArray(Report& report, const json& doc, const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end()) {
        report.fail(key, "missing");
        return nullptr;
    }
    if (!it->is_array()) {
        report.fail(key, "expected an array");
        return nullptr;
    }
    if (it->empty()) {
        report.fail(key, "must have at least one entry");
        return nullptr;
    }
    // Points into doc itself, not to a copy, so the result is good only while the document lives
    // unchanged.
    return &*it;
}

// count is how many tracks or wallpapers exist; index 0 is owned from the start, so gift
// ids run from 1 to count - 1.
bool loadMilestones(Report& report, const json& doc, const char* key, int count, std::vector<Milestone>& out) {
    const json* list = findArray(report, doc, key);
    if (!list) return false;
    std::map<int, std::string> given; // giftId -> entry that grants it
    // Starting at 0 lets the first row go through the same tests as the others: its stretch must
    // begin at level 0 + 1.
    int previousEnd = 0;
    for (size_t i = 0; i < list->size(); ++i) {
        const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
        const json& e = (*list)[i];
        if (!e.is_object()) return report.fail(where, "expected an object");
        if (!onlyKnownFields(report, e, where, {"levelsToUnlock", "progressionLvls", "giftId"})) return false;
        Milestone m{};
        if (!readInt(report, e, where, "levelsToUnlock", m.levelsToUnlock) ||
            !readInt(report, e, where, "progressionLvls", m.progressionLvls) ||
            !readInt(report, e, where, "giftId", m.giftId))
            return false;

        // A zero stretch would divide by zero in the gift bar.
        if (m.levelsToUnlock <= 0)
            return report.fail(where + ".levelsToUnlock",
                               "must be positive, found " + std::to_string(m.levelsToUnlock));
        // The stretch test below would also refuse such a row, since a positive stretch that
        // starts at previousEnd + 1 has to end after previousEnd. Testing it first gives rows in
        // the wrong order a plainer message.
        if (m.progressionLvls <= previousEnd)
            return report.fail(where + ".progressionLvls", "level " + std::to_string(m.progressionLvls) +
                                                               " is not after the previous milestone at level " +
                                                               std::to_string(previousEnd));
        // Stretches must meet end to end: a gap or an overlap gives the bar negative or
        // skipped progress for the levels concerned.
        const long long firstLevel = static_cast<long long>(m.progressionLvls) - m.levelsToUnlock + 1;
        // After a milestone at level 5, a row of 10 levels up to 15 starts at 15 - 10 + 1 = 6 and
        // passes. With 12 levels it would start at 4, inside the previous stretch; with 8 it would
        // start at 8 and leave levels 6 and 7 uncovered.
        if (firstLevel != previousEnd + 1)
            return report.fail(where + ".progressionLvls",
                               "stretch of " + std::to_string(m.levelsToUnlock) + " levels up to " +
                                   std::to_string(m.progressionLvls) + " starts at level " +
                                   std::to_string(firstLevel) + " but " +
                                   (i == 0 ? std::string("the first stretch must start at level 1")
                                           : "the previous milestone ends at " + std::to_string(previousEnd)));

        // With a count of 4 the ids 1, 2 and 3 pass. With a count of 1 no id can, and as the table
        // may not be empty either, the load then fails with the second message.
        if (m.giftId < 1 || m.giftId >= count)
            return report.fail(where + ".giftId", count > 1 ? "must be 1 to " + std::to_string(count - 1) + ", found " +
                                                                  std::to_string(m.giftId)
                                                            : "no giftable entries exist (only index 0)");
        // given belongs to one table, so a music gift and a wallpaper gift may share an id. The
        // message names the earlier row, as in "gift 2 is already given by musicGifts[0]".
        if (const auto seen = given.find(m.giftId); seen != given.end())
            return report.fail(where + ".giftId",
                               "gift " + std::to_string(m.giftId) + " is already given by " + seen->second);
        given.emplace(m.giftId, where);
        // Moves the baseline on for the next row; the order and stretch tests both measure from
        // it.
        previousEnd = m.progressionLvls;
        out.push_back(m);
    }
    return true;
}

// Accepts points such as 0.2, 0.4, 0.6, 0.8, 1: above 0, strictly rising and ending at the full
// bar.
bool loadBarPoints(Report& report, const json& doc, std::vector<float>& out) {
    const auto it = doc.find("giftBarPoints");
    if (it == doc.end()) return report.fail("giftBarPoints", "missing");
    // The size is pinned here, which is why the last check can name giftBarPoints[4] outright.
    if (!it->is_array() || it->size() != 5)
        return report.fail("giftBarPoints", "expected an array of 5 fill fractions");
    // A start of 0 makes the rising test refuse a first point of 0 or below.
    float previous = 0.0f;
    for (size_t i = 0; i < it->size(); ++i) {
        const std::string where = "giftBarPoints[" + std::to_string(i) + "]";
        const json& v = (*it)[i];
        if (!v.is_number()) return report.fail(where, "expected a number, found " + v.dump());
        // The tests run on the float that is kept, not on the double in the document. 0.5 followed
        // by 0.50000000001 is refused because both become the same float, and 1e39, which a double
        // can hold, is out of range here.
        const float f = v.get<float>();
        if (!std::isfinite(f)) return report.fail(where, "out of range: " + v.dump());
        if (!(f > previous))
            return report.fail(where, "must rise above the previous point " +
                                          (i == 0 ? std::string("0") : (*it)[i - 1].dump()) + ", found " + v.dump());
        if (f > 1.0f) return report.fail(where, "must not exceed 1, found " + v.dump());
        previous = f;
        out.push_back(f);
    }
    // An exact comparison is sound because a float holds 1 exactly, whether the file says 1 or
    // 1.0. Points above 1 were refused in the loop, so what fails here is a last point below 1.
    if (previous != 1.0f) return report.fail("giftBarPoints[4]", "the last point is the full bar and must be 1");
    return true;
}

// Asset names become parts of paths, so they are held to lowercase segments joined by '/':
// no "..", no absolute paths, nothing that can leave the assets folder.
bool isAssetName(const std::string& name) {
    // The test for empty comes first because front() and back() need a character. The one for a
    // trailing '/' is needed too: the loop would end right after that slash without noticing the
    // empty segment.
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    // True while the current segment has no character yet, so the second slash of "a//b" is
    // caught.
    bool segmentStart = true;
    for (char c : name) {
        if (c == '/') {
            if (segmentStart) return false; // empty segment
            segmentStart = true;
            continue;
        }
        // A dot is not in the set, so ".." cannot occur in a name, and neither can an extension:
        // the loaders add ".png" or ".ogg" themselves.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
        segmentStart = false;
    }
    return true;
}

// The caller has already joined name into file, but the file is not looked up until the name has
// passed.
bool checkAsset(Report& report, const std::string& at, const std::string& name, const std::filesystem::path& file) {
    if (!isAssetName(name))
        return report.fail(at, "\"" + name +
                                   "\" is not an asset name (lowercase letters, digits, '_' and '-' "
                                   "in segments joined by '/')");
    if (!engine::late::present(file.string())) return report.fail(at, "file " + file.string() + " not found");
    return true;
}

// Keeps entry 0 as the one free entry: a price of 0 further down is refused, and so is a negative
// price anywhere.
bool checkPrice(Report& report, const std::string& where, size_t index, int price) {
    if (index == 0 && price != 0)
        return report.fail(where + ".price",
                           "entry 0 is owned from the start and must cost 0, found " + std::to_string(price));
    if (index > 0 && price <= 0)
        return report.fail(where + ".price", "must be positive, found " + std::to_string(price));
    return true;
}

} // namespace

static bool loadGiftContentChecked(const std::string& path, int trackCount, int wallpaperCount, GiftContent& out,
                                   std::string& error) {
    Report report(path);
    // The tables grow row by row, so they are built here; a row that fails halfway leaves out as
    // it was.
    GiftContent loaded;
    const auto doc = report.parse();
    // fail returns false, so "is_object() || fail(...)" records the message and ends the chain in
    // one step. When doc is empty, parse has already recorded why.
    const bool ok = doc && (doc->is_object() || report.fail("", "expected an object at the top")) &&
                    loadMilestones(report, *doc, "musicGifts", trackCount, loaded.musicGifts) &&
                    loadMilestones(report, *doc, "wallpaperGifts", wallpaperCount, loaded.wallpaperGifts) &&
                    loadBarPoints(report, *doc, loaded.giftBarPoints);
    if (!ok) {
        error = report.error();
        return false;
    }
    out = std::move(loaded);
    return true;
}

// A JSON exception from the checks becomes an ordinary error line. out is still untouched then,
// since it is assigned after the last check.
bool loadGiftContent(const std::string& path, int trackCount, int wallpaperCount, GiftContent& out,
                     std::string& error) {
    return guarded(path, error, [&] { return loadGiftContentChecked(path, trackCount, wallpaperCount, out, error); });
}

// Only works on the text and does not look for the file. For "wallpapers/wp3" the slash is at 10,
// so the first 11 characters, "wallpapers/", are kept and "thumbs/" goes before "wp3"; a plain
// "wp3" becomes "thumbs/wp3".
std::string thumbnailName(const std::string& picture) {
    const std::size_t slash = picture.rfind('/');
    return slash == std::string::npos ? "thumbs/" + picture
                                      : picture.substr(0, slash + 1) + "thumbs/" + picture.substr(slash + 1);
}

static bool loadShopContentChecked(const std::string& path, const std::string& assetsRoot, ShopContent& out,
                                   std::string& error) {
    Report report(path);
    ShopContent loaded;
    const auto assets = std::filesystem::path(assetsRoot) / "assets";

    // Both lambdas share report, loaded and assets by reference, and return false with the message
    // already in report.
    auto wallpapers = [&](const json& doc) {
        const json* list = findArray(report, doc, "wallpapers");
        if (!list) return false;
        std::map<std::string, std::string> seen;
        for (size_t i = 0; i < list->size(); ++i) {
            const std::string where = "wallpapers[" + std::to_string(i) + "]";
            const json& e = (*list)[i];
            if (!e.is_object()) return report.fail(where, "expected an object");
            // Has to come before onlyKnownFields, which would refuse the key as well but only say
            // "unknown field".
            if (e.contains("picture"))
                return report.fail(where + ".picture",
                                   "use \"image\": \"picture\" keys are read as emoji names by the "
                                   "picture installer");
            if (!onlyKnownFields(report, e, where, {"name", "image", "price"})) return false;
            WallpaperEntry w;
            // The order matters: readText fills w.picture before checkAsset tests it and builds
            // the path from it, and || evaluates the later calls only if the earlier ones passed.
            if (!readText(report, e, where, "name", w.name) || !readText(report, e, where, "image", w.picture) ||
                !checkAsset(report, where + ".image", w.picture, assets / (w.picture + ".png")) ||
                !readInt(report, e, where, "price", w.price) || !checkPrice(report, where, i, w.price))
                return false;
            const std::string small = thumbnailName(w.picture);
            // A missing small copy is no error; previews then use the full picture. The name needs
            // no check of its own, because it is a checked name with "thumbs/" added.
            w.thumbnail = engine::late::present((assets / (small + ".png")).string()) ? small : w.picture;
            // Duplicates are judged by picture, so two entries may carry the same display name.
            if (const auto s = seen.find(w.picture); s != seen.end())
                return report.fail(where + ".image", "\"" + w.picture + "\" is already used by " + s->second);
            // Copies the name first, since the next line moves w away.
            seen.emplace(w.picture, where);
            loaded.wallpapers.push_back(std::move(w));
        }
        return true;
    };

    // Follows the same steps as wallpapers, with the clip looked up as an .ogg under assets/audio
    // and no small copy to find.
    auto tracks = [&](const json& doc) {
        const json* list = findArray(report, doc, "tracks");
        if (!list) return false;
        std::map<std::string, std::string> seen;
        for (size_t i = 0; i < list->size(); ++i) {
            const std::string where = "tracks[" + std::to_string(i) + "]";
            const json& e = (*list)[i];
            if (!e.is_object()) return report.fail(where, "expected an object");
            if (!onlyKnownFields(report, e, where, {"name", "clip", "price"})) return false;
            TrackEntry t;
            if (!readText(report, e, where, "name", t.name) || !readText(report, e, where, "clip", t.clip) ||
                !checkAsset(report, where + ".clip", t.clip, assets / "audio" / (t.clip + ".ogg")) ||
                !readInt(report, e, where, "price", t.price) || !checkPrice(report, where, i, t.price))
                return false;
            if (const auto s = seen.find(t.clip); s != seen.end())
                return report.fail(where + ".clip", "\"" + t.clip + "\" is already used by " + s->second);
            seen.emplace(t.clip, where);
            loaded.tracks.push_back(std::move(t));
        }
        return true;
    };

    const auto doc = report.parse();
    // Tracks are looked at only once the wallpapers have passed, so a file with faults in both
    // lists reports the wallpaper first.
    const bool ok = doc && (doc->is_object() || report.fail("", "expected an object at the top")) && wallpapers(*doc) &&
                    tracks(*doc);
    if (!ok) {
        error = report.error();
        return false;
    }
    out = std::move(loaded);
    return true;
}

bool loadShopContent(const std::string& path, const std::string& assetsRoot, ShopContent& out, std::string& error) {
    return guarded(path, error, [&] { return loadShopContentChecked(path, assetsRoot, out, error); });
}

} // namespace content
