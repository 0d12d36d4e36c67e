#include "loaders/GameData.h"

#include <filesystem>
#include <system_error>

#include "engine/AssetFiles.h"

namespace content {

namespace {

namespace fs = std::filesystem;

// A picture the scenes draw must be installed; finding out at start-up beats a blank spot on screen.
bool checkPicture(const fs::path& dir, const std::string& name, std::string& error) {
    std::error_code ec;
    for (const char* ext : {".svg", ".png"}) {
        const fs::path file = dir / (name + ext);
        // The list first, as late::present asks it: in the browser the file system is slow to ask.
        if (engine::late::pending(file.string())) return true; // checked when the build packed it
        if (fs::is_regular_file(file, ec)) return engine::checkPictureFile(file.string(), error);
    }
    error = (dir / (name + ".svg")).string() + ": picture file is missing (run tools/setup.sh to install pictures)";
    return false;
}

bool checkInstall(const std::string& root, const InstallNeeds& needs, std::string& error) {
    const fs::path assets = fs::path(root) / "assets";
    std::error_code ec;
    if (!fs::is_directory(assets, ec)) {
        error = assets.string() +
                ": assets folder not found (pass the folder that holds assets/ and content/ with --assets)";
        return false;
    }
    // Everything under assets/ stays there: a link that leads out of it is refused before any loader reads it
    // (a packed folder has none to walk for).
    if (!engine::assetsPacked())
        for (fs::recursive_directory_iterator it(assets, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_symlink(ec) && !engine::insideFolder(assets.string(), it->path().string(), error)) return false;
    for (const std::string& picture : needs.pictures)
        if (!checkPicture(assets / "pictures", picture, error)) return false;
    // A missing sound would only be silence, but it means a broken install: say so now.
    for (const std::string& clip : needs.clips) {
        const fs::path file = assets / "audio" / (clip + ".ogg");
        if (engine::late::pending(file.string())) continue; // checked when the build packed it
        if (!fs::is_regular_file(file, ec)) {
            error = file.string() + ": sound file is missing (run tools/audio/make_audio.sh)";
            return false;
        }
        if (!engine::checkSoundFile(file.string(), error)) return false;
    }
    return true;
}

bool loadBoards(const std::string& root, BoardContent& boards, std::string& error) {
    return loadBoardContent(root + "/content/boards.json", root + "/assets/pictures", boards, error);
}

} // namespace

std::shared_ptr<GameData> loadGameData(const std::string& root, const InstallNeeds& needs, std::string& error,
                                       ContentLoad what) {
    const bool play = what == ContentLoad::Everything;
    const std::string dir = root + "/content/";
    auto data = std::make_shared<GameData>();
    GameData& d = *data;
    // The install first: a wrong --assets folder is named as such, not as the first file missing from it.
    if (!checkInstall(root, needs, error)) return nullptr;
    if (!loadAdsContent(dir + "ads.json", d.ads, error)) return nullptr;
    if (!loadMenuContent(root, d.menu, error)) return nullptr;
    if (play && !loadBoards(root, d.boards, error)) return nullptr;
    if (!loadGiftContent(dir + "gifts.json", static_cast<int>(d.menu.tracks.size()),
                         static_cast<int>(d.menu.wallpapers.size()), d.gifts, error))
        return nullptr;
    if (play && !loadSideGameContent(root, d.sideGames, error)) return nullptr;
    // The screens take every UI picture from content/ui.json, with no stand-ins of their own.
    for (const std::string& role : needs.uiRoles)
        if (!d.menu.ui.count(role)) {
            error = dir + "ui.json: pictures." + role + ": missing (the screens draw it)";
            return nullptr;
        }
    if (!loadNotificationContent(dir + "notifications.json", d.notifications, error)) return nullptr;
    d.hasPlayContent = play;
    return data;
}

bool loadPlayContent(const std::string& root, GameData& data, std::string& error) {
    if (data.hasPlayContent) return true;
    // Into copies, so a file that fails leaves no half-read content behind.
    BoardContent boards;
    SideGameContent sideGames;
    if (!loadBoards(root, boards, error) || !loadSideGameContent(root, sideGames, error)) return false;
    data.boards = std::move(boards);
    data.sideGames = std::move(sideGames);
    data.hasPlayContent = true;
    return true;
}

} // namespace content
