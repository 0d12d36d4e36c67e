#pragma once
// The puzzle scene "Pictolink": one level per load.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "level/Gifts.h"
#include "loaders/AdsContent.h"
#include "loaders/BoardContent.h"
#include "loaders/SideGameContent.h"

class Manager;

namespace scenes {

struct PuzzleContent {
    content::AdsManagerSettings adsManager; // the ad manager made here when none runs yet
    content::BoardContent boards;
    std::map<std::string, std::string> ui;            // role -> picture
    std::vector<std::string> wallpapers;              // pictures by wallpaper index
    std::vector<GiftItem> wallpaperItems, trackItems; // the shop's entries, for the milestone gifts
    std::vector<Gifts> musicGifts, wallpaperGifts;    // gift milestones
    std::vector<float> giftBarPoints{0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    int testingLevel = 0; // > 0: play this level (testing)
    content::SideGameContent sideGameContent;
    bool hasSideGames = false;
    // Replaces the side-game roots built from sideGameContent (tests pick one game with it).
    std::function<void(engine::Scene&, engine::GameObject* boardArea, Manager& manager)> sideGames;
};

void buildPuzzleScene(engine::Scene& s, const PuzzleContent& c);

// Every clip a scene's sound manager plays (checked at start-up).
struct SoundClips {
    std::vector<std::string> music, positive, negative, panel; // panel: the six win-panel sounds in order
    std::string item = "sfx/item_click", button = "sfx/button_click", coin = "sfx/coin_loop", win = "voice/win",
                lose = "voice/lose";
    std::vector<std::string> all() const;
};
const SoundClips& soundClips();

// What a scene's sound manager is built with.
struct SoundManagerOptions {
    bool mainMenu = false;
    SoundClips clips = soundClips();
    bool channels = true; // without them every sound is skipped
};

// The sound manager every scene carries (channels as children of its object).
engine::GameObject* buildSoundManager(engine::Scene& s, engine::GameObject* parent,
                                      const SoundManagerOptions& options = {});

} // namespace scenes
