/*
 * Loads the connection boards and the interface pictures from JSON, each into a local value that
 * replaces the caller's only when the whole file has passed. Checker carries the first error and
 * tests picture names against the disk. Boards are checked on three levels: loadBoard looks at one
 * board's shape and its repeats, loadKind compares each board with the one before, and the top
 * loader runs both kinds with their column counts. Entry paths such as "twoColumn[0].rows[2].name"
 * are built on the way down so that a message points at the exact spot.
 */
#include "loaders/BoardContent.h"

#include "loaders/ContentFile.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/AssetFiles.h"

namespace content {
namespace {

using nlohmann::json;

// Collects the first problem found; every check returns false once it is set so the
// loaders can stop at the first bad entry.
class Checker : public ContentFile {
public:
    Checker(std::string file, std::string picturesDir)
        : ContentFile(std::move(file)), picturesDir_(std::move(picturesDir)) {}

    // Accepts two kinds of name, kept in different folders, and requires the file to exist. On
    // success the value is known to be a string, which callers rely on when they read it again.
    bool picture(const json& value, const std::string& entry) {
        if (!value.is_string()) return fail(entry, "expected a picture name, found " + value.dump());
        const std::string name = value.get<std::string>();
        // Checked before it becomes part of a path, so content cannot name files elsewhere.
        const bool own = isOwnPictureName(name);
        if (!own && !isPictureName(name))
            return fail(entry, "\"" + name + "\" is not a picture name (lowercase hex code points joined by '-')");
        // With picturesDir "a/b", the name "ui/coin" leads to "a/ui/coin.svg" and "1f600" to
        // "a/b/1f600.svg". picturesDir must come without a trailing slash, as the parent of "a/b/"
        // is "a/b".
        const auto file = own ? std::filesystem::path(picturesDir_).parent_path() / (name + ".svg")
                              : std::filesystem::path(picturesDir_) / (name + ".svg");
        if (!engine::late::present(file.string()))
            return fail(entry, "picture \"" + name + "\" not found in " + picturesDir_);
        return true;
    }

private:
    std::string picturesDir_;
};

// The first character must be a letter, so "cat2" passes and "2cats" does not. The ranges are
// spelled out, which keeps the result independent of the locale.
bool isRowName(const std::string& name) {
    if (name.empty() || name[0] < 'a' || name[0] > 'z') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Appends rows to board, so it must be handed an empty one. After a failure the board may be half
// filled and has to be dropped, as loadKind does.
bool loadBoard(Checker& check, const json& value, const std::string& entry, size_t columns, ConnectBoard& board) {
    if (!value.is_object()) return check.fail(entry, "expected an object");

    const auto title = value.find("title");
    if (title == value.end() || !title->is_string() || title->get<std::string>().empty())
        return check.fail(entry + ".title", "expected a non-empty string");
    board.title = title->get<std::string>();

    const auto rows = value.find("rows");
    if (rows == value.end() || !rows->is_array()) return check.fail(entry + ".rows", "expected an array");
    // Every column of a board has four rows; the level decides how many of them are shown.
    if (rows->size() != 4) return check.fail(entry + ".rows", "expected 4 rows, found " + std::to_string(rows->size()));

    // Both maps start empty for each board, so a row name may return on another board; within one
    // board it may not.
    std::map<std::string, std::string> namesSeen, picturesSeen; // value -> entry that used it
    for (size_t r = 0; r < rows->size(); ++r) {
        const json& row = (*rows)[r];
        const std::string rowEntry = entry + ".rows[" + std::to_string(r) + "]";
        if (!row.is_object()) return check.fail(rowEntry, "expected an object");

        const auto name = row.find("name");
        if (name == row.end() || !name->is_string()) return check.fail(rowEntry + ".name", "expected a string");
        const std::string rowName = name->get<std::string>();
        // The name becomes the items' object name, which is how partners are matched.
        if (!isRowName(rowName))
            return check.fail(rowEntry + ".name", "\"" + rowName + "\" must be a non-empty lowercase word (a-z, 0-9)");
        if (const auto seen = namesSeen.find(rowName); seen != namesSeen.end())
            return check.fail(rowEntry + ".name", "\"" + rowName + "\" already used in " + seen->second);
        namesSeen.emplace(rowName, rowEntry);

        const auto pictures = row.find("pictures");
        if (pictures == row.end() || !pictures->is_array())
            return check.fail(rowEntry + ".pictures", "expected an array");
        // With four rows, a two-column board therefore holds 8 different pictures and a
        // three-column board 12.
        if (pictures->size() != columns)
            return check.fail(rowEntry + ".pictures", "expected " + std::to_string(columns) + " pictures, found " +
                                                          std::to_string(pictures->size()));

        BoardRow out{rowName, {}};
        for (size_t p = 0; p < pictures->size(); ++p) {
            const std::string pictureEntry = rowEntry + ".pictures[" + std::to_string(p) + "]";
            // Comes before the string is read, since get<std::string>() throws on any other type.
            // The failure is already recorded, so returning false is enough.
            if (!check.picture((*pictures)[p], pictureEntry)) return false;
            const std::string picture = (*pictures)[p].get<std::string>();
            // A picture shown twice on one board could be linked to either row.
            if (const auto seen = picturesSeen.find(picture); seen != picturesSeen.end())
                return check.fail(pictureEntry, "picture \"" + picture + "\" already used in " + seen->second);
            // Recorded picture by picture, so a repeat inside the same row is caught as well as
            // one in another row.
            picturesSeen.emplace(picture, pictureEntry);
            out.pictures.push_back(picture);
        }
        board.rows.push_back(std::move(out));
    }
    return true;
}

// Order in the file matters: each board is compared only with its direct neighbour. Boards 0 and 1
// may not share a picture, while 0 and 2 may; the last is not compared with the first. out can
// hold earlier boards after a failure, so the caller passes a scratch list.
bool loadKind(Checker& check, const json& root, const std::string& key, size_t columns,
              std::vector<ConnectBoard>& out) {
    const auto boards = root.find(key);
    if (boards == root.end()) return check.fail(key, "missing");
    if (!boards->is_array()) return check.fail(key, "expected an array");
    if (boards->empty()) return check.fail(key, "expected at least one board");
    std::map<std::string, std::string> previous; // picture -> where the board before shows it
    for (size_t b = 0; b < boards->size(); ++b) {
        ConnectBoard board;
        const std::string entry = key + "[" + std::to_string(b) + "]";
        if (!loadBoard(check, (*boards)[b], entry, columns, board)) return false;
        // Boards are met one after the other, so a picture seen on the board just played would
        // give the answer away (or look like a repeat) on the next one.
        std::map<std::string, std::string> here;
        // Compares against previous only, while here collects this board's pictures for the next
        // round.
        for (size_t r = 0; r < board.rows.size(); ++r)
            for (size_t p = 0; p < board.rows[r].pictures.size(); ++p) {
                const std::string& picture = board.rows[r].pictures[p];
                const std::string at = entry + ".rows[" + std::to_string(r) + "].pictures[" + std::to_string(p) + "]";
                if (const auto seen = previous.find(picture); seen != previous.end())
                    return check.fail(at,
                                      "picture \"" + picture + "\" is also on the board before, at " + seen->second);
                here.emplace(picture, at);
            }
        // Replaces the map instead of adding to it; merging would forbid a picture on all later
        // boards.
        previous = std::move(here);
        out.push_back(std::move(board));
    }
    return true;
}

} // namespace

// Takes "ui/" followed by 1 to 40 characters, so 4 to 43 in all. Neither a dot nor a second slash
// is allowed after the prefix, so a name cannot step into another folder.
bool isOwnPictureName(const std::string& name) {
    const std::string prefix = "ui/";
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 40 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

bool isPictureName(const std::string& name) {
    // Groups of 2 to 6 lowercase hex digits separated by single '-'.
    size_t group = 0;
    // Runs one step past the end so that the end closes the last group just as a '-' does.
    // "1f468-200d" has groups of 5 and 4 and passes; "1f468-" ends with a group of 0 and fails, as
    // does an empty name.
    for (size_t i = 0; i <= name.size(); ++i) {
        // The end test must stay first, as it keeps name.size() out of the digit comparisons
        // below.
        if (i == name.size() || name[i] == '-') {
            if (group < 2 || group > 6) return false;
            group = 0;
        } else if ((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f')) {
            ++group;
        } else {
            return false;
        }
    }
    return true;
}

static bool loadBoardContentChecked(const std::string& path, const std::string& picturesDir, BoardContent& out,
                                    std::string& error) {
    Checker check(path, picturesDir);
    BoardContent loaded;
    const auto root = check.parse();
    // The && chain stops at the first failure, so *root is read only when it holds an object, and
    // "threeColumn" is not looked at if "twoColumn" is bad.
    const bool ok = root && (root->is_object() || check.fail("", "expected an object at the top")) &&
                    loadKind(check, *root, "twoColumn", 2, loaded.twoColumn) &&
                    loadKind(check, *root, "threeColumn", 3, loaded.threeColumn);
    if (!ok) {
        error = check.error();
        return false;
    }
    out = std::move(loaded);
    return true;
}

bool loadBoardContent(const std::string& path, const std::string& picturesDir, BoardContent& out, std::string& error) {
    return guarded(path, error, [&] { return loadBoardContentChecked(path, picturesDir, out, error); });
}

// Reads a map from role to picture name. Unlike on boards, one picture may serve several roles, as
// repeats are not checked here.
static bool loadUiPicturesChecked(const std::string& path, const std::string& picturesDir,
                                  std::map<std::string, std::string>& out, std::string& error) {
    Checker check(path, picturesDir);
    std::map<std::string, std::string> loaded;
    const auto root = check.parse();
    bool ok = root && (root->is_object() || check.fail("", "expected an object at the top"));
    if (ok) {
        const auto pictures = root->find("pictures");
        if (pictures == root->end())
            ok = check.fail("pictures", "missing");
        else if (!pictures->is_object())
            ok = check.fail("pictures", "expected an object of role: picture");
        else if (pictures->empty())
            ok = check.fail("pictures", "expected at least one picture");
        else
            for (const auto& [role, value] : pictures->items()) {
                // JSON allows an empty key, which would leave a message with no role to name, so
                // it is refused before the picture is checked.
                if (role.empty()) {
                    ok = check.fail("pictures", "a role name is empty");
                    break;
                }
                if (!check.picture(value, "pictures." + role)) {
                    ok = false;
                    break;
                }
                loaded.emplace(role, value.get<std::string>());
            }
    }
    if (!ok) {
        error = check.error();
        return false;
    }
    // Replaces the caller's whole map, so roles from an earlier load do not linger.
    out = std::move(loaded);
    return true;
}

bool loadUiPictures(const std::string& path, const std::string& picturesDir, std::map<std::string, std::string>& out,
                    std::string& error) {
    return guarded(path, error, [&] { return loadUiPicturesChecked(path, picturesDir, out, error); });
}

} // namespace content
