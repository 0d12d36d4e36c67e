#include "scenes/BuildList.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "loaders/AdsContent.h"
#include "loaders/MenuContent.h"
#include "loaders/NotificationContent.h"
#include "scenes/AdsObjects.h"
#include "scenes/ConsentScene.h"
#include "scenes/GameContent.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PuzzleScene.h"
#include "scenes/ReminderScheduler.h"
#include "ui/UiKit.h"

namespace scenes {

bool registerScenes(engine::Engine& engine, const GameOptions& options, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(options.assetsRoot) / "assets", ec)) {
        error = (std::filesystem::path(options.assetsRoot) / "assets").string() +
                ": assets folder not found (pass the folder that holds assets/ and content/ with --assets)";
        return false;
    }
    // A missing sound would only be silence, but it means a broken install: say so now.
    for (const std::string& clip : soundClips().all()) {
        const std::filesystem::path file =
            std::filesystem::path(options.assetsRoot) / "assets" / "audio" / (clip + ".ogg");
        if (!std::filesystem::is_regular_file(file, ec)) {
            error = file.string() + ": sound file is missing (run tools/audio/make_audio.sh)";
            return false;
        }
    }

    auto content = std::make_shared<GameContent>();
    if (!loadGameContent(options.assetsRoot, *content, error)) return false;
    content->puzzle.testingLevel = options.testingLevel;
    // The screens take every UI picture from content/ui.json, with no stand-ins of their own.
    if (!ui::checkPictureRoles(content->puzzle.ui, options.assetsRoot + "/content/ui.json", error)) return false;

    auto menu = std::make_shared<content::MenuContent>();
    if (!content::loadMenuContent(options.assetsRoot, *menu, error)) return false;

    auto reminders = std::make_shared<content::NotificationContent>();
    if (!content::loadNotificationContent(options.assetsRoot + "/content/notifications.json", *reminders, error))
        return false;

    auto ads = std::make_shared<content::AdsContent>();
    if (!content::loadAdsContent(options.assetsRoot + "/content/ads.json", *ads, error)) return false;

    // Consent first, the main menu at index 1, then the puzzle scene. The
    // reminder scheduler starts with the first scene and stays for the run.
    // Each scene that can come first brings the ad manager; the first one made stays for the run.
    engine.addScene(kConsentSceneName, [menu, reminders, ads](engine::Scene& s) {
        buildConsentScene(s, *menu);
        addReminderScheduler(s, *reminders);
        buildAdsManager(s, ads->manager);
    });
    engine.addScene(kMainMenuSceneName, [menu, ads](engine::Scene& s) {
        buildMainMenuScene(s, *menu);
        buildAdsManager(s, ads->manager);
    });
    engine.addScene("Pictolink", [content](engine::Scene& s) { buildPuzzleScene(s, content->puzzle); });
    return true;
}

} // namespace scenes
