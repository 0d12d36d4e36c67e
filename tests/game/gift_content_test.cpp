#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "loaders/GiftContent.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kRoot = PICTOLINK_SOURCE_DIR;

// Width and height from a PNG's header, or {0, 0} when the file is not a PNG.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const unsigned char magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!in || !std::equal(magic, magic + 8, head) || std::string(head + 12, head + 16) != "IHDR") return {0, 0};
    auto be = [&](int at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 |
               uint32_t(head[at + 3]);
    };
    return {be(16), be(20)};
}

TEST(ShippedGiftContent, ShopAndGiftsLoadAndFitTogether) {
    content::ShopContent shop;
    std::string error;
    ASSERT_TRUE(content::loadShopContent(kRoot + "/content/wallpapers.json", kRoot, shop, error)) << error;
    EXPECT_GE(shop.wallpapers.size(), 8u);
    EXPECT_EQ(shop.tracks.size(), 6u);
    ASSERT_FALSE(shop.wallpapers.empty());
    EXPECT_EQ(shop.wallpapers[0].picture, "wallpapers/wp0");

    for (const auto& w : shop.wallpapers) {
        SCOPED_TRACE(w.picture);
        const fs::path file = fs::path(kRoot) / "assets" / (w.picture + ".png");
        EXPECT_EQ(pngSize(file), (std::pair<uint32_t, uint32_t>{1080, 1920}));
        EXPECT_LE(fs::file_size(file), 400u * 1024u); // they ship inside the app
        EXPECT_EQ(w.thumbnail, content::thumbnailName(w.picture)) << "every shipped wallpaper has its small copy";
    }

    content::GiftContent gifts;
    ASSERT_TRUE(content::loadGiftContent(kRoot + "/content/gifts.json", int(shop.tracks.size()),
                                         int(shop.wallpapers.size()), gifts, error))
        << error;
    EXPECT_EQ(gifts.giftBarPoints.size(), 5u);
}

// Every level up to the last milestone must give the win panel's bar a sensible step:
// exactly one current gift, progress before the win in [0, 1) and after it in (0, 1].
TEST(ShippedGiftContent, EveryLevelMovesItsGiftBarForward) {
    content::GiftContent gifts;
    std::string error;
    ASSERT_TRUE(content::loadGiftContent(kRoot + "/content/gifts.json", 6, 10, gifts, error)) << error;
    for (const auto* table : {&gifts.musicGifts, &gifts.wallpaperGifts}) {
        ASSERT_FALSE(table->empty());
        for (int level = 1; level <= table->back().progressionLvls; ++level) {
            SCOPED_TRACE(level);
            int current = 0;
            float before = -1, after = -1;
            for (size_t i = 0; i < table->size(); ++i) {
                const auto& m = (*table)[i];
                const int from = i == 0 ? 0 : (*table)[i - 1].progressionLvls;
                if (from < level && level <= m.progressionLvls) {
                    ++current;
                    const int n = m.levelsToUnlock, left = m.progressionLvls - level;
                    before = float(n - left - 1) / float(n);
                    after = float(n - left) / float(n);
                }
            }
            EXPECT_EQ(current, 1);
            EXPECT_GE(before, 0.0f);
            EXPECT_LT(before, 1.0f);
            EXPECT_GT(after, 0.0f);
            EXPECT_LE(after, 1.0f);
        }
    }
}

