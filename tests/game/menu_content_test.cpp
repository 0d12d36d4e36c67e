// The menu's content files: the shipped ones load, and bad entries are
// reported naming the file, the entry and the field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "loaders/MenuContent.h"

namespace {

// Uses the content in the source tree, not fixtures, so an edit to a shipped file that breaks
// loading fails here. Each ASSERT guards what follows it: with no tracks, the loop below would
// pass without checking anything.
TEST(MenuContent, ShippedFilesLoadWithEveryShopEntryAndBothBundleKinds) {
    content::MenuContent c;
    std::string error;
    ASSERT_TRUE(content::loadMenuContent(PICTOLINK_SOURCE_DIR, c, error)) << error;
    EXPECT_FALSE(c.wallpapers.empty());
    ASSERT_FALSE(c.tracks.empty());
    for (const auto& t : c.tracks) EXPECT_FALSE(t.clip.empty()) << t.name << " has no preview";
    bool coins = false, powerUps = false;
    // The conditional picks which flag to set. Whatever is not Coins counts as a power-up, so one
    // bundle of hints is enough for the second flag.
    for (const auto& b : c.bundles) (b.kind == content::BundleKind::Coins ? coins : powerUps) = true;
    EXPECT_TRUE(coins && powerUps);
}

// One row of the table below. file picks both the loader and the name of the temporary file, and
// expected is matched as a substring.
struct BadFile {
    const char* file; // "settings" or "store"
    const char* body;
    const char* expected; // part of the error after the file name
};

class BadMenuContent : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadMenuContent, IsReportedByFileEntryAndField) {
    const BadFile c = GetParam();
    // One folder per process: ctest runs the cases side by side.
    const auto dir =
        std::filesystem::temp_directory_path() / ("pictolink_menu_content_test_" + std::to_string(::getpid()));
    // Does nothing when the folder is already there. A later case in the same process then
    // overwrites the file of the earlier one.
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (std::string(c.file) + ".json")).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a loader opens the file.
    std::ofstream(path) << c.body;
    std::string error;
    bool ok = true;
    if (std::string(c.file) == "settings") {
        content::MenuSettings s;
        ok = content::loadMenuSettings(path, s, error);
    } else {
        std::vector<content::StoreBundle> b;
        ok = content::loadStoreBundles(path, std::string(PICTOLINK_SOURCE_DIR) + "/assets/pictures", b, error);
    }
    EXPECT_FALSE(ok);
    // rfind with position 0 can match only at the very start, so this demands that the error
    // begins with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
}

// Members only, with no braces and no comma at the end, so a test can wrap them and append the
// field it is about.
constexpr const char* kGoodUrls = R"("privacyPolicyUrl": "https://a.example/p", "termsUrl": "https://a.example/t",
    "moreGamesUrl": "https://a.example/g")";

// Each settings row has valid addresses ahead of the field it tests. In the amount row the first
// bundle is valid and the second is not, so the expected bundles[1] also shows that entries count
// from 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMenuContent,
    ::testing::Values(
        BadFile{"settings", "{ \"privacyPolicyUrl\": \"javascript:alert(1)\" }",
                "privacyPolicyUrl: \"javascript:alert(1)\" is not an http or https address"},
        BadFile{"settings", R"({ "privacyPolicyUrl": "https://a.example/p", "termsUrl": "file:///etc/passwd" })",
                "termsUrl:"},
        BadFile{"settings", R"({ "privacyPolicyUrl": "https://a.example/p", "termsUrl": "https://a.example/t",
                                 "moreGamesUrl": "https://a.example/g" })",
                "storeHost: missing"},
        BadFile{"settings", "{", "invalid JSON"},
        BadFile{"store",
                R"({ "bundles": [ { "name": "A", "picture": "1f41d", "amount": 5, "price": "$1", "kind": "coins" },
                                           { "name": "B", "picture": "1f41d", "amount": 0, "price": "$1", "kind": "coins" } ] })",
                "bundles[1].amount: expected a whole number above 0"},
        BadFile{
            "store",
            R"({ "bundles": [ { "name": "A", "picture": "../../x", "amount": 5, "price": "$1", "kind": "coins" } ] })",
            "bundles[0].picture: \"../../x\" is not a picture name"},
        BadFile{"store",
                R"({ "bundles": [ { "name": "A", "picture": "1f41d", "amount": 5, "price": "$1", "kind": "gems" } ] })",
                "bundles[0].kind: \"gems\" is not one of coins, hints, autoFill"},
        BadFile{"store", R"({ "bundles": [ { "name": "A", "picture": "1f41d", "amount": 5, "kind": "coins" } ] })",
                "bundles[0].price: missing"}));

TEST(MenuContent, StoreHostMustBeAHostWithoutAPath) {
    const auto path = std::filesystem::temp_directory_path() / "pictolink_menu_host.json";
    // The + signs bind before <<, so the whole text is joined first. The three addresses are
    // valid, which leaves the path and query in storeHost as the fault to report.
    std::ofstream(path) << std::string("{") + kGoodUrls + R"(, "storeHost": "https://evil.example/x?id=" })";
    content::MenuSettings s;
    std::string error;
    EXPECT_FALSE(content::loadMenuSettings(path.string(), s, error));
    EXPECT_NE(error.find("storeHost: expected a scheme and host only"), std::string::npos) << error;
}

} // namespace
