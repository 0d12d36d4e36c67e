// Every picture, sound and font is decoded at start-up by the library that
// later draws or plays it, so a damaged file stops the game with its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/sdl/AssetCheck.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = fs::path(PICTOLINK_SOURCE_DIR) / "assets";

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AssetCheck : public ::testing::Test {
protected:
    fs::path root = fs::temp_directory_path() / ("pictolink-assets-" + std::to_string(getpid()));
    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "assets" / "pictures");
        fs::create_directories(root / "assets" / "audio");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path put(const std::string& name, const std::string& bytes) {
        const fs::path p = root / "assets" / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

TEST_F(AssetCheck, ShippedFilesDecode) {
    std::string error;
    std::string picture; // whichever the content installs first by name
    for (const auto& e : fs::directory_iterator(kAssets / "pictures"))
        if (e.path().extension() == ".svg" && (picture.empty() || e.path().string() < picture)) picture = e.path();
    ASSERT_FALSE(picture.empty()) << "no pictures installed (tools/setup.sh)";
    for (const fs::path& f :
         {fs::path(picture), kAssets / "wallpapers/wp0.png", kAssets / "audio/sfx/button_click.ogg"}) {
        ASSERT_TRUE(fs::exists(f)) << f;
        EXPECT_TRUE(platform::decodes(f.string(), error)) << error;
    }
}

struct BadFile {
    const char* name;
    const char* file;
    std::string (*bytes)();
};

class DamagedAsset : public AssetCheck, public ::testing::WithParamInterface<BadFile> {};

TEST_P(DamagedAsset, StopsTheCheckNamingTheFile) {
    const fs::path p = put(GetParam().file, GetParam().bytes());
    std::string error;
    EXPECT_FALSE(platform::decodes(p.string(), error));
    EXPECT_NE(error.find(p.string()), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(platform::checkAssetsDecode(root.string(), error));
    EXPECT_NE(error.find(p.string()), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedAsset,
    ::testing::Values(BadFile{"SvgThatIsNotOne", "pictures/broken.svg",
                              [] { return std::string("this is not a picture"); }},
                      BadFile{"TruncatedPng", "pictures/cut.png",
                              [] {
                                  const std::string whole = bytesOf(kAssets / "wallpapers/wp0.png");
                                  return whole.substr(0, whole.size() / 3);
                              }},
                      BadFile{"OggOfNoise", "audio/noise.ogg", [] { return std::string(4096, '\x5a'); }},
                      BadFile{"TruncatedOgg", "audio/cut.ogg",
                              [] { return bytesOf(kAssets / "audio/sfx/button_click.ogg").substr(0, 60); }}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(AssetCheck, DamagedFontIsNamed) {
    const fs::path p = put("font.ttf", std::string(2000, '\x01'));
    std::string error;
    EXPECT_FALSE(platform::decodes(p.string(), error));
    EXPECT_NE(error.find(p.string()), std::string::npos) << error;
}

} // namespace