// A temp folder laid out like the game root: two wallpapers and two tracks.
class GiftContentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pictolink_gift_content_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "assets/wallpapers");
        fs::create_directories(dir_ / "assets/audio/music");
        for (const char* f : {"assets/wallpapers/wp0.png", "assets/wallpapers/wp1.png", "assets/audio/music/track0.ogg",
                              "assets/audio/music/track1.ogg", "assets/secret.png"})
            std::ofstream(dir_ / f) << "x";

        gifts_ = {{"musicGifts",
                   {{{"levelsToUnlock", 5}, {"progressionLvls", 5}, {"giftId", 1}},
                    {{"levelsToUnlock", 10}, {"progressionLvls", 15}, {"giftId", 2}},
                    {{"levelsToUnlock", 15}, {"progressionLvls", 30}, {"giftId", 3}}}},
                  {"wallpaperGifts",
                   {{{"levelsToUnlock", 7}, {"progressionLvls", 7}, {"giftId", 2}},
                    {{"levelsToUnlock", 8}, {"progressionLvls", 15}, {"giftId", 1}}}},
                  {"giftBarPoints", {0.2, 0.4, 0.6, 0.8, 1.0}}};
        shop_ = {{"wallpapers",
                  {{{"name", "Meadow"}, {"image", "wallpapers/wp0"}, {"price", 0}},
                   {{"name", "Waves"}, {"image", "wallpapers/wp1"}, {"price", 300}}}},
                 {"tracks",
                  {{{"name", "Calm"}, {"clip", "music/track0"}, {"price", 0}},
                   {{"name", "Happy"}, {"clip", "music/track1"}, {"price", 500}}}}};
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& text) {
        const auto path = (dir_ / "content.json").string();
        std::ofstream(path) << text;
        return path;
    }

    struct Broken {
        const char* label;
        std::function<void(json&)> breakIt; // applied to a copy of the valid fixture
        const char* raw;                    // file text used instead, when set
        const char* expected;               // entry, field and message the error must carry
    };

    // Each case must fail with a single line that starts with the file, carries expected,
    // and leaves the output as it was.
    template <typename Out, typename Load>
    void expectAllFail(const json& base, const std::vector<Broken>& cases, Load load) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            std::string text;
            if (c.raw) {
                text = c.raw;
            } else {
                json d = base;
                c.breakIt(d);
                text = d.dump();
            }
            const std::string path = write(text);
            Out out;
            out.mark();
            std::string error;
            EXPECT_FALSE(load(path, out.value, error));
            EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_TRUE(out.untouched()) << c.label;
        }
    }

    fs::path dir_;
    json gifts_, shop_;
};

struct GiftsOut {
    content::GiftContent value;
    void mark() { value.musicGifts = {{1, 1, 99}}; }
    bool untouched() const {
        return value.musicGifts.size() == 1 && value.musicGifts[0].giftId == 99 && value.wallpaperGifts.empty() &&
               value.giftBarPoints.empty();
    }
};

struct ShopOut {
    content::ShopContent value;
    void mark() { value.wallpapers = {{"untouched", "x", 1}}; }
    bool untouched() const {
        return value.wallpapers.size() == 1 && value.wallpapers[0].name == "untouched" && value.tracks.empty();
    }
};

TEST_F(GiftContentFixture, ValidFixturesLoadInAuthoredOrder) {
    std::string error;
    content::GiftContent gifts;
    ASSERT_TRUE(content::loadGiftContent(write(gifts_.dump()), 4, 3, gifts, error)) << error;
    ASSERT_EQ(gifts.musicGifts.size(), 3u);
    EXPECT_EQ(gifts.musicGifts[2].levelsToUnlock, 15);
    EXPECT_EQ(gifts.musicGifts[2].progressionLvls, 30);
    EXPECT_EQ(gifts.musicGifts[2].giftId, 3);
    ASSERT_EQ(gifts.wallpaperGifts.size(), 2u);
    EXPECT_EQ(gifts.wallpaperGifts[0].giftId, 2);
    EXPECT_EQ(gifts.giftBarPoints, (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f, 1.0f}));

    content::ShopContent shop;
    ASSERT_TRUE(content::loadShopContent(write(shop_.dump()), dir_.string(), shop, error)) << error;
    ASSERT_EQ(shop.wallpapers.size(), 2u);
    EXPECT_EQ(shop.wallpapers[1].name, "Waves");
    EXPECT_EQ(shop.wallpapers[1].picture, "wallpapers/wp1");
    EXPECT_EQ(shop.wallpapers[1].price, 300);
    EXPECT_EQ(shop.wallpapers[1].thumbnail, "wallpapers/wp1") << "no small copy: previews draw the picture";
    ASSERT_EQ(shop.tracks.size(), 2u);

    fs::create_directories(dir_ / "assets/wallpapers/thumbs");
    std::ofstream(dir_ / "assets/wallpapers/thumbs/wp1.png") << "x";
    ASSERT_TRUE(content::loadShopContent(write(shop_.dump()), dir_.string(), shop, error)) << error;
    EXPECT_EQ(shop.wallpapers[1].thumbnail, "wallpapers/thumbs/wp1");
    EXPECT_EQ(shop.wallpapers[0].thumbnail, "wallpapers/wp0");
    EXPECT_EQ(shop.tracks[1].clip, "music/track1");
    EXPECT_EQ(shop.tracks[1].price, 500);
}

