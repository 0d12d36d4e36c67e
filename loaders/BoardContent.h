#pragma once

#include <map>
#include <string>
#include <vector>

namespace content {

// One row of partners: the same object name is given to the row's item in every column,
// which is how a connection is judged. pictures[i] is the picture in column i.
struct BoardRow {
    std::string name;
    std::vector<std::string> pictures;
    bool operator==(const BoardRow&) const = default;
};

struct ConnectBoard {
    std::string title;
    std::vector<BoardRow> rows; // always 4
    bool operator==(const ConnectBoard&) const = default;
};

// Boards of each kind in the order players meet them.
struct BoardContent {
    std::vector<ConnectBoard> twoColumn, threeColumn;
    bool operator==(const BoardContent&) const = default;
};

// Loads and checks the connect boards. Every picture must exist as
// <picturesDir>/<picture>.svg, appear once on its board and not on the board before it
// of the same kind. On failure returns false, leaves out untouched and sets error
// to one line naming the file, the entry and the field, e.g.
// "content/boards.json: twoColumn[12].rows[3].pictures: expected 2 pictures, found 3".
bool loadBoardContent(const std::string& path, const std::string& picturesDir, BoardContent& out, std::string& error);

// Loads the pictures the screens use ({"pictures": {"coin": "1fa99", ...}}) as role -> picture,
// with the same checks and error style.
bool loadUiPictures(const std::string& path, const std::string& picturesDir, std::map<std::string, std::string>& out,
                    std::string& error);

// True for a picture name as the files are named: lowercase hex code points joined by '-'.
bool isPictureName(const std::string& name);
// True for one of the game's own pictures in assets/ui: "ui/" then lowercase letters, digits and '_'.
bool isOwnPictureName(const std::string& name);

} // namespace content
