#pragma once
// Builds connect boards (content sets of picture items) from the board content.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "loaders/BoardContent.h"

namespace scenes {

struct ConnectLayout {
    bool rows = false;     // columns laid out as horizontal rows (the connection side game)
    float columnGap = 520; // distance between neighbouring columns (or rows)
    float itemSize = 230;  // the card of one picture
    float spacing = 46;    // between items of a column
};

struct ConnectContext {
    engine::Canvas* canvas = nullptr;
    engine::GameObject* lineTemplate = nullptr;
};

// One content set: its columns (children), items (grandchildren), the column
// selections, the board's selection pair, the shuffles and the hint driver.
engine::GameObject* buildContentSet(engine::Scene& s, engine::GameObject* parent, const content::ConnectBoard& board,
                                    const std::string& name, const ConnectLayout& layout, const ConnectContext& ctx);

// A board kind's root (inactive) with a RandomGenerator over its content sets.
// onDemand builds only the set that is drawn, when it is drawn; boards must
// then outlive the scene (the run's content does).
engine::GameObject* buildBoardKind(engine::Scene& s, engine::GameObject* parent, const std::string& name,
                                   const std::vector<content::ConnectBoard>& boards, bool threeColumns,
                                   const ConnectLayout& layout, const ConnectContext& ctx, bool onDemand = true);

// The connection side game: the same connect behaviours on a board of two
// rows (top and bottom) instead of columns, over its own boards. Built active
// under root, so it starts when root is activated.
engine::GameObject* buildConnectionBoard(engine::Scene& s, engine::GameObject* root,
                                         const std::vector<content::ConnectBoard>& boards, const ConnectContext& ctx);

// The line every connection clones: a bar one unit long with its pivot at the left end.
engine::GameObject* buildLineTemplate(engine::Scene& s, engine::GameObject* parent);

inline const char* kLinePicture = "ui/line";
inline const char* kRedLinePicture = "ui/line_red";
inline const char* kGreenLinePicture = "ui/line_green"; // a won board's lines

} // namespace scenes