TEST_F(GiftContentFixture, BrokenGiftsNameFileEntryAndField) {
    auto music = [](int i, const char* field, json v) { return [=](json& d) { d["musicGifts"][i][field] = v; }; };
    const std::vector<Broken> cases = {
        {"gap between stretches", music(2, "progressionLvls", 31), nullptr,
         "musicGifts[2].progressionLvls: stretch of 15 levels up to 31 starts at level 17 but the "
         "previous milestone ends at 15"},
        {"overlapping stretches", music(1, "levelsToUnlock", 12), nullptr,
         "musicGifts[1].progressionLvls: stretch of 12 levels up to 15 starts at level 4 but the "
         "previous milestone ends at 5"},
        {"first stretch after level 1", music(0, "levelsToUnlock", 3), nullptr,
         "musicGifts[0].progressionLvls: stretch of 3 levels up to 5 starts at level 3 but the "
         "first stretch must start at level 1"},
        {"zero stretch", music(1, "levelsToUnlock", 0), nullptr,
         "musicGifts[1].levelsToUnlock: must be positive, found 0"},
        {"negative stretch", music(0, "levelsToUnlock", -5), nullptr,
         "musicGifts[0].levelsToUnlock: must be positive, found -5"},
        {"milestones out of order", music(2, "progressionLvls", 10), nullptr,
         "musicGifts[2].progressionLvls: level 10 is not after the previous milestone at level 15"},
        {"gift of the default entry", music(0, "giftId", 0), nullptr, "musicGifts[0].giftId: must be 1 to 3, found 0"},
        {"gift past the last entry", [](json& d) { d["wallpaperGifts"][1]["giftId"] = 3; }, nullptr,
         "wallpaperGifts[1].giftId: must be 1 to 2, found 3"},
        {"gift given twice", music(2, "giftId", 1), nullptr,
         "musicGifts[2].giftId: gift 1 is already given by musicGifts[0]"},
        {"fractional level", music(1, "progressionLvls", 15.5), nullptr,
         "musicGifts[1].progressionLvls: expected a whole number, found 15.5"},
        {"level as text", music(1, "giftId", "2"), nullptr,
         "musicGifts[1].giftId: expected a whole number, found \"2\""},
        {"missing field", [](json& d) { d["wallpaperGifts"][0].erase("giftId"); }, nullptr,
         "wallpaperGifts[0].giftId: missing"},
        {"misspelt field", music(0, "levelToUnlock", 5), nullptr, "musicGifts[0].levelToUnlock: unknown field"},
        {"entry not an object", [](json& d) { d["musicGifts"][1] = 15; }, nullptr, "musicGifts[1]: expected an object"},
        {"missing table", [](json& d) { d.erase("wallpaperGifts"); }, nullptr, "wallpaperGifts: missing"},
        {"empty table", [](json& d) { d["musicGifts"] = json::array(); }, nullptr,
         "musicGifts: must have at least one entry"},
        {"four bar points", [](json& d) { d["giftBarPoints"].erase(4); }, nullptr,
         "giftBarPoints: expected an array of 5 fill fractions"},
        {"bar points falling", [](json& d) { d["giftBarPoints"][2] = 0.3; }, nullptr,
         "giftBarPoints[2]: must rise above the previous point 0.4, found 0.3"},
        {"bar point repeated", [](json& d) { d["giftBarPoints"][1] = 0.2; }, nullptr,
         "giftBarPoints[1]: must rise above the previous point 0.2, found 0.2"},
        {"bar not full at the end", [](json& d) { d["giftBarPoints"][4] = 0.95; }, nullptr,
         "giftBarPoints[4]: the last point is the full bar and must be 1"},
        {"bar past full", [](json& d) { d["giftBarPoints"][4] = 1.2; }, nullptr,
         "giftBarPoints[4]: must not exceed 1, found 1.2"},
        {"malformed JSON", nullptr, "{\"musicGifts\": [", "invalid JSON at line 1"},
        {"top level not an object", nullptr, "[]", "expected an object at the top"},
    };
    expectAllFail<GiftsOut>(gifts_, cases, [](const std::string& p, auto& out, std::string& e) {
        return content::loadGiftContent(p, 4, 3, out, e);
    });
}

