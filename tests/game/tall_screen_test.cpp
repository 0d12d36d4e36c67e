// On a tall phone the puzzle's wallpaper and the menus' backdrops reach every
// edge of the screen, while the board keeps the layout it has at 9:16.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "scenes/GameContent.h"
#include "scenes/PuzzleScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/ShippedData.h"

using engine::GameObject;
using engine::Rect;
using testing_support::Harness;

namespace {

// Builds the puzzle scene at a given screen size, lets it settle, and measures the wallpaper and
// the first card of the board. The test does this at 1080 by 1920 and at 1170 by 2532, then
// compares the cards in canvas units, where the two screens' different scales cancel out.
struct Played {
    Rect background;
    Rect firstCard; // in canvas units from the screen's centre
};

Played playOn(int w, int h) {
    GameConstants::resetForNewRun();
    scenes::GameContent content = scenes::gameContent(*testing_support::shippedData());
    Harness harness(1, w, h);
    harness.engine().addScene("Pictolink", [&](engine::Scene& s) { scenes::buildPuzzleScene(s, content.puzzle); });
    harness.engine().addScene("MainMenu", [](engine::Scene& s) { s.createObject("MenuStandIn"); });
    // The scene builder holds content by reference, so a value set after registering still counts,
    // as long as it comes before the load.
    content.puzzle.testingLevel = 1;
    harness.load("Pictolink");
    harness.advance(1.5);
    Played out;
    GameObject* bg = harness.find("Canvas/Background");
    // ASSERT macros need a function returning void, so pointers are checked with EXPECT and then
    // tested by hand.
    EXPECT_NE(bg, nullptr);
    if (bg) out.background = bg->worldBounds();
    GameObject* card = nullptr;
    for (const char* kind : {"Canvas/Board/TwoColumns", "Canvas/Board/ThreeColumns"}) {
        GameObject* root = harness.find(kind);
        // Only the column layout in use is measured; the other is absent or inactive.
        if (!root || !root->activeInHierarchy()) continue;
        for (auto& set : root->children()) {
            if (!set->activeSelf() || set->children().empty()) continue;
            GameObject* column = set->children().front().get();
            if (!column->children().empty()) card = column->children().front()->findChild("Card");
            break;
        }
    }
    EXPECT_NE(card, nullptr) << "no board showing";
    if (card) {
        const float s = harness.engine().canvasScale();
        Rect r = card->worldBounds();
        // Moves the origin to the screen's centre and divides by the canvas scale. On a screen
        // 1170 wide, a left edge at pixel 585 becomes 0 at any scale.
        out.firstCard = {(r.x - w / 2.0f) / s, (r.y - h / 2.0f) / s, r.w / s, r.h / s};
    }
    GameConstants::resetForNewRun();
    return out;
}

TEST(TallScreen, WallpaperFillsThePhoneAndTheBoardKeepsItsLayout) {
    const Played reference = playOn(1080, 1920);
    const Played tall = playOn(1170, 2532);
    // The wallpaper may reach beyond the screen but not fall short of an edge; 0.01 allows for
    // rounding.
    EXPECT_LE(tall.background.x, 0.01f);
    EXPECT_LE(tall.background.y, 0.01f);
    EXPECT_GE(tall.background.x + tall.background.w, 1170 - 0.01f);
    EXPECT_GE(tall.background.y + tall.background.h, 2532 - 0.01f) << "no bars above and below the board";
    EXPECT_NEAR(tall.firstCard.x, reference.firstCard.x, 0.01f);
    EXPECT_NEAR(tall.firstCard.y, reference.firstCard.y, 0.01f);
    EXPECT_NEAR(tall.firstCard.w, reference.firstCard.w, 0.01f);
    EXPECT_NEAR(tall.firstCard.h, reference.firstCard.h, 0.01f);
}

} // namespace
