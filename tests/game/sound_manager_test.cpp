// The scene's sound manager, as the scenes build it, in a small scene of its
// own; and the small track player; played through the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "menu/SoundManager.h"
#include "menu/changeBGMusic.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/game/PuzzleFixture.h"
#include "tests/support/Harness.h"

using engine::AudioChannel;
using engine::GameObject;
using platform::AudioCall;
using State = platform::HeadlessAudio::State;

namespace {

// Checks what the sound manager and the small track player send to a headless audio backend, using
// its recorded calls and each channel's state, clip, volume and loop flag. Tests first write
// settings to the store and change the build options, then load the scene, let the delayed music
// start pass, call methods and compare the recordings. The same checks are repeated over tables of
// settings, tracks and unusable inputs. The last group listens to the real puzzle scene.
// GameConstants is shared state, so the fixtures built here reset it before and after each case.
const std::vector<std::string> kTracks = {"music/track0", "music/track1", "music/track2"};

class SoundManagerTest : public ::testing::Test {
protected:
    testing_support::Harness h;
    // What the next loaded scene gets; tests change it before loading.
    scenes::SoundManagerOptions sound;

    void SetUp() override {
        GameConstants::resetForNewRun();
        // Only registers the builder. build() runs at each load and reads sound then, so options
        // changed after a load count from the next one.
        h.engine().addScene("Sound", [this](engine::Scene& s) { build(s); });
    }
    void TearDown() override { GameConstants::resetForNewRun(); }

    void build(engine::Scene& s) {
        GameObject* canvas = s.createObject("Canvas");
        canvas->addComponent<engine::Canvas>();
        scenes::buildSoundManager(s, canvas, sound);
    }