TEST_F(GiftContentFixture, BrokenShopNamesFileEntryAndField) {
    auto wallpaper = [](int i, const char* field, json v) { return [=](json& d) { d["wallpapers"][i][field] = v; }; };
    auto track = [](int i, const char* field, json v) { return [=](json& d) { d["tracks"][i][field] = v; }; };
    const std::vector<Broken> cases = {
        {"wallpaper file missing", wallpaper(1, "image", "wallpapers/wp7"), nullptr, "wallpapers[1].image: file "},
        // assets/secret.png exists, so only the name check keeps the path inside the folder.
        {"wallpaper outside its folder", wallpaper(1, "image", "wallpapers/../secret"), nullptr,
         "wallpapers[1].image: \"wallpapers/../secret\" is not an asset name"},
        {"absolute path", wallpaper(0, "image", "/etc/passwd"), nullptr,
         "wallpapers[0].image: \"/etc/passwd\" is not an asset name"},
        {"picture key",
         [](json& d) {
             auto& w = d["wallpapers"][1];
             w["picture"] = w["image"];
             w.erase("image");
         },
         nullptr, "wallpapers[1].picture: use \"image\""},
        {"default wallpaper not free", wallpaper(0, "price", 100), nullptr,
         "wallpapers[0].price: entry 0 is owned from the start and must cost 0, found 100"},
        {"free paid wallpaper", wallpaper(1, "price", 0), nullptr, "wallpapers[1].price: must be positive, found 0"},
        {"same picture twice", wallpaper(1, "image", "wallpapers/wp0"), nullptr,
         "wallpapers[1].image: \"wallpapers/wp0\" is already used by wallpapers[0]"},
        {"empty name", wallpaper(1, "name", ""), nullptr, "wallpapers[1].name: must not be empty"},
        {"price as text", track(1, "price", "500"), nullptr, "tracks[1].price: expected a whole number, found \"500\""},
        {"clip file missing", track(1, "clip", "music/track9"), nullptr, "tracks[1].clip: file "},
        {"clip with uppercase", track(0, "clip", "music/Track0"), nullptr,
         "tracks[0].clip: \"music/Track0\" is not an asset name"},
        {"default track not free", track(0, "price", 50), nullptr,
         "tracks[0].price: entry 0 is owned from the start and must cost 0, found 50"},
        {"misspelt field", track(1, "prize", 500), nullptr, "tracks[1].prize: unknown field"},
        {"missing tracks", [](json& d) { d.erase("tracks"); }, nullptr, "tracks: missing"},
    };
    const std::string root = dir_.string();
    expectAllFail<ShopOut>(shop_, cases, [&](const std::string& p, auto& out, std::string& e) {
        return content::loadShopContent(p, root, out, e);
    });
}

TEST_F(GiftContentFixture, UnreadableFileIsReported) {
    const std::string path = (dir_ / "absent.json").string();
    std::string error;
    content::GiftContent gifts;
    EXPECT_FALSE(content::loadGiftContent(path, 4, 3, gifts, error));
    EXPECT_EQ(error, path + ": cannot read the file");
    content::ShopContent shop;
    EXPECT_FALSE(content::loadShopContent(path, dir_.string(), shop, error));
    EXPECT_EQ(error, path + ": cannot read the file");
}

} // namespace
