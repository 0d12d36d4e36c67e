// The side-game content check: the shipped file passes, and each way a board
// could become unwinnable is refused with the file, entry and field named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "loaders/SideGameContent.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads the shipped file anew on each call, so a caller can edit the result without touching
// another case. A missing or broken file makes json::parse throw, which fails the calling test.
json shipped() {
    std::ifstream in(std::string(PICTOLINK_SOURCE_DIR) + "/content/sidegames.json");
    return json::parse(in);
}

// A root with the shipped pictures and a changed content file; colour regions
// come from the shipped assets unless a case writes its own for one picture.
class ContentRoot {
public:
    // Process id and counter make the folder name unique, such as sidegames_4711_0, so test
    // processes running side by side and roots made one after another don't share a folder.
    ContentRoot() {
        dir_ =
            fs::temp_directory_path() / ("sidegames_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "content");
        fs::create_directories(dir_ / "assets/colour");
        const fs::path real = fs::path(PICTOLINK_SOURCE_DIR) / "assets";
        // The pictures folder is linked as a whole because no case changes it. The colour folder
        // is a real directory with one link per picture, so that editRegions can replace a single
        // picture.
        fs::create_directory_symlink(real / "pictures", dir_ / "assets/pictures");
        for (auto& e : fs::directory_iterator(real / "colour"))
            fs::create_symlink(e.path(), dir_ / "assets/colour" / e.path().filename());
    }
    // remove_all deletes symbolic links without following them, so the shipped assets behind the
    // links stay.
    ~ContentRoot() { fs::remove_all(dir_); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // loader runs. The constructor creates no content file, so this must be called before loading.
    void write(const std::string& text) { std::ofstream(dir_ / "content/sidegames.json") << text; }
    // Replaces one picture's regions file with a copy changed by edit.
    void editRegions(const std::string& picture, const std::function<void(json&)>& edit) {
        const fs::path folder = dir_ / "assets/colour" / picture;
        // The link's target has to be read before the link is removed. This also means one call
        // per picture and root: after it the folder is a real directory, and read_symlink would
        // throw.
        const fs::path real = fs::read_symlink(folder);
        fs::remove(folder);
        fs::create_directories(folder);
        // The picture's other files stay linked to the shipped ones; only regions.json is replaced
        // below.
        for (auto& e : fs::directory_iterator(real)) fs::create_symlink(e.path(), folder / e.path().filename());
        std::ifstream in(real / "regions.json");
        json r = json::parse(in);
        edit(r);
        // The link must go first. Opening it for writing would follow it and overwrite the shipped
        // regions file.
        fs::remove(folder / "regions.json");
        std::ofstream(folder / "regions.json") << r.dump();
    }
    std::string root() const { return dir_.string(); }

private:
    fs::path dir_;
    // Shared by the roots of this process and never reset, so a later root doesn't reuse an
    // earlier name.
    static inline int counter_ = 0;
};

TEST(SideGameContentCheck, TheShippedContentLoadsWithEveryBoardItNeeds) {
    content::SideGameContent c;
    std::string error;
    ASSERT_TRUE(content::loadSideGameContent(PICTOLINK_SOURCE_DIR, c, error)) << error;
    EXPECT_GE(c.drop.size(), 6u);
    EXPECT_GE(c.theme.size(), 6u);
    EXPECT_GE(c.split.size(), 6u);
    EXPECT_GE(c.place.size(), 6u);
    EXPECT_GE(c.colour.size(), 12u);
    EXPECT_GE(c.memoryFaces.size(), 12u);
    for (auto& p : c.colour) {
        // The same range, 4 to 15, that the loader's refusal message names in the cases below.
        EXPECT_GE(p.regions.size(), 4u) << p.picture;
        EXPECT_LE(p.regions.size(), 15u) << p.picture;
    }
}

// Each case makes one change to an otherwise valid copy, so the message can only be about that
// change. The edits address boards, rounds and pictures by position in the shipped file;
// reordering or replacing content there can fail a case although the loader is unchanged.
TEST(SideGameContentCheck, RefusesContentThatCouldNotBeWon) {
    struct Case {
        const char* name;
        // Changes the parsed content before it is written; empty when the case leaves the content
        // alone.
        std::function<void(json&)> edit;
        // Changes the regions files of the temporary root; empty when the case is about the
        // content alone.
        std::function<void(ContentRoot&)> assets;
        const char* error; // the start of the message
    };
    const Case cases[] = {
        {"two items fit one target",
         [](json& j) { j["drop"][1]["rounds"][0]["pictures"][2] = j["drop"][1]["rounds"][0]["picture"]; },
         {},
         "content/sidegames.json: drop[1].rounds[0].pictures[2]: the target itself is offered"},
        {"a round with nothing to drag",
         [](json& j) { j["drop"][0]["rounds"][2]["pictures"] = json::array({"1f955"}); },
         {},
         "content/sidegames.json: drop[0].rounds[2].pictures: expected 2 to 4"},
        {"a picture twice in a round",
         [](json& j) { j["drop"][0]["rounds"][0]["pictures"][1] = "1f955"; },
         {},
         "content/sidegames.json: drop[0].rounds[0].pictures[1]: picture \"1f955\" appears twice"},
        {"one theme only",
         [](json& j) { j["theme"][0]["themes"].erase(1); },
         {},
         "content/sidegames.json: theme[0].themes: expected 2 to 3 themes, found 1"},
        {"an item in two themes",
         [](json& j) { j["theme"][2]["themes"][1]["pictures"][0] = "2600"; },
         {},
         "content/sidegames.json: theme[2].themes[1].pictures[0]: picture \"2600\" is in two themes"},
        {"a theme name that is not a tag",
         [](json& j) { j["theme"][0]["themes"][0]["name"] = "Fruit Bowl"; },
         {},
         "content/sidegames.json: theme[0].themes[0].name:"},
        {"a decoy that is the picture",
         [](json& j) { j["split"][3]["rounds"][1]["pictures"][0] = "1f366"; },
         {},
         "content/sidegames.json: split[3].rounds[1].pictures[0]: a decoy is the picture itself"},
        {"a piece never prepared",
         [](json& j) { j["place"][0]["rounds"][0]["pictures"][0] = "1f41f"; },
         {},
         "content/sidegames.json: place[0].rounds[0].pictures[0]: piece \"tr\" of picture \"1f41f\" not found"},
        {"too few regions",
         [](json& j) { j["colour"][0]["regions"] = 3; },
         {},
         "content/sidegames.json: colour[0].regions: expected 4 to 15 regions, found 3"},
        {"regions that disagree",
         [](json& j) { j["colour"][1]["regions"] = 8; },
         {},
         "content/sidegames.json: colour[1].regions: says 8 regions but assets/colour/1f3e0/regions.json has 7"},
        {"a region that takes no tap",
         {},
         [](ContentRoot& r) {
             r.editRegions("1f41f", [](json& j) {
                 // Each row keeps its length and holds valid digits, so the row checks pass and
                 // only the check for an empty region can refuse it.
                 for (auto& row : j["regions"][2]["mask"]) row = std::string(row.get<std::string>().size(), '0');
             });
         },
         "content/sidegames.json: colour[0].picture: assets/colour/1f41f/regions.json: regions[2].mask: the region has "
         "no cell"},
        {"a mask row with a digit the tool never writes",
         {},
         [](ContentRoot& r) {
             r.editRegions("1f41f", [](json& j) {
                 std::string row = j["regions"][1]["mask"][3].get<std::string>();
                 // An upper-case hex digit in a row of unchanged length. Lower-case digits are
                 // accepted, as the "a5" row further down shows.
                 row[0] = 'A';
                 j["regions"][1]["mask"][3] = row;
             });
         },
         "content/sidegames.json: colour[0].picture: assets/colour/1f41f/regions.json: regions[1].mask[3]: expected "},
        {"a mask row a digit short",
         {},
         [](ContentRoot& r) {
             r.editRegions("1f41f", [](json& j) {
                 std::string row = j["regions"][0]["mask"][0].get<std::string>();
                 // Drops the first digit; what remains is still valid, so only the length is
                 // wrong.
                 j["regions"][0]["mask"][0] = row.substr(1);
             });
         },
         "content/sidegames.json: colour[0].picture: assets/colour/1f41f/regions.json: regions[0].mask[0]: expected "},
        {"a mask row that is a number",
         {},
         [](ContentRoot& r) { r.editRegions("1f41f", [](json& j) { j["regions"][0]["mask"][5] = 0; }); },
         "content/sidegames.json: colour[0].picture: assets/colour/1f41f/regions.json: regions[0].mask[5]: expected "},
        {"a colour that is not hex",
         {},
         [](ContentRoot& r) { r.editRegions("1f41f", [](json& j) { j["regions"][2]["color"] = "#12g456"; }); },
         "content/sidegames.json: colour[0].picture: assets/colour/1f41f/regions.json: regions[2].color: expected a "
         "colour"},
        {"six cards",
         [](json& j) { j["memory"]["cards"] = 6; },
         {},
         "content/sidegames.json: memory.cards: expected 8 cards"},
        {"three faces",
         [](json& j) {
             // Eight cards make four pairs, so three faces are one short.
             j["memory"]["pictures"] = json::array({"1f436", "1f431", "1f42d"});
         },
         {},
         "content/sidegames.json: memory.pictures: expected 4 or more pictures, found 3"},
        {"a picture outside the pictures folder",
         [](json& j) { j["cross"]["picture"] = "../../etc/passwd"; },
         {},
         "content/sidegames.json: cross.picture: \"../../etc/passwd\" is not a picture name"},
        {"a picture not installed",
         [](json& j) { j["colour"][2]["picture"] = "1f6d5"; },
         {},
         "content/sidegames.json: colour[2].picture: picture \"1f6d5\" not found in assets/pictures"},
        {"no colour list", [](json& j) { j.erase("colour"); }, {}, "content/sidegames.json: colour: missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentRoot root;
        json j = shipped();
        // Either function may be empty, and calling an empty std::function throws, hence the test
        // here and before the assets edit.
        if (c.edit) c.edit(j);
        root.write(j.dump());
        if (c.assets) c.assets(root);
        content::SideGameContent out;
        // A marker to show that a refused load leaves the caller's content as it was.
        out.cross = "untouched";
        std::string error;
        EXPECT_FALSE(content::loadSideGameContent(root.root(), out, error));
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test; the wording after the prefix is free to change.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(out.cross, "untouched");
    }
}

TEST(SideGameContentCheck, NamesTheFileWhenItCannotBeRead) {
    ContentRoot root;
    // Twelve characters that stop inside an open array. The parser fails at the end of the input,
    // one past the last character, which is column 13.
    root.write("{ \"drop\": [ ");
    content::SideGameContent out;
    std::string error;
    EXPECT_FALSE(content::loadSideGameContent(root.root(), out, error));
    EXPECT_EQ(error.rfind("content/sidegames.json: invalid JSON at line 1, column 13", 0), 0u) << error;
}

TEST(SideGameContentCheck, AMaskRowsDigitsAndAColourBecomeWhatTheFileSays) {
    ContentRoot root;
    root.write(shipped().dump());
    root.editRegions("1f41f", [](json& j) {
        auto& mask = j["regions"][0]["mask"];
        // The width is taken from the file, so the rebuilt rows have the length the loader expects
        // for this picture.
        const size_t digits = mask[0].get<std::string>().size();
        for (auto& row : mask) row = std::string(digits, '0');
        // One digit, then width minus three zeros, then two digits, which keeps the width: a row
        // of 8 digits becomes "800000a5". The marks at both ends show that no digit is lost or
        // shifted.
        mask[0] = "8" + std::string(digits - 3, '0') + "a5"; // the top row
        // Mixed upper and lower case, which a colour may have although a mask row may not.
        j["regions"][0]["color"] = "#3B88c3";
    });
    content::SideGameContent out;
    std::string error;
    ASSERT_TRUE(content::loadSideGameContent(root.root(), out, error)) << error;
    ASSERT_EQ(out.colour[0].picture, "1f41f");
    const content::ColourRegion& r = out.colour[0].regions[0];
    // The file lists rows from the top, the loaded region from the bottom, so the file's first row
    // is the last one here.
    const uint64_t top = r.rows.back();
    // The size divided by four, rounded up, is the number of hex digits, and the first digit lies
    // four bits per remaining digit up. For a size of 32 that is 8 digits and a shift of 28, and
    // 0x800000a5 shifted by 28 gives 8.
    EXPECT_EQ(top >> (4 * ((r.size + 3) / 4 - 1)), 0x8u);
    EXPECT_EQ(top & 0xffu, 0xa5u);
    EXPECT_EQ(r.rows.front(), 0u);
    EXPECT_EQ(r.color, engine::Color::rgb255(0x3b, 0x88, 0xc3));
}

TEST(SideGameContentCheck, RegionMasksAreReadWithYUpward) {
    content::ColourRegion r;
    r.size = 4;
    // The highest of the four bits is the leftmost cell. At 0.1 the cell is 0 (0.4 cut down) and
    // at 0.9 it is 3 (3.6 cut down), so the first row answers for low y.
    r.rows = {0b1000, 0, 0, 0b0001}; // bottom-left and top-right cells
    EXPECT_TRUE(r.hit({0.1f, 0.1f}));
    EXPECT_TRUE(r.hit({0.9f, 0.9f}));
    // The two opposite corners would be the ones hit if the rows were read from the top down.
    EXPECT_FALSE(r.hit({0.9f, 0.1f}));
    EXPECT_FALSE(r.hit({0.1f, 0.9f}));
}

} // namespace
