// Every picture, sound and font is decoded at start-up by the library that
// later draws or plays it, so a damaged file stops the game with its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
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
    const char* why; // what the line says is wrong
};

// A PNG of the given size: its signature and header chunk, all a decoder
// needs to set aside width x height pixels.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
           std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
}

// A shipped clip whose last page says it ends minutes later than it does.
std::string oggEndingAt(double seconds) {
    std::string bytes = bytesOf(kAssets / "audio/sfx/button_click.ogg");
    const size_t last = bytes.rfind("OggS");
    auto position = static_cast<std::uint64_t>(seconds * 44100);
    for (int i = 0; i < 8; ++i) bytes[last + 6 + static_cast<size_t>(i)] = char(position >> (8 * i));
    return bytes;
}

// A WAV header that says it holds the given length of 44.1 kHz 16-bit stereo.
std::string wavHeader(double seconds) {
    auto le = [](std::uint32_t v, int n) {
        std::string b;
        for (int i = 0; i < n; ++i) b += char(v >> (8 * i));
        return b;
    };
    const auto bytes = static_cast<std::uint32_t>(seconds * 176400);
    return "RIFF" + le(36 + bytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) + le(176400, 4) +
           le(4, 2) + le(16, 2) + "data" + le(bytes, 4) + std::string(64, '\0');
}

const char kSvgStart[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";

class DamagedAsset : public AssetCheck, public ::testing::WithParamInterface<BadFile> {};

TEST_P(DamagedAsset, StopsTheCheckNamingTheFile) {
    const fs::path p = put(GetParam().file, GetParam().bytes());
    std::string error;
    EXPECT_FALSE(platform::decodes(p.string(), error));
    EXPECT_NE(error.find(p.string()), std::string::npos) << error;
    error.clear();
    // The game's line is the only one: no decoder prints its own first.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::checkAssetsDecode(root.string(), error));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("libpng"), std::string::npos) << printed;
    EXPECT_NE(error.find(p.string()), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().why), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedAsset,
    ::testing::Values(
        BadFile{"SvgThatIsNotOne", "pictures/broken.svg", [] { return std::string("this is not a picture"); },
                "no <svg> element"},
        BadFile{"TruncatedPng", "pictures/cut.png",
                [] {
                    const std::string whole = bytesOf(kAssets / "wallpapers/wp0.png");
                    return whole.substr(0, whole.size() / 3);
                },
                "cut short"},
        BadFile{"OggOfNoise", "audio/noise.ogg", [] { return std::string(4096, '\x5a'); }, "cannot be decoded"},
        BadFile{"TruncatedOgg", "audio/cut.ogg",
                [] { return bytesOf(kAssets / "audio/sfx/button_click.ogg").substr(0, 60); }, "cannot be decoded"},
        // Pictures and sounds too large to decode on a phone are refused by their headers.
        BadFile{"PngOf20000By20000", "pictures/bomb.png", [] { return pngHeader(20000, 20000); },
                "20000 x 20000 pixels, more than 4096 x 4096"},
        BadFile{"PngTallerThanTheLimit", "pictures/tall.png", [] { return pngHeader(16, 4097); }, "16 x 4097 pixels"},
        BadFile{"SvgOfLargeWidthAndHeight", "pictures/wide.svg",
                [] { return kSvgStart + std::string("width=\"20000\" height=\"2in\"><rect/></svg>"); },
                "20000 x 192 pixels"},
        BadFile{"SvgOfLargeViewBox", "pictures/view.svg",
                [] { return kSvgStart + std::string("viewBox=\"0 0 36 50000\"><rect/></svg>"); }, "36 x 50000 pixels"},
        BadFile{"LongOgg", "audio/long.ogg", [] { return oggEndingAt(200); }, "runs 200 s, longer than 180 s"},
        BadFile{"LongWav", "audio/long.wav", [] { return wavHeader(181); }, "runs 181 s"},
        // An SVG cut down to its start tag would draw nothing.
        BadFile{"SvgCutToItsStartTag", "pictures/start.svg",
                [] {
                    const std::string whole = bytesOf(kAssets / "colour/1f308/r0.svg");
                    return whole.substr(0, whole.find('>', whole.find("<svg")) + 1);
                },
                "cut short (no closing </svg>)"},
        // One that states no size is dropped by the decoder without freeing what it parsed.
        BadFile{"SvgOfNoSize", "pictures/nosize.svg", [] { return kSvgStart + std::string("></svg>"); },
                "states no size"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// A file or a folder linked from outside the assets folder is refused, even
// when what it leads to would decode.
TEST_F(AssetCheck, LinksLeadingOutOfTheFolderAreRefused) {
    std::string picture;
    for (const auto& e : fs::directory_iterator(kAssets / "pictures"))
        if (e.path().extension() == ".svg") picture = e.path();
    ASSERT_FALSE(picture.empty()) << "no pictures installed (tools/setup.sh)";
    const fs::path outside = root.string() + "-outside";
    fs::create_directories(outside);
    fs::copy_file(picture, outside / "fine.svg");
    // Inside links are fine: the same picture linked from within the folder.
    fs::copy_file(picture, root / "assets" / "pictures" / "a.svg");
    fs::create_symlink("a.svg", root / "assets" / "pictures" / "b.svg");
    std::string error;
    EXPECT_TRUE(platform::checkAssetsDecode(root.string(), error)) << error;
    struct Link {
        fs::path to, at;
    } links[] = {{outside / "fine.svg", root / "assets" / "pictures" / "c.svg"},
                 {"../../../" + outside.filename().string(), root / "assets" / "pictures" / "more"},
                 {"/etc/passwd", root / "assets" / "passwd.svg"}};
    for (const Link& link : links) {
        fs::create_symlink(link.to, link.at);
        error.clear();
        EXPECT_FALSE(platform::checkAssetsDecode(root.string(), error)) << link.at;
        EXPECT_NE(error.find(link.at.string() + ": refused: it leads outside the assets folder"), std::string::npos)
            << error;
        fs::remove(link.at);
    }
    fs::remove_all(outside);
}

TEST_F(AssetCheck, DamagedFontIsNamed) {
    const fs::path p = put("font.ttf", std::string(2000, '\x01'));
    std::string error;
    EXPECT_FALSE(platform::decodes(p.string(), error));
    EXPECT_NE(error.find(p.string()), std::string::npos) << error;
}

} // namespace
