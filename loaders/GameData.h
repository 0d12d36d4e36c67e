#pragma once
// Every file in content/, read and checked once at start-up into one GameData
// that the scenes and the ad network share for the whole run. Nothing reads a
// content file after this, except the play content when a start leaves it for later.
#include <memory>
#include <string>
#include <vector>

#include "loaders/AdsContent.h"
#include "loaders/BoardContent.h"
#include "loaders/GiftContent.h"
#include "loaders/MenuContent.h"
#include "loaders/NotificationContent.h"
#include "loaders/SideGameContent.h"

namespace content {

// What the install must hold besides content/: the scenes say what they draw
// and play, the loaders check it is there before the first frame.
struct InstallNeeds {
    std::vector<std::string> pictures; // under assets/pictures, as .svg or .png
    std::vector<std::string> clips;    // under assets/audio, as .ogg
    std::vector<std::string> uiRoles;  // roles content/ui.json must name a picture for
};

// What loadGameData reads: everything, or all but the boards and the side games,
// which only the puzzle scene plays (loadPlayContent adds them later, so a page's
// first frame does not wait for the two biggest files).
enum class ContentLoad { Everything, AllButPlay };

struct GameData {
    AdsContent ads;                    // ads.json
    MenuContent menu;                  // settings.json, store.json, ui.json, wallpapers.json
    BoardContent boards;               // boards.json
    GiftContent gifts;                 // gifts.json
    SideGameContent sideGames;         // sidegames.json and the colour regions
    NotificationContent notifications; // notifications.json
    bool hasPlayContent = false;       // boards and sideGames are loaded
};

// Reads every content file under root and checks the install against needs.
// On the first problem returns nothing, with error set to one line naming the
// file and what is wrong.
std::shared_ptr<GameData> loadGameData(const std::string& root, const InstallNeeds& needs, std::string& error,
                                       ContentLoad what = ContentLoad::Everything);

// Reads the boards and the side games into data loaded without them, with the
// same checks and messages as the full load. True at once when they are there.
bool loadPlayContent(const std::string& root, GameData& data, std::string& error);

} // namespace content
