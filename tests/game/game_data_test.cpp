// The content is read and checked once at start-up; every scene and the ad
// network play from that one load, and a broken install or file ends start-up
// with one line naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/HouseAdNetwork.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "loaders/GameData.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "state/GameConstants.h"
#include "tests/store/TempDir.h"
#include "tests/support/Harness.h"

namespace fs = std::filesystem;

namespace {

using testing_support::Harness;

const fs::path kSource = PICTOLINK_SOURCE_DIR;

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A root with the shipped assets and a copy of content/ to edit.
void copyInstall(const fs::path& root) {
    fs::create_directory_symlink(kSource / "assets", root / "assets");
    fs::copy(kSource / "content", root / "content", fs::copy_options::recursive);
}

void replaceIn(const fs::path& file, const std::string& find, const std::string& replace) {
    std::string text = readText(file);
    const size_t at = text.find(find);
    ASSERT_NE(at, std::string::npos) << find << " is not in " << file;
    text.replace(at, find.size(), replace);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

bool showsText(const engine::GameObject& g, const std::string& text) {
    if (const auto* t = g.getComponent<engine::Text>(); t && t->text == text) return true;
    for (const auto& child : g.children())
        if (showsText(*child, text)) return true;
    return false;
}

bool sceneShowsText(engine::Engine& engine, const std::string& text) {
    for (const auto& root : engine.activeScene()->roots())
        if (showsText(*root, text)) return true;
    return false;
}

TEST(GameData, EveryScenePlaysFromTheOneLoadWithContentGoneAfterwards) {
    storetest::TempDir dir;
    copyInstall(dir.path());
    replaceIn(dir.path() / "content" / "wallpapers.json", "\"Bubblegum Dream\"", "\"Loaded Once\"");
    std::string error;
    auto data = content::loadGameData(dir.path().string(), scenes::installNeeds(), error);
    ASSERT_TRUE(data) << error;
    // Whatever reads a file again from here on finds nothing.
    fs::remove_all(dir.path() / "content");

    GameConstants::resetForNewRun();
    Harness h{1, 540, 960};
    scenes::registerScenes(h.engine(), data);
    app::HouseAds ads = app::houseAdNetwork(data, 3);
    engine::Services::ads = ads.network.get();

    for (const char* scene : {"Consent", "MainMenu", "Pictolink"}) {
        h.load(scene);
        h.advance(1);
        EXPECT_EQ(h.engine().activeSceneName(), scene);
        EXPECT_TRUE(h.renderer().hasFrame()) << scene;
    }
    h.load("MainMenu");
    h.step();
    EXPECT_TRUE(sceneShowsText(h.engine(), "Loaded Once")) << "the shop lists the loaded name";

    // The first locked wallpaper is among the house ads' offers.
    bool offered = false;
    for (int i = 0; i < 12 && !offered; ++i) {
        auto ad = ads.network->createInterstitial("house/interstitial");
        ad->loadAd({});
        h.advance(2);
        ad->show();
        h.step();
        engine::GameObject* headline = h.find("HouseAds/FullScreen/Card/Face/Headline");
        if (!headline) continue; // not every request fills
        offered = headline->getComponent<engine::Text>()->text == "Loaded Once";
        h.advance(3); // past the close delay
        h.tap(h.find("HouseAds/FullScreen/Close"));
        h.step();
    }
    EXPECT_TRUE(offered);
    engine::Services::ads = nullptr;
    GameConstants::resetForNewRun();
}

TEST(GameData, ABrokenInstallOrFileEndsStartUpWithOneLineNamingIt) {
    storetest::TempDir empty;
    storetest::TempDir noPictures;
    fs::create_directories(noPictures.path() / "assets" / "pictures");
    // Pictures in place but no sounds: a copy of the installed pictures only.
    storetest::TempDir noSounds;
    fs::create_directories(noSounds.path() / "assets");
    fs::copy(kSource / "assets" / "pictures", noSounds.path() / "assets" / "pictures", fs::copy_options::recursive);
    // Everything installed, but ui.json names no picture for the hint hand.
    storetest::TempDir noHand;
    copyInstall(noHand.path());
    {
        std::string text = readText(noHand.path() / "content" / "ui.json");
        const size_t at = text.find("\"hand\"");
        ASSERT_NE(at, std::string::npos);
        text.erase(at, text.find('\n', at) + 1 - at);
        std::ofstream(noHand.path() / "content" / "ui.json", std::ios::trunc) << text;
    }
    storetest::TempDir badAds;
    copyInstall(badAds.path());
    std::ofstream(badAds.path() / "content" / "ads.json", std::ios::trunc) << "{\"network\": ";
    storetest::TempDir noStore;
    copyInstall(noStore.path());
    fs::remove(noStore.path() / "content" / "store.json");
    // A picture that is a link out of the assets folder, to any file at all.
    storetest::TempDir linkedOut;
    fs::create_directories(linkedOut.path() / "assets" / "pictures");
    fs::create_symlink("/etc/passwd", linkedOut.path() / "assets" / "pictures" / "1f41d.svg");
    // A picture whose header asks for 20000 x 20000 pixels.
    storetest::TempDir bomb;
    fs::create_directories(bomb.path() / "assets" / "pictures");
    std::ofstream(bomb.path() / "assets" / "pictures" / "1f41d.png", std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0\0\0\0\0", 33);

    // The scenes hand their needs; a picture one names must be installed.
    const content::InstallNeeds game = scenes::installNeeds();
    const content::InstallNeeds onePicture{{"1f41d"}, {}, {}};
    struct Case {
        std::string root;
        const content::InstallNeeds& needs;
        std::string named; // the part of the line that names the file and what is wrong
    } cases[] = {
        {(empty.path() / "missing").string(), game, "missing/assets: assets folder not found"},
        {noPictures.path().string(), onePicture, "assets/pictures/1f41d.svg: picture file is missing"},
        {noSounds.path().string(), game, "assets/audio/music/track0.ogg: sound file is missing"},
        {noHand.path().string(), game, "content/ui.json: pictures.hand: missing"},
        {badAds.path().string(), game, "content/ads.json: invalid JSON"},
        {noStore.path().string(), game, "content/store.json: cannot read the file"},
        {linkedOut.path().string(), onePicture,
         "assets/pictures/1f41d.svg: refused: it leads outside the assets folder"},
        {bomb.path().string(), onePicture, "assets/pictures/1f41d.png: picture refused: 20000 x 20000 pixels"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(content::loadGameData(c.root, c.needs, error)) << c.root;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

// The page leaves the boards and the side games for the frame after its first: read
// later they are the same, a broken one is named then, and a puzzle scene built
// before that reads them at once.
TEST(GameData, PlayContentReadLaterIsTheSameAndNamesABrokenFile) {
    std::string error;
    const auto full = content::loadGameData(kSource.string(), scenes::installNeeds(), error);
    ASSERT_TRUE(full) << error;
    const auto part =
        content::loadGameData(kSource.string(), scenes::installNeeds(), error, content::ContentLoad::AllButPlay);
    ASSERT_TRUE(part) << error;
    EXPECT_FALSE(part->hasPlayContent);
    EXPECT_TRUE(part->boards.twoColumn.empty());
    ASSERT_TRUE(content::loadPlayContent(kSource.string(), *part, error)) << error;
    EXPECT_TRUE(part->hasPlayContent);
    EXPECT_EQ(part->boards, full->boards);
    EXPECT_EQ(part->sideGames, full->sideGames);
    EXPECT_EQ(part->menu.ui, full->menu.ui);

    for (const char* file : {"boards.json", "sidegames.json"}) {
        storetest::TempDir dir;
        copyInstall(dir.path());
        std::ofstream(dir.path() / "content" / file, std::ios::trunc) << "{\"twoColumn\": [";
        const auto data =
            content::loadGameData(dir.path().string(), scenes::installNeeds(), error, content::ContentLoad::AllButPlay);
        ASSERT_TRUE(data) << file << " is not read before the first frame: " << error;
        error.clear();
        EXPECT_FALSE(content::loadPlayContent(dir.path().string(), *data, error));
        EXPECT_NE(error.find(std::string("content/") + file + ": invalid JSON"), std::string::npos) << error;
        EXPECT_FALSE(data->hasPlayContent);
        EXPECT_TRUE(data->boards.twoColumn.empty()) << file << ": nothing half-read is kept";
    }
}

TEST(GameData, APuzzleSceneBuiltBeforeTheLaterReadHasItsBoards) {
    std::string error;
    const auto data =
        content::loadGameData(kSource.string(), scenes::installNeeds(), error, content::ContentLoad::AllButPlay);
    ASSERT_TRUE(data) << error;
    GameConstants::resetForNewRun();
    Harness h{1, 540, 960};
    int asked = 0;
    scenes::GameOptions options;
    options.playContent = [&] {
        ++asked;
        return content::loadPlayContent(kSource.string(), *data, error);
    };
    scenes::registerScenes(h.engine(), data, options);
    EXPECT_EQ(asked, 0) << "registering reads nothing";
    h.store().setInt("firstTimeHint", 1);
    h.load("Pictolink");
    h.advance(1.5);
    EXPECT_EQ(asked, 1);
    bool dealt = false; // a board of the first level is on screen
    for (const char* kind : {"Canvas/Board/TwoColumns", "Canvas/Board/ThreeColumns"})
        if (engine::GameObject* root = h.find(kind); root && root->activeInHierarchy())
            for (const auto& set : root->children()) dealt = dealt || set->activeSelf();
    EXPECT_TRUE(dealt);
    h.load("Pictolink");
    h.step();
    EXPECT_EQ(asked, 1) << "the content is made once";
    GameConstants::resetForNewRun();
}

} // namespace
