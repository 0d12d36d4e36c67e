// content/ads.json: the shipped file loads; bad data is one line naming the
// file and the field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "loaders/AdsContent.h"

namespace {

// The path is built from the compile-time macro PICTOLINK_SOURCE_DIR, so it follows the source
// tree. The load test reads this file as it is, and the bad cases with a pointer change one field
// in a parsed copy, leaving the shipped file untouched.
const std::string kShipped = std::string(PICTOLINK_SOURCE_DIR) + "/content/ads.json";

// The values here are pinned to the shipped data. Changing adLength from 5, or giving interstitial
// unit 2 its own id, means changing this test as well.
TEST(AdsContent, ShippedFileLoadsWithATestUnitForEveryFormatAndShipsItsOwnUnits) {
    content::AdsContent c;
    std::string error;
    ASSERT_TRUE(content::loadAdsContent(kShipped, c, error)) << error;
    EXPECT_FALSE(c.network.testBanner.empty());
    EXPECT_FALSE(c.network.testRewardedInterstitial.empty());
    EXPECT_EQ(c.network.adLength, 5);
    EXPECT_FALSE(c.manager.TestMode);
    EXPECT_EQ(c.manager.InterstitialId2, c.manager.InterstitialId) << "unit 2 is unit 1 by default";
    EXPECT_NE(c.manager.InterstitialId3, c.manager.InterstitialId);
    EXPECT_NE(c.manager.RewardedInterAdId, c.network.testRewardedInterstitial);
}

// One way to spoil the file and the message it must give. The expected text leaves out the path
// and the colon, which the test puts in front.
struct Bad {
    const char* pointer; // JSON pointer to change ("" for the whole text)
    const char* value;   // JSON value to put there, or "DELETE"
    const char* expected;
};

class BadAdsContent : public ::testing::TestWithParam<Bad> {};

// Writes the spoiled copy, loads it and compares the whole error string, so a change to the
// loader's wording fails here too.
TEST_P(BadAdsContent, IsOneLineNamingFileAndField) {
    const Bad c = GetParam();
    // The process id keeps test processes that run at the same time out of each other's file.
    // Cases within one process overwrite the same ads.json.
    const auto dir =
        std::filesystem::temp_directory_path() / ("pictolink_ads_content_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "ads.json").string();
    std::string text;
    // With an empty pointer the value is written as raw text. Truncated JSON has to go this way,
    // because the parse below would throw on it before the loader saw it.
    if (std::string(c.pointer).empty()) {
        text = c.value;
    } else {
        nlohmann::json doc = nlohmann::json::parse(std::ifstream(kShipped));
        nlohmann::json::json_pointer p(c.pointer);
        // Deleting needs the parent: for /network/adLength the parent is /network and the erased
        // key is adLength. For /AdsManager_new the parent is the root, so the whole section goes.
        if (std::string(c.value) == "DELETE")
            doc[p.parent_pointer()].erase(p.back());
        else
            doc[p] = nlohmann::json::parse(c.value);
        text = doc.dump();
    }
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(path) << text;
    content::AdsContent out;
    std::string error;
    EXPECT_FALSE(content::loadAdsContent(path, out, error));
    EXPECT_EQ(error, path + ": " + c.expected);
}

// In the first case the text is 13 characters long, so the end of input is reported at column 14.
// The loadLatency max of 0.1 is below the shipped min, though valid as a number of seconds, so it
// reaches the check that compares the two.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadAdsContent,
    ::testing::Values(
        Bad{"", "{ \"network\": ",
            "invalid JSON at line 1, column 14: syntax error while parsing value - unexpected end of "
            "input; expected '[', '{', or a literal"},
        Bad{"", "[]", "expected an object at the top"},
        Bad{"/network/fillRate", "1.5", "network.fillRate: expected a share from 0 to 1"},
        // Each number below its range, at the low end of every kind of range.
        Bad{"/network/loadLatency/min", "-0.1", "network.loadLatency.min: expected seconds from 0 to 60"},
        Bad{"/network/showFailureRate", "-0.01", "network.showFailureRate: expected a share from 0 to 1"},
        Bad{"/network/adLength", "0.5", "network.adLength: expected seconds from 1 to 120"},
        Bad{"/network/interstitialCloseDelay", "-1", "network.interstitialCloseDelay: expected seconds from 0 to 30"},
        Bad{"/network/reward/amount", "-1", "network.reward.amount: expected a number from 0"},
        Bad{"/network/adLength", "DELETE", "network.adLength: missing"},
        Bad{"/network/loadLatency/max", "0.1", "network.loadLatency.max: must not be below min"},
        Bad{"/network/testUnits/rewarded", "\"\"", "network.testUnits.rewarded: expected a non-empty string"},
        Bad{"/AdsManager/TestMode", "\"yes\"", "AdsManager.TestMode: expected true or false"},
        Bad{"/AdsManager_new", "DELETE", "AdsManager_new: missing"},
        Bad{"/AdsManager/RewardedInterAdId", "\"house-test/rewarded-interstitial\"",
            "AdsManager.RewardedInterAdId: is the network's test unit; give the game's own unit "
            "(TestMode switches to the test units)"},
        Bad{"/AdsManager_new/bannerID_MedRec_android", "\"house-test/banner\"",
            "AdsManager_new.bannerID_MedRec_android: is the network's test unit; give the game's own "
            "unit (TestMode switches to the test units)"}));

// The directory does not exist either, so opening fails whatever the user's rights. The message
// has the same form as the others, path first.
TEST(AdsContent, MissingFileIsNamed) {
    content::AdsContent out;
    std::string error;
    EXPECT_FALSE(content::loadAdsContent("/nonexistent/ads.json", out, error));
    EXPECT_EQ(error, "/nonexistent/ads.json: cannot read the file");
}

} // namespace
