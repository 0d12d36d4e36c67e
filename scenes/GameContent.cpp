#include "scenes/GameContent.h"

namespace scenes {

bool loadGameContent(const std::string& root, GameContent& out, std::string& error) {
    const std::string pictures = root + "/assets/pictures";
    GameContent c;
    if (!content::loadBoardContent(root + "/content/boards.json", pictures, c.puzzle.boards, error)) return false;
    if (!content::loadUiPictures(root + "/content/ui.json", pictures, c.puzzle.ui, error)) return false;
    out = std::move(c);
    return true;
}

} // namespace scenes