    // Loads the scene and lets the manager's opening music sequence finish.
    void start() {
        h.load("Sound");
        // The music starts 0.5 seconds in, so this leaves a tenth of a second to spare.
        h.advance(0.6);
    }
    // Needs a loaded scene, since the lookup is not checked. Loading again builds a new manager,
    // so a reference kept from before must not be used.
    SoundManager& sm() { return *h.find("Canvas/SoundManager")->getComponent<SoundManager>(); }
    AudioChannel& channel(const std::string& name) {
        return *h.find("Canvas/SoundManager/" + name)->getComponent<AudioChannel>();
    }
    int id(const std::string& name) { return channel(name).channelId(); }
    // Returns the channel's calls oldest first, going back to the last clear(). Tests that care
    // about one action therefore compare counts before and after it, or clear the record first.
    std::vector<AudioCall> callsOn(const std::string& name) {
        std::vector<AudioCall> out;
        for (const AudioCall& c : h.audio().calls())
            if (c.channel == id(name)) out.push_back(c);
        return out;
    }
    std::vector<std::string> oneShotsOn(const std::string& name) {
        std::vector<std::string> out;
        for (const AudioCall& c : callsOn(name))
            if (c.op == "oneShot") out.push_back(c.clip);
        return out;
    }
    State musicState() { return h.audio().state(id("Music")); }
    std::string musicClip() { return h.audio().clip(id("Music")); }
    // Counts starts of the music. This tells a restart from a resume, which both end in the
    // Playing state.
    int musicPlays() {
        int n = 0;
        for (const AudioCall& c : callsOn("Music")) n += c.op == "play";
        return n;
    }
};

// Every effect of the manager, for the tables below.
struct Effect {
    const char* name;
    std::function<void(SoundManager&)> run;
    // Name of the manager's child object that holds the channel; oneShotsOn() builds the path from
    // it.
    const char* channel;
    std::vector<std::string> clips; // any of these is the right one
};

// Built on the first call and shared afterwards. The coin sound is not in the table because it
// loops through "play" instead of "oneShot", so the tests check it separately.
const std::vector<Effect>& effects() {
    static const std::vector<Effect> all = {
        {"button click", [](SoundManager& s) { s.playBtnClickedSound(); }, "Click", {"sfx/button_click"}},
        {"item click", [](SoundManager& s) { s.playItemClickedSound(); }, "Click", {"sfx/item_click"}},
        {"positive voice-over", [](SoundManager& s) { s.playPositiveVoiceOver(); }, "VoiceOver",
         scenes::soundClips().positive},
        {"negative voice-over", [](SoundManager& s) { s.playNegativeVoiceOver(); }, "VoiceOver",
         scenes::soundClips().negative},
        {"win voice-over", [](SoundManager& s) { s.PlayWinVOSound(); }, "VoiceOver", {"voice/win"}},
        {"lose voice-over", [](SoundManager& s) { s.PlayLoseVOSound(); }, "VoiceOver", {"voice/lose"}},
        {"win panel 1", [](SoundManager& s) { s.PlayWinPanelSound(1); }, "WinPanel", {"sfx/level_complete_1"}},
        {"win panel 2", [](SoundManager& s) { s.PlayWinPanelSound(2); }, "WinPanel", {"sfx/level_complete_2"}},
        {"win panel 3", [](SoundManager& s) { s.PlayWinPanelSound(3); }, "WinPanel", {"sfx/level_complete_3"}},
        {"win panel 4", [](SoundManager& s) { s.PlayWinPanelSound(4); }, "WinPanel", {"sfx/level_complete_4"}},
        {"win panel 5", [](SoundManager& s) { s.PlayWinPanelSound(5); }, "WinPanel", {"sfx/level_complete_5"}},
        {"win panel 6", [](SoundManager& s) { s.PlayWinPanelSound(6); }, "WinPanel", {"sfx/level_complete_6"}},
    };
    return all;
}

// 1 is on and 0 is off. Sound governs everything, while music governs only the track: with {1, 0}
// the effects are heard without music, and with {0, 1} nothing is heard.
struct Settings {
    int sound;
    int music;
};

// GoogleTest finds this by its name and argument type, and prints the values in a failure instead
// of raw bytes.
void PrintTo(const Settings& s, std::ostream* os) { *os << "sound " << s.sound << ", music " << s.music; }

class SoundSettings : public SoundManagerTest, public ::testing::WithParamInterface<Settings> {};

TEST_P(SoundSettings, DecideWhatTheMusicAndEachEffectDo) {
    const Settings set = GetParam();
    // Both settings must be in the store before the scene runs, because the opening music already
    // depends on them.
    h.store().setInt("sound", set.sound);
    h.store().setInt("music", set.music);
    start();
    const bool musicHeard = set.sound == 1 && set.music == 1;
    EXPECT_EQ(musicState(), musicHeard ? State::Playing : State::Stopped);
    if (musicHeard) {
        EXPECT_EQ(musicClip(), "music/track0");
        EXPECT_TRUE(h.audio().loop(id("Music")));
    }

    for (const Effect& e : effects()) {
        SCOPED_TRACE(e.name);
        // Several rows share a channel, so only the growth counts. With sound on, "item click"
        // finds the one shot left by "button click" and expects two.
        const size_t before = oneShotsOn(e.channel).size();
        e.run(sm());
        auto shots = oneShotsOn(e.channel);
        // Must stop the test on failure: shots.back() below is valid only when a shot was
        // recorded.
        ASSERT_EQ(shots.size(), before + (set.sound == 1 ? 1 : 0));
        if (set.sound == 1) {
            EXPECT_NE(std::find(e.clips.begin(), e.clips.end(), shots.back()), e.clips.end()) << shots.back();
        }
    }

    sm().PlayCoinAddingSound();
    // The coin sound is a loop, so the channel's state is checked here and not its one-shots.
    EXPECT_EQ(h.audio().state(id("Coins")), set.sound == 1 ? State::Playing : State::Stopped);

    // Calling BGSound again keeps to the same rule and restarts a playing track.
    const int playsBefore = musicPlays();
    sm().BGSound();
    EXPECT_EQ(musicState(), musicHeard ? State::Playing : State::Stopped);
    EXPECT_EQ(musicPlays(), playsBefore + (musicHeard ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(SoundByMusic, SoundSettings,
                         ::testing::Values(Settings{1, 1}, Settings{1, 0}, Settings{0, 1}, Settings{0, 0}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ, so {1, 0} becomes soundOnMusicOff.
                             return std::string("sound") + (info.param.sound ? "On" : "Off") + "Music" +
                                    (info.param.music ? "On" : "Off");
                         });

// Brackets the start: nothing by 0.4 seconds, exactly one play by 0.6.
TEST_F(SoundManagerTest, MusicStartsHalfASecondAfterTheSceneStartsAndPublishesTheManager) {
    h.load("Sound");
    h.advance(0.1);
    EXPECT_EQ(SoundManager::instance.get(), &sm()) << "published when it first runs";
    h.advance(0.3);
    EXPECT_EQ(musicPlays(), 0) << "too early";
    h.advance(0.2);
    ASSERT_EQ(musicPlays(), 1);
    for (const AudioCall& c : callsOn("Music"))
        if (c.op == "play") {
            // The start falls on a frame and not exactly on the half second, hence a tolerance of
            // two steps.
            EXPECT_NEAR(c.time, 0.5, 2 * testing_support::Harness::kStep);
            EXPECT_TRUE(c.loop);
        }
}

struct TrackCase {
    bool isMM;
    int currentMusic;
    const char* heard;
};

void PrintTo(const TrackCase& c, std::ostream* os) {
    *os << (c.isMM ? "main menu" : "puzzle scene") << ", currentMusic " << c.currentMusic;
}

class TrackChoice : public SoundManagerTest, public ::testing::WithParamInterface<TrackCase> {};

// With currentMusic 2 the main menu still plays music/track0, while the puzzle scene plays
// music/track2. The second BGSound() call shows that the choice holds after the opening start too.
TEST_P(TrackChoice, MainMenuAlwaysPlaysTheFirstTrackThePuzzleSceneTheSelectedOne) {
    const TrackCase c = GetParam();
    sound.mainMenu = c.isMM;
    h.store().setInt("currentMusic", c.currentMusic);
    start();
    EXPECT_EQ(musicClip(), c.heard);
    EXPECT_EQ(musicState(), State::Playing);
    sm().BGSound(); // as a settings change calls it
    EXPECT_EQ(musicClip(), c.heard);
}

INSTANTIATE_TEST_SUITE_P(Variants, TrackChoice,
                         ::testing::Values(TrackCase{true, 2, "music/track0"}, TrackCase{true, 0, "music/track0"},
                                           TrackCase{false, 2, "music/track2"}, TrackCase{false, 1, "music/track1"}));

// Each call is set against its misleading input. BGSoundMM() plays track 0 although the scene is
// not the main menu and track 2 is selected; BGChange() plays track 2 although isMM is true and it
// is given track 1.
TEST_F(SoundManagerTest, FixedTrackVariantsIgnoreIsMMAndTheClipArgument) {
    h.store().setInt("currentMusic", 2);
    start();
    sm().BGSoundMM();
    EXPECT_EQ(musicClip(), "music/track0");
    sm().isMM = true;
    sm().BGChange("music/track1");
    EXPECT_EQ(musicClip(), "music/track2") << "BGChange plays the selected track";
    EXPECT_TRUE(sm().isMM) << "the variants leave the field as it was";
}

// Only GameConstants is called, and no time is advanced, so the manager has to react within the
// update call itself.
TEST_F(SoundManagerTest, SettingChangesStopAndRestartTheMusic) {
    start();
    GameConstants::UpdateSound(0);
    EXPECT_EQ(musicState(), State::Stopped);
    GameConstants::UpdateSound(1);
    EXPECT_EQ(musicState(), State::Playing);
    GameConstants::UpdateMusic(0);
    EXPECT_EQ(musicState(), State::Stopped);
    GameConstants::UpdateMusic(1);
    EXPECT_EQ(musicState(), State::Playing);
    EXPECT_EQ(musicClip(), "music/track0");
}

TEST_F(SoundManagerTest, ResumeContinuesAPausedTrackWithoutRestartingIt) {
    start();
    sm().pauseBGMusic();
    EXPECT_EQ(musicState(), State::Paused);
    const int plays = musicPlays();
    sm().resumeBGMusic();
    EXPECT_EQ(musicState(), State::Playing);
    EXPECT_EQ(musicPlays(), plays) << "a paused track continues from where it was";
}

TEST_F(SoundManagerTest, ResumeLooksAtSoundOnlyAndBGSoundStopsItAgain) {
    start();
    // Stops the track while leaving sound on, the one combination in which resumeBGMusic() and
    // BGSound() disagree.
    GameConstants::UpdateMusic(0);
    ASSERT_EQ(musicState(), State::Stopped);
    sm().resumeBGMusic();
    EXPECT_EQ(musicState(), State::Playing) << "music off but sound on: the held clip plays";
    EXPECT_EQ(musicClip(), "music/track0");
    sm().BGSound();
    EXPECT_EQ(musicState(), State::Stopped);

    sm().pauseBGMusic();
    GameConstants::soundOn = 0;
    sm().resumeBGMusic();
    EXPECT_EQ(musicState(), State::Stopped) << "sound off: resume does nothing";
}

TEST_F(SoundManagerTest, StopMusicAndStopCoinSoundWorkWithSoundOff) {
    start();
    sm().PlayCoinAddingSound();
    // The field is set directly because UpdateSound(0) would stop the music by itself, and the
    // stopBGMusic() check below would then prove nothing.
    GameConstants::soundOn = 0;
    sm().StopCoinAddingSound();
    EXPECT_EQ(h.audio().state(id("Coins")), State::Stopped);
    EXPECT_FALSE(h.audio().loop(id("Coins")));
    sm().stopBGMusic();
    EXPECT_EQ(musicState(), State::Stopped);
}

// A channel of its own lets the coin sound loop at volume 0.1 without changing the music or the
// voice-overs.
TEST_F(SoundManagerTest, CoinLoopPlaysQuietlyOnItsOwnChannel) {
    start();
    sm().PlayCoinAddingSound();
    const int coin = id("Coins");
    EXPECT_EQ(h.audio().clip(coin), "sfx/coin_loop");
    EXPECT_FLOAT_EQ(h.audio().volume(coin), 0.1f);
    EXPECT_TRUE(h.audio().loop(coin));
    EXPECT_EQ(h.audio().state(coin), State::Playing);
}

TEST_F(SoundManagerTest, WinPanelNumbersOutsideOneToSixPlayNothing) {
    start();
    // Drops the calls made during the start, so the empty record speaks only for the four numbers
    // below. 0 and 7 are the nearest values on either side of the valid range.
    h.audio().clear();
    for (int i : {0, 7, -1, 100}) sm().PlayWinPanelSound(i);
    EXPECT_TRUE(h.audio().calls().empty());
}

TEST_F(SoundManagerTest, VoiceOverVolumeThreeReachesTheChannelUnchanged) {
    start();
    EXPECT_EQ(h.audio().volume(id("VoiceOver")), 3.0f) << "the music start sets it";
    // Lowered so that the next check passes only if the voice-over call sets the volume again. A
    // value of 3 is above full volume and must not be clamped to 1.
    channel("VoiceOver").setVolume(1);
    sm().playNegativeVoiceOver();
    EXPECT_EQ(h.audio().volume(id("VoiceOver")), 3.0f);
    auto calls = callsOn("VoiceOver");
    // Guards the size() - 2 index below, which would wrap around with fewer than two calls.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].op, "volume") << "volume is set before the voice-over plays";
    EXPECT_EQ(calls.back().op, "oneShot");
    EXPECT_EQ(calls.back().volume, 3.0f);
}

TEST_F(SoundManagerTest, RandomVoiceOversReachEveryEntry) {
    start();
    // Sixty picks make a missed entry very unlikely: with five entries and an even draw, a given
    // one is missed with chance 0.8 to the 60th, about 1.5 in a million. Comparing sets also rules
    // out clips from outside the list.
    for (int i = 0; i < 60; ++i) sm().playPositiveVoiceOver();
    auto shots = oneShotsOn("VoiceOver");
    const std::vector<std::string>& every = scenes::soundClips().positive;
    EXPECT_EQ(std::set<std::string>(shots.begin(), shots.end()), std::set<std::string>(every.begin(), every.end()));
}

TEST_F(SoundManagerTest, AMissingOrOutOfRangeTrackLeavesTheMusicAsItIs) {
    // The list's size is the first invalid index, one past the last track.
    h.store().setInt("currentMusic", static_cast<int>(scenes::soundClips().music.size()));
    std::vector<std::string> logged;
    engine::Log::setSink([&](const std::string& l) {
        if (l.find("SoundManager") != std::string::npos) logged.push_back(l);
    });
    start();
    EXPECT_EQ(musicPlays(), 0);
    // The main menu ignores the selected track, so the list is emptied to leave it without even a
    // first one. Each of the two loads is expected to log one message.
    sound.clips.music.clear();
    sound.mainMenu = true;
    h.load("Sound");
    h.advance(0.6);
    EXPECT_EQ(musicPlays(), 0);
    // The sink holds a reference to logged, so it is removed before that vector goes out of scope.
    engine::Log::setSink({});
    EXPECT_EQ(logged.size(), 2u);
}

TEST_F(SoundManagerTest, EmptyVoiceOverListsAndAbsentChannelsAreSkipped) {
    start();
    sm().positiveVoiceOvers.clear();
    sm().negativeVoiceOvers.clear();
    h.audio().clear();
    sm().playPositiveVoiceOver();
    sm().playNegativeVoiceOver();
    EXPECT_TRUE(h.audio().calls().empty());

    // Takes effect with the load below, which replaces the first scene and its channels; that is
    // why the final count can be zero.
    sound.channels = false;
    h.load("Sound");
    h.advance(0.6); // the opening music finds no channel
    SoundManager& bare = sm();
    // Every call has to return normally with no channel to play on. The return values are not
    // looked at, only that nothing breaks and no channel appears.
    for (const Effect& e : effects()) e.run(bare);
    bare.PlayCoinAddingSound();
    bare.StopCoinAddingSound();
    bare.BGSound();
    bare.pauseBGMusic();
    bare.resumeBGMusic();
    bare.stopBGMusic();
    EXPECT_EQ(h.audio().channelCount(), 0);
}

// ---- changeBGMusic ----

class ChangeBGMusicTest : public ::testing::Test {
protected:
    testing_support::Harness h;
    std::vector<std::string> clips = kTracks;
    bool withChannel = true;

    void SetUp() override {
        GameConstants::resetForNewRun();
        // clips and withChannel are read when the scene is built, so a test changes them before
        // h.load().
        h.engine().addScene("Player", [this](engine::Scene& s) {
            GameObject* player = s.createObject("Player");
            if (withChannel) player->addComponent<AudioChannel>();
            player->addComponent<changeBGMusic>()->audioclip = clips;
        });
    }
    void TearDown() override { GameConstants::resetForNewRun(); }
    std::vector<std::string> played() { return h.clipsPlayed("play"); }
};

// Both settings are off, which would silence the sound manager, yet this player starts its track.
// The two waits place the start between 0.1 and 0.3 seconds.
TEST_F(ChangeBGMusicTest, PlaysTheSelectedTrackAfterAFifthOfASecondWhateverTheSettings) {
    h.store().setInt("currentMusic", 1);
    h.store().setInt("music", 0);
    h.store().setInt("sound", 0);
    h.load("Player");
    h.advance(0.1);
    EXPECT_TRUE(played().empty());
    h.advance(0.2);
    EXPECT_EQ(played(), std::vector<std::string>{"music/track1"});
    EXPECT_EQ(h.audio().state(h.find("Player")->getComponent<AudioChannel>()->channelId()), State::Playing);
}

struct PlayerCase {
    const char* name;
    std::vector<std::string> clips;
    int currentMusic;
    bool withChannel;
};

void PrintTo(const PlayerCase& c, std::ostream* os) { *os << c.name; }

class ChangeBGMusicSkips : public ChangeBGMusicTest, public ::testing::WithParamInterface<PlayerCase> {};

TEST_P(ChangeBGMusicSkips, WhenThereIsNothingToPlay) {
    clips = GetParam().clips;
    withChannel = GetParam().withChannel;
    h.store().setInt("currentMusic", GetParam().currentMusic);
    h.load("Player");
    // Well past the 0.2 second delay, so an empty record means the track was skipped and not
    // merely late.
    h.advance(0.5);
    EXPECT_TRUE(played().empty());
}

// Each row breaks one condition. With three tracks the valid indexes are 0 to 2, so 3 is just past
// the end; "noChannel" has a valid index and lacks only the channel.
INSTANTIATE_TEST_SUITE_P(Cases, ChangeBGMusicSkips,
                         ::testing::Values(PlayerCase{"emptyList", {}, 0, true},
                                           PlayerCase{"indexPastTheEnd", kTracks, 3, true},
                                           PlayerCase{"negativeIndex", kTracks, -1, true},
                                           PlayerCase{"noChannel", kTracks, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the real puzzle scene ----

class PuzzleSceneSound : public testing_support::PuzzleFixture {
protected:
    AudioChannel* music() { return h.find("Canvas/SoundManager/Music")->getComponent<AudioChannel>(); }
    // Solves the board, then waits long enough for the win panel to open and its coin count-up to
    // end.
    void winLevel() {
        solve();
        h.advance(12);
    }
};

TEST_F(PuzzleSceneSound, TheSelectedTrackStartsHalfASecondInAndPausesWhenTheLevelEnds) {
    h.store().setInt("currentMusic", 3);
    h.store().setInt("levelNo", 1);
    // Loaded directly and not through startLevel(), so that the silence at 0.4 seconds can be
    // checked before the start.
    h.load("Pictolink");
    h.advance(0.4);
    EXPECT_EQ(h.countPlayed("music/"), 0);
    h.advance(0.2);
    EXPECT_EQ(h.clipsPlayed("play"), std::vector<std::string>{"music/track3"});
    EXPECT_EQ(h.audio().state(music()->channelId()), State::Playing);
    h.advance(1);
    winLevel();
    EXPECT_TRUE(h.find("Canvas/WinPanel")->activeSelf());
    // Paused and not stopped, so the track keeps its place.
    EXPECT_EQ(h.audio().state(music()->channelId()), State::Paused);
    EXPECT_GE(h.countPlayed("voice/win"), 1);
    EXPECT_EQ(h.audio().state(h.find("Canvas/SoundManager/Coins")->getComponent<AudioChannel>()->channelId()),
              State::Stopped)
        << "the coin loop ends with the count-up";
}

TEST_F(PuzzleSceneSound, WithSoundOffAWholeWonLevelIsSilent) {
    h.store().setInt("sound", 0);
    h.store().setInt("levelNo", 1);
    startLevel();
    winLevel();
    // Shows that the level really was won; otherwise the silence could come from a level that
    // never ended.
    EXPECT_TRUE(h.find("Canvas/WinPanel")->activeSelf());
    EXPECT_EQ(h.clipsPlayed(), std::vector<std::string>{});
}

TEST_F(PuzzleSceneSound, TheBackgroundShowsTheSelectedWallpaper) {
    // Must be set before the scene is built. Index 1 picks the second entry, so showing the first
    // one regardless would fail.
    content.puzzle.wallpapers = {"wall/first", "wall/second"};
    h.store().setInt("currentwallpaper", 1);
    startLevel();
    EXPECT_EQ(h.find("Canvas/Background")->getComponent<engine::Image>()->picture, "wall/second");
}

} // namespace
