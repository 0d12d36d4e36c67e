// Numbers and types that do not fit their field end start-up with one line
// naming the file, the entry and the field, never with a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "loaders/GameData.h"
#include "scenes/BuildList.h"

namespace fs = std::filesystem;

namespace {

const std::string kRoot = PICTOLINK_SOURCE_DIR;

// Reads in binary mode, so the text later written back differs from the shipped file only by the
// edit.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of the shipped content (pictures and sounds shared) with one edit.
class EditedContent {
public:
    // Builds a throwaway content root: the JSON files are real copies because one gets rewritten,
    // while assets is only a link. Just the first match of `find` is replaced, which is why cases
    // with repeated keys expect entry [0].
    EditedContent(const std::string& file, const std::string& find, const std::string& replace) {
        // The process id keeps test processes running at once apart. Within one process the path
        // is the same each time, so only one instance may live at a time.
        root_ = fs::temp_directory_path() / ("pictolink-values-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "content");
        fs::create_directory_symlink(fs::path(kRoot) / "assets", root_ / "assets");
        // Not recursive: a subdirectory in content would make copy_file throw.
        for (const auto& e : fs::directory_iterator(fs::path(kRoot) / "content"))
            fs::copy_file(e.path(), root_ / "content" / e.path().filename());
        std::string text = readFile(root_ / "content" / file);
        const auto at = text.find(find);
        found_ = at != std::string::npos;
        if (found_) text.replace(at, find.size(), replace);
        // The temporary stream is flushed and closed at the end of this statement, before the
        // loader opens the file.
        std::ofstream(root_ / "content" / file, std::ios::binary | std::ios::trunc) << text;
    }
    // remove_all deletes the assets link itself and does not follow it, so the shipped assets
    // stay.
    ~EditedContent() { fs::remove_all(root_); }
    bool found() const { return found_; }
    std::string root() const { return root_.string(); }

private:
    fs::path root_;
    bool found_ = false;
};

struct ValueCase {
    const char* name;
    const char* file;
    const char* find;
    const char* replace;
    // Matched as a substring of the error, so a bare field name such as "price" fits whatever path
    // precedes it.
    const char* entry; // what the message must name besides the file
};

class BadValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(BadValue, StopsStartUpWithOneLineNamingFileEntryAndField) {
    const ValueCase& c = GetParam();
    EditedContent edited(c.file, c.find, c.replace);
    // Without this, shipped content that no longer holds the searched text would be loaded
    // unedited, and the case would test nothing.
    ASSERT_TRUE(edited.found()) << c.find << " is not in " << c.file;
    std::string error;
    ASSERT_FALSE(content::loadGameData(edited.root(), scenes::installNeeds(), error));
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_NE(error.find(c.entry), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// 1e999 and 1e400 exceed the largest double, about 1.8e308. 4294967304 is 2^32 + 8 and 4294967300
// is 2^32 + 4, so cut to 32 bits they would pass as a plausible 8 and 4; the loader must reject
// them before narrowing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadValue,
    ::testing::Values(
        ValueCase{"HugeExponentInAMilestone", "gifts.json", "\"levelsToUnlock\": 9", "\"levelsToUnlock\": 1e999",
                  "musicGifts[0].levelsToUnlock"},
        ValueCase{"HugeExponentPastAClosedListAndEntry", "gifts.json", "\"levelsToUnlock\": 8, \"progressionLvls\": 15",
                  "\"levelsToUnlock\": 1e999, \"progressionLvls\": 15", "wallpaperGifts[1].levelsToUnlock"},
        ValueCase{"CountPastThirtyTwoBits", "gifts.json", "\"levelsToUnlock\": 9", "\"levelsToUnlock\": 4294967304",
                  "musicGifts[0].levelsToUnlock"},
        ValueCase{"RegionCountThatWrapsToAValidOne", "sidegames.json", "\"regions\": 4 }", "\"regions\": 4294967300 }",
                  "regions"},
        ValueCase{"CardCountThatWrapsToEight", "sidegames.json", "\"cards\": 8", "\"cards\": 4294967304",
                  "memory.cards"},
        ValueCase{"HugeExponentInAPrice", "wallpapers.json", "\"price\": 0", "\"price\": -1e999", "price"},
        ValueCase{"BundleAmountPastThirtyTwoBits", "store.json", "\"amount\": 500", "\"amount\": 4294967304",
                  "bundles[0].amount"},
        ValueCase{"FractionForAWholeNumber", "gifts.json", "\"giftId\": 1", "\"giftId\": 1.5", "giftId"},
        ValueCase{"TextForANumber", "gifts.json", "\"progressionLvls\": 9", "\"progressionLvls\": \"9\"",
                  "progressionLvls"},
        ValueCase{"InfiniteBarPoint", "gifts.json", "\"giftBarPoints\": [", "\"giftBarPoints\": [1e400, ",
                  "giftBarPoints[0]"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

} // namespace
