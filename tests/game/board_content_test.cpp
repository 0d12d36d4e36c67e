/*
 * Checks the two content loaders, for boards and for UI pictures, against the shipped files and
 * against small files written to a temporary folder. The shipped tests pin counts, the opening
 * board and the UI roles the screens need. The fixture builds one valid document with its picture
 * files. The failure tests change a copy of it or supply raw text, write that to disk, load it,
 * and compare the error text and the untouched output. The last test covers the picture name rules
 * directly, without files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "loaders/BoardContent.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// PICTOLINK_SOURCE_DIR must expand to a string literal, because it is joined to the next literal
// by plain adjacency at compile time.
const std::string kContent = PICTOLINK_SOURCE_DIR "/content";
const std::string kPictures = PICTOLINK_SOURCE_DIR "/assets/pictures";

TEST(ShippedBoardContent, LoadsWithEnoughBoardsOfEachKind) {
    content::BoardContent boards;
    std::string error;
    ASSERT_TRUE(content::loadBoardContent(kContent + "/boards.json", kPictures, boards, error)) << error;
    // Enough boards that the authored order lasts, with most rows different from one another.
    EXPECT_GE(boards.twoColumn.size(), 100u);
    EXPECT_GE(boards.threeColumn.size(), 40u);
    // Rows are compared as picture lists in order, so a row repeated on a later board counts once,
    // while the same two pictures swapped between columns count as two.
    std::set<std::vector<std::string>> pairs;
    for (const auto& board : boards.twoColumn)
        for (const auto& row : board.rows) pairs.insert(row.pictures);
    EXPECT_GE(pairs.size(), 300u);
    // The first board is the one every new player sees, so it must stay the easy bee-and-honey set.
    ASSERT_FALSE(boards.twoColumn.empty());
    EXPECT_EQ(boards.twoColumn[0].rows[0].name, "bee");
    EXPECT_EQ(boards.twoColumn[0].rows[0].pictures, (std::vector<std::string>{"1f41d", "1f36f"}));
}

TEST(ShippedBoardContent, UiPicturesCoverTheScreens) {
    std::map<std::string, std::string> ui;
    std::string error;
    ASSERT_TRUE(content::loadUiPictures(kContent + "/ui.json", kPictures, ui, error)) << error;
    // The check goes one way: each listed role must exist, and further roles in ui.json are
    // accepted. EXPECT instead of ASSERT lets one run report every missing role by name.
    for (const char* role :
         {"coin",      "hand",  "hint", "autofill",  "pause", "home",     "restart", "play",  "gift",   "music",
          "wallpaper", "lock",  "star", "cross",     "check", "settings", "store",   "shop",  "trophy", "games",
          "rate",      "sound", "mute", "vibration", "close", "party",    "sad",     "video", "next"})
        EXPECT_TRUE(ui.count(role)) << role;
}

// A small valid document the broken cases start from: two two-column boards (so an error in
// the second one must name index 1) and one three-column board, with the pictures they use.
class BoardContentFixture : public ::testing::Test {
protected:
    // One counter numbers the pictures across the three boards, so no picture appears twice in the
    // base document. "First" gets 0 to 7, "Second" 8 to 15 and "Triples" 16 to 27. Expected
    // messages in the tests below depend on this: row 1 of "Triples" starts at 16 + 3 = 19, which
    // is "1f319".
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // processes out of each other's folder.
        dir_ = fs::temp_directory_path() / ("pictolink_board_content_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left; removing a folder
        // that does not exist is not an error.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "pictures");
        int next = 0;
        auto board = [&](const char* title, int columns) {
            json rows = json::array();
            for (const char* name : {"bee", "cow", "dog", "key"}) {
                json pictures = json::array();
                for (int c = 0; c < columns; ++c) pictures.push_back(picture(next++));
                rows.push_back({{"name", name}, {"pictures", pictures}});
            }
            return json{{"title", title}, {"rows", rows}};
        };
        // Braced lists are evaluated left to right, which is what fixes the picture numbers of
        // each board. Reordering the boards here changes the numbers in the expected messages.
        base_ = {{"twoColumn", {board("First", 2), board("Second", 2)}}, {"threeColumn", {board("Triples", 3)}}};
        // Runs after the boards are built, when next has reached 16 + 12 = 28, so files 1f300.svg
        // to 1f327.svg exist. A case that needs a missing picture must use a name outside that
        // range, such as "1f999".
        for (int i = 0; i < next; ++i) touch(dir_ / "pictures" / (picture(i) + ".svg"));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The sum is written in decimal, and decimal digits are valid in a picture name. picture(12)
    // gives "1f312".
    static std::string picture(int i) { return "1f" + std::to_string(300 + i); }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a loader looks for it.
    static void touch(const fs::path& p) { std::ofstream(p) << "<svg/>"; }

    // Opening the stream truncates an existing file, so loops can reuse one name for each case.
    // The returned path is also the prefix expected in error messages.
    std::string write(const std::string& name, const std::string& text) {
        const auto path = (dir_ / name).string();
        std::ofstream(path) << text;
        return path;
    }
    std::string pictures() const { return (dir_ / "pictures").string(); }

    fs::path dir_;
    // The valid document. Tests change a copy, which keeps the cases of a loop independent of one
    // another.
    json base_;
};

TEST_F(BoardContentFixture, ValidFixtureLoadsInAuthoredOrder) {
    content::BoardContent out;
    std::string error;
    ASSERT_TRUE(content::loadBoardContent(write("boards.json", base_.dump()), pictures(), out, error)) << error;
    ASSERT_EQ(out.twoColumn.size(), 2u);
    ASSERT_EQ(out.threeColumn.size(), 1u);
    EXPECT_EQ(out.twoColumn[1].title, "Second");
    EXPECT_EQ(out.twoColumn[1].rows[2].name, "dog");
    // "First" uses 8 pictures and two rows of "Second" come before this one, so the row starts at
    // 8 + 2 * 2 = 12.
    EXPECT_EQ(out.twoColumn[1].rows[2].pictures, (std::vector<std::string>{picture(12), picture(13)}));
    EXPECT_EQ(out.threeColumn[0].rows[3].pictures.size(), 3u);
}

TEST_F(BoardContentFixture, PictureMayReturnOnceAnotherBoardCameBetween) {
    // The same pictures two boards apart, and on boards of the other kind, are fine.
    json d = base_;
    // A full copy of "First" placed at index 2, with "Second" between the two. Directly after
    // "First" it would break the rule that neighbouring boards share no picture.
    json again = d["twoColumn"][0];
    again["title"] = "Third";
    d["twoColumn"].push_back(again);
    // Puts "1f308", from the first row of "Second", on the three-column board. Repeats are judged
    // within one kind, so this must still load.
    d["threeColumn"][0]["rows"][0]["pictures"][0] = d["twoColumn"][1]["rows"][0]["pictures"][0];
    content::BoardContent out;
    std::string error;
    ASSERT_TRUE(content::loadBoardContent(write("boards.json", d.dump()), pictures(), out, error)) << error;
    EXPECT_EQ(out.twoColumn.size(), 3u);
}

// A case sets either breakIt or raw. With both null, the loop would call an empty std::function,
// which throws std::bad_function_call.
struct BrokenCase {
    const char* label;
    std::function<void(json&)> breakIt; // unused when raw is set
    const char* raw;                    // file text instead of the mutated fixture
    const char* expected;               // entry, field and message the error must name
};

TEST_F(BoardContentFixture, BrokenContentNamesFileEntryAndField) {
    // Indexes in the messages count from 0. In the malformed text, the closing brace that arrives
    // where a value is expected is character 18. For a repeated picture, the message names the
    // later place first and then the place that had it before: in the neighbour case, "1f304" is
    // number 4, the first picture of row 2 of "First".
    const std::vector<BrokenCase> cases = {
        {"malformed JSON", nullptr, "{ \"twoColumn\": [ }", "invalid JSON at line 1, column 18"},
        {"three rows", [](json& d) { d["twoColumn"][1]["rows"].erase(3); }, nullptr,
         "twoColumn[1].rows: expected 4 rows, found 3"},
        {"five rows", [](json& d) { d["threeColumn"][0]["rows"].push_back(d["threeColumn"][0]["rows"][0]); }, nullptr,
         "threeColumn[0].rows: expected 4 rows, found 5"},
        {"picture twice in one column",
         [](json& d) { d["twoColumn"][0]["rows"][2]["pictures"][0] = d["twoColumn"][0]["rows"][0]["pictures"][0]; },
         nullptr,
         "twoColumn[0].rows[2].pictures[0]: picture \"1f300\" already used in "
         "twoColumn[0].rows[0].pictures[0]"},
        {"picture twice across columns",
         [](json& d) { d["threeColumn"][0]["rows"][3]["pictures"][2] = d["threeColumn"][0]["rows"][1]["pictures"][0]; },
         nullptr,
         "threeColumn[0].rows[3].pictures[2]: picture \"1f319\" already used in "
         "threeColumn[0].rows[1].pictures[0]"},
        {"picture on the board just before",
         [](json& d) { d["twoColumn"][1]["rows"][3]["pictures"][1] = d["twoColumn"][0]["rows"][2]["pictures"][0]; },
         nullptr,
         "twoColumn[1].rows[3].pictures[1]: picture \"1f304\" is also on the board before, at "
         "twoColumn[0].rows[2].pictures[0]"},
        {"duplicate names", [](json& d) { d["twoColumn"][1]["rows"][3]["name"] = "cow"; }, nullptr,
         "twoColumn[1].rows[3].name: \"cow\" already used in twoColumn[1].rows[1]"},
        {"missing picture", [](json& d) { d["twoColumn"][0]["rows"][1]["pictures"][1] = "1f999"; }, nullptr,
         "twoColumn[0].rows[1].pictures[1]: picture \"1f999\" not found"},
        {"three pictures on a two-column row",
         [](json& d) { d["twoColumn"][0]["rows"][2]["pictures"].push_back("1f300"); }, nullptr,
         "twoColumn[0].rows[2].pictures: expected 2 pictures, found 3"},
        {"two pictures on a three-column row", [](json& d) { d["threeColumn"][0]["rows"][0]["pictures"].erase(2); },
         nullptr, "threeColumn[0].rows[0].pictures: expected 3 pictures, found 2"},
        {"uppercase name", [](json& d) { d["twoColumn"][0]["rows"][0]["name"] = "Bee"; }, nullptr,
         "twoColumn[0].rows[0].name: \"Bee\" must be a non-empty lowercase word"},
        {"empty name", [](json& d) { d["twoColumn"][0]["rows"][0]["name"] = ""; }, nullptr,
         "twoColumn[0].rows[0].name: \"\" must be a non-empty lowercase word"},
        // The file exists next to the pictures folder: only the name check keeps it out.
        {"picture outside the pictures folder",
         [](json& d) { d["twoColumn"][0]["rows"][0]["pictures"][0] = "../outside"; }, nullptr,
         "twoColumn[0].rows[0].pictures[0]: \"../outside\" is not a picture name"},
        {"picture not a string", [](json& d) { d["twoColumn"][0]["rows"][0]["pictures"][1] = 42; }, nullptr,
         "twoColumn[0].rows[0].pictures[1]: expected a picture name, found 42"},
        {"missing kind", [](json& d) { d.erase("threeColumn"); }, nullptr, "threeColumn: missing"},
        {"empty kind", [](json& d) { d["twoColumn"] = json::array(); }, nullptr,
         "twoColumn: expected at least one board"},
        {"missing title", [](json& d) { d["twoColumn"][1].erase("title"); }, nullptr,
         "twoColumn[1].title: expected a non-empty string"},
        {"top level not an object", nullptr, "[]", "expected an object at the top"},
    };
    // Written once before the loop and outside the pictures folder, where the name "../outside"
    // would lead if it were joined to the folder path.
    touch(dir_ / "outside.svg");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The lambda is called on the spot, and only when raw is null. It breaks a fresh copy of
        // base_, so a change made by one case does not reach the next.
        std::string text = c.raw ? c.raw : [&] {
            json d = base_;
            c.breakIt(d);
            return d.dump();
        }();
        const std::string path = write("boards.json", text);
        content::BoardContent out;
        // A marker board placed before the call. It reveals a loader that clears or partly fills
        // the output before it finds the error.
        out.twoColumn.push_back({"untouched", {}});
        std::string error;
        EXPECT_FALSE(content::loadBoardContent(path, pictures(), out, error));
        // rfind with start position 0 can match only at the beginning, so this is a prefix test:
        // the message must open with the file path.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // The message has to stay on a single line, even where the cause is a JSON parse error.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // ASSERT because the next line reads element 0, which would be out of bounds if the loader
        // had emptied the list.
        ASSERT_EQ(out.twoColumn.size(), 1u);
        EXPECT_EQ(out.twoColumn[0].title, "untouched");
    }
}

TEST_F(BoardContentFixture, UnreadableFileIsReported) {
    content::BoardContent out;
    std::map<std::string, std::string> ui;
    std::string error;
    // Nothing writes this name, and SetUp starts from an empty folder, so opening it must fail.
    // Both loaders have to give the same whole message, compared for equality and not by search.
    const std::string path = (dir_ / "absent.json").string();
    EXPECT_FALSE(content::loadBoardContent(path, pictures(), out, error));
    EXPECT_EQ(error, path + ": cannot read the file");
    EXPECT_FALSE(content::loadUiPictures(path, pictures(), ui, error));
    EXPECT_EQ(error, path + ": cannot read the file");
}

TEST_F(BoardContentFixture, UiPictures) {
    struct Case {
        const char* label;
        const char* text;
        const char* expected; // nullptr: loads
    };
    // The valid case needs 1f300.svg and 1f301.svg, which SetUp creates. In the malformed text,
    // the brace that stands where the value of "coin" should be is character 23.
    const Case cases[] = {
        {"valid", R"({"pictures": {"coin": "1f300", "hint": "1f301"}})", nullptr},
        {"missing picture", R"({"pictures": {"coin": "1f300", "hint": "1f999"}})",
         "pictures.hint: picture \"1f999\" not found"},
        {"bad picture name", R"({"pictures": {"coin": "1F300"}})", "pictures.coin: \"1F300\" is not a picture name"},
        {"pictures not an object", R"({"pictures": ["1f300"]})", "pictures: expected an object"},
        {"no pictures", R"({"icons": {}})", "pictures: missing"},
        {"malformed", R"({"pictures": {"coin": }})", "invalid JSON at line 1, column 23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = write("ui.json", c.text);
        std::map<std::string, std::string> ui;
        std::string error;
        const bool ok = content::loadUiPictures(path, pictures(), ui, error);
        if (!c.expected) {
            // ASSERT leaves the whole test here, so cases after a failed valid one do not run.
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(ui, (std::map<std::string, std::string>{{"coin", "1f300"}, {"hint", "1f301"}}));
        } else {
            EXPECT_FALSE(ok);
            // In the missing picture case "coin" is good and only "hint" fails, so an empty map
            // shows that entries already read are not handed out.
            EXPECT_TRUE(ui.empty());
            EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        }
    }
}

TEST(PictureName, MatchesHowThePackageNamesFiles) {
    // Names are groups of lowercase hex digits joined by single hyphens. "a9" pins that two digits
    // are enough for a group.
    for (const char* good : {"1f41d", "2b50", "a9", "31-20e3", "1f9d1-200d-2695-fe0f"})
        EXPECT_TRUE(content::isPictureName(good)) << good;
    // Covers both length limits, with one digit too short and seven too long, then a file
    // extension, uppercase, an empty group at either end or in the middle, a path and a space. The
    // extension is refused because content names pictures without it.
    for (const char* bad :
         {"", "1", "1f41d.svg", "1F41D", "1f41d-", "-1f41d", "1f41d--200d", "1234567", "../1f41d", "1f4 1d"})
        EXPECT_FALSE(content::isPictureName(bad)) << bad;
    // The game's own pictures, and nothing that could leave assets/ui.
    for (const char* good : {"ui/coin", "ui/link_badge", "ui/line2"})
        EXPECT_TRUE(content::isOwnPictureName(good)) << good;
    // The prefix has to stand at the very start and be followed by one non-empty lowercase name. A
    // second slash or a dot is refused, which rules out both "ui/../pictures/1f41d" and a name
    // that carries its extension.
    for (const char* bad :
         {"ui/", "ui/../pictures/1f41d", "ui/Coin", "ui/a/b", "pictures/coin", "ui/coin.svg", "/ui/coin"})
        EXPECT_FALSE(content::isOwnPictureName(bad)) << bad;
}

} // namespace
