#include "scenes/BuildList.h"

#include <memory>

#include "ads/AdsManager.h"
#include "engine/Services.h"
#include "scenes/AdsObjects.h"
#include "scenes/ConsentScene.h"
#include "scenes/GameContent.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PuzzleScene.h"
#include "scenes/ReminderScheduler.h"
#include "state/SaveKeys.h"
#include "ui/UiKit.h"

namespace scenes {

// What the scenes play and draw from the install: their sounds and the UI pictures content/ui.json names.
content::InstallNeeds installNeeds() { return {{}, soundClips().all(), ui::pictureRoles()}; }

void registerScenes(engine::Engine& engine, std::shared_ptr<const content::GameData> data, const GameOptions& options) {
    // Consent first, the main menu at index 1, then the puzzle scene. The
    // reminder scheduler starts with the first scene and stays for the run.
    // Each scene that can come first brings the ad manager; the first one made stays for the run.
    engine.addScene(kConsentSceneName, [data](engine::Scene& s) {
        buildConsentScene(s, data->menu);
        addReminderScheduler(s, data->notifications);
        // On the first start the dialog is up: no ad is asked for until it is answered.
        if (AdsManager* ads = buildAdsManager(s, data->ads.manager))
            ads->waitForConsent = engine::Services::store->getInt(SaveKeys::IsFirstTime, 0) == 0;
    });
    engine.addScene(kMainMenuSceneName, [data](engine::Scene& s) {
        buildMainMenuScene(s, data->menu);
        buildAdsManager(s, data->ads.manager);
    });
    // The puzzle's content is made when the scene is first built, from the data as it is by then.
    engine.addScene("Pictolink", [data, options, puzzle = std::shared_ptr<PuzzleContent>()](engine::Scene& s) mutable {
        if (!puzzle) {
            if (options.playContent && !options.playContent()) return; // left empty: the run says why
            puzzle = std::make_shared<PuzzleContent>(gameContent(*data).puzzle);
            puzzle->testingLevel = options.testingLevel;
        }
        buildPuzzleScene(s, *puzzle);
    });
}

} // namespace scenes
