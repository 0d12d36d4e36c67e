// Files that arrive after the start (the web build streams them): a picture
// still to come is drawn as the waiting card and asked for, then drawn itself;
// a track asked for before its file starts when it arrives; the start-up
// checks count such a file as installed. Played through the real scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/AssetFiles.h"
#include "engine/UI.h"
#include "loaders/GameData.h"
#include "scenes/BuildList.h"
#include "scenes/MainMenuScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/ShippedData.h"

using engine::GameObject;
using platform::AudioCall;
namespace fs = std::filesystem;
namespace late = engine::late;

namespace {

const std::string kAssets = std::string(PICTOLINK_SOURCE_DIR) + "/assets";

// The page's side: what the game asked for, in order.
struct AskedFiles : engine::LateFiles {
    std::vector<std::string> wanted;
    void want(const std::string& path) override { wanted.push_back(path); }
};

class LateFiles : public ::testing::Test {
protected:
    AskedFiles page;
    testing_support::Harness h;

    void SetUp() override { GameConstants::resetForNewRun(); }
    void TearDown() override {
        late::expect({}, {}, nullptr);
        GameConstants::resetForNewRun();
        engine::Log::setEnabled(true);
    }

    int shown(const std::string& picture) {
        const auto& items = h.renderer().last().items;
        return static_cast<int>(std::count_if(items.begin(), items.end(), [&](const engine::DrawItem& i) {
            return i.kind == engine::DrawItem::Kind::Image && i.image.picture == picture;
        }));
    }
    std::vector<AudioCall> plays(const std::string& clip) {
        std::vector<AudioCall> out;
        for (const AudioCall& c : h.audio().calls())
            if (c.op == "play" && c.clip == clip) out.push_back(c);
        return out;
    }
    // A new player through the consent dialog and its loading bar (waiting barSeconds) to the menu.
    void acceptToTheMenu(double barSeconds) {
        scenes::registerScenes(h.engine(), testing_support::shippedData());
        ASSERT_TRUE(h.engine().loadScene(0));
        h.step();
        h.advance(0.5);
        h.tap(h.find("Canvas/Consent/Dialog/Card/Accept"));
        h.advance(barSeconds);
        ASSERT_EQ(h.engine().activeSceneName(), scenes::kMainMenuSceneName);
    }
    // ...then into level 1.
    void playToLevelOne() {
        ASSERT_NO_FATAL_FAILURE(acceptToTheMenu(10.5));
        h.advance(1);
        h.tap(h.find("Canvas/Play"));
        h.advance(2);
        ASSERT_EQ(h.engine().activeSceneName(), "Pictolink");
    }
};

TEST_F(LateFiles, AWallpaperStillToComeShowsTheWaitingCardUntilItArrives) {
    late::expect(kAssets, {"wallpapers/wp0.png", "wallpapers/wp1.png"}, &page);
    playToLevelOne();
    EXPECT_EQ(shown("wallpapers/wp0"), 0) << "never the picture before its file";
    EXPECT_GE(shown(late::kWaitingPicture), 1) << "the level's wallpaper waits visibly";
    EXPECT_EQ(page.wanted, std::vector<std::string>{"wallpapers/wp0.png"}) << "asked for once, the shop's other not";
    // PICTOLINK_LATE_SHOTS=folder: the two screens as PNGs, to look at.
    const char* shots = std::getenv("PICTOLINK_LATE_SHOTS");
    if (shots) h.renderer().renderPng(std::string(shots) + "/late-waiting.png");

    EXPECT_TRUE(late::arrived(kAssets + "/wallpapers/wp0.png")) << "the game was waiting for it";
    h.step();
    EXPECT_EQ(shown("wallpapers/wp0"), 1);
    EXPECT_EQ(shown(late::kWaitingPicture), 0);
    if (shots) h.renderer().renderPng(std::string(shots) + "/late-arrived.png");
    EXPECT_FALSE(late::arrived(kAssets + "/wallpapers/wp1.png")) << "nothing waited for the other one";
    EXPECT_EQ(late::pendingCount(), 0u);
}

TEST_F(LateFiles, TheMenuTrackAskedForBeforeItsFileStartsWhenItArrives) {
    late::expect(kAssets, {"audio/music/track0.ogg"}, &page);
    ASSERT_NO_FATAL_FAILURE(acceptToTheMenu(12));
    EXPECT_TRUE(plays("music/track0").empty()) << "nothing plays a file that is not there";
    EXPECT_NE(std::find(page.wanted.begin(), page.wanted.end(), "audio/music/track0.ogg"), page.wanted.end());
    h.audio().clear();
    EXPECT_TRUE(late::arrived("audio/music/track0.ogg"));
    const auto started = plays("music/track0");
    ASSERT_EQ(started.size(), 1u) << "the track starts the moment it is here, never skipped";
    EXPECT_TRUE(started[0].loop);
}

// The channel's own rules while it waits: the latest clip wins, a stop cancels,
// a pause carries over, a short sound is skipped rather than played late.
TEST_F(LateFiles, AChannelWaitingForItsClipFollowsWhatTheGameDidMeanwhile) {
    late::expect(kAssets, {"audio/music/track1.ogg", "audio/music/track2.ogg", "audio/voice/win.ogg"}, &page);
    engine::Scene& scene = h.engine().persistentScene();
    auto* channel = scene.createObject("Music")->addComponent<engine::AudioChannel>();
    channel->loop = true;

    channel->clip = "music/track1";
    channel->play();
    EXPECT_TRUE(channel->isPlaying()) << "about to play: the game must not start it again";
    channel->clip = "music/track0"; // there already
    channel->play();
    EXPECT_EQ(plays("music/track0").size(), 1u);
    late::arrived("audio/music/track1.ogg");
    EXPECT_TRUE(plays("music/track1").empty()) << "replaced before it came";

    channel->clip = "music/track2";
    channel->play();
    channel->pause();
    EXPECT_FALSE(channel->isPlaying());
    EXPECT_TRUE(late::arrived("audio/music/track2.ogg"));
    ASSERT_EQ(plays("music/track2").size(), 1u);
    EXPECT_EQ(h.audio().state(channel->channelId()), platform::HeadlessAudio::State::Paused)
        << "paused while it waited, paused when it came";

    channel->playOneShot("voice/win");
    EXPECT_EQ(std::count_if(h.audio().calls().begin(), h.audio().calls().end(),
                            [](const AudioCall& c) { return c.clip == "voice/win"; }),
              0);
    EXPECT_NE(std::find(page.wanted.begin(), page.wanted.end(), "audio/voice/win.ogg"), page.wanted.end());
}

// The start-up check of the install counts a file still to come as there; a
// file neither there nor to come still fails it, naming the file.
TEST_F(LateFiles, AFileStillToComeIsKnownByEveryPathThatNamesIt) {
    late::expect("/game/assets/", {"wallpapers/wp3.png", "/game/assets/pictures/1f41d.svg"}, &page);
    const struct {
        const char* path;
        bool pending;
    } cases[] = {
        {"wallpapers/wp3.png", true},
        {"/game/assets/wallpapers/wp3.png", true},
        {"/game/assets//wallpapers/./wp3.png", true},
        {"/game/assets/pictures/../wallpapers/wp3.png", true},
        {"/game/./assets/pictures/1f41d.svg", true},
        {"pictures/1f41d.svg", true},
        {"/game/assets/wallpapers/wp3.png/..", false},
        {"/game/assets/pictures/../../wallpapers/wp3.png", false},
        {"/game/assetswallpapers/wp3.png", false},
        {"/other/assets/wallpapers/wp3.png", false},
        {"wallpapers/wp3", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(late::pending(c.path), c.pending) << "'" << c.path << "'";
    late::arrived("/game/assets/./wallpapers/wp3.png");
    EXPECT_FALSE(late::pending("wallpapers/wp3.png"));
    EXPECT_EQ(late::pendingCount(), 1u);
}

TEST_F(LateFiles, StartUpChecksCountAFileStillToComeAsInstalled) {
    const fs::path root = fs::temp_directory_path() / ("pictolink-late-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(PICTOLINK_SOURCE_DIR "/content", root / "content", fs::copy_options::recursive);
    fs::copy(kAssets, root / "assets", fs::copy_options::recursive);
    const std::vector<std::string> gone = {"wallpapers/wp3.png", "audio/music/track2.ogg", "pictures/1f41d.svg",
                                           "colour/1f308/r0.svg"};
    std::string error;
    // Each one read by a different check: the sounds, the shop, the boards, the colour game.
    for (const std::string& f : gone) {
        fs::rename(root / "assets" / f, root / "aside");
        error.clear();
        EXPECT_EQ(content::loadGameData(root.string(), scenes::installNeeds(), error), nullptr) << f;
        EXPECT_NE(error.find(fs::path(f).stem().string()), std::string::npos) << error;
        late::expect((root / "assets").string(), {f}, &page);
        error.clear();
        EXPECT_NE(content::loadGameData(root.string(), scenes::installNeeds(), error), nullptr) << error;
        late::expect({}, {}, nullptr);
        fs::rename(root / "aside", root / "assets" / f);
    }
    for (const std::string& f : gone) fs::remove(root / "assets" / f);
    late::expect((root / "assets").string(), gone, &page);
    error.clear();
    EXPECT_NE(content::loadGameData(root.string(), scenes::installNeeds(), error), nullptr) << error;
    EXPECT_TRUE(page.wanted.empty()) << "checking asks for nothing";
    fs::remove_all(root);
}

} // namespace
