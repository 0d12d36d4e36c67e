// What a player can tell apart on the puzzle screen: a chosen item from a
// linked one, a wrong line from a right one, which power-up is being bought,
// and how a three-column board's rows work.
#include <gtest/gtest.h>

#include "connect/ItemHandler.h"
#include "tests/game/PuzzleFixture.h"
#include "ui/UiKit.h"

using engine::GameObject;
using testing_support::PuzzleFixture;

namespace {

class BoardStatesTest : public PuzzleFixture {
protected:
    // False for a null item and for a part that does not exist, as well as for a part that is off.
    // It uses activeInHierarchy, so a part under a switched-off parent also counts as not shown.
    static bool on(GameObject* item, const char* part) {
        GameObject* g = item ? item->findChild(part) : nullptr;
        return g && g->activeInHierarchy();
    }
    std::string instruction() { return ui::textOf(h.find("Canvas/Instructions/Text"))->text; }
};

TEST_F(BoardStatesTest, AChosenItemWaitsWithARingALinkedOneWearsABadge) {
    startLevel(2);
    std::vector<GameObject*> left = items("Left");
    GameObject* a = left[0];
    // Partners carry the same object name in both columns, so the name of the left item finds its
    // right one.
    GameObject* partner = item("Right", a->name);
    h.tap(face(a));
    EXPECT_TRUE(on(a, "Waiting"));
    EXPECT_FALSE(on(a, "Linked"));
    h.tap(face(partner));
    h.step();
    for (GameObject* g : {a, partner}) {
        EXPECT_FALSE(on(g, "Waiting")) << g->name;
        EXPECT_TRUE(on(g, "Linked")) << g->name;
    }
    EXPECT_FALSE(on(left[1], "Waiting"));
    EXPECT_FALSE(on(left[1], "Linked"));
}

TEST_F(BoardStatesTest, ATapSelectionStopsShowingOnceALinkByDraggingHasUsedUpTheSelections) {
    startLevel(2);
    std::vector<GameObject*> left = items("Left");
    h.tap(face(left[0]));
    // Without this the EXPECT_FALSE on the same item below would also pass if the tap had never
    // lit it.
    ASSERT_TRUE(lit(left[0]));
    connect(left[1], item("Right", left[1]->name));
    h.step();
    EXPECT_FALSE(lit(left[0])) << "no longer what the next link would use";
    EXPECT_FALSE(on(left[0], "Waiting"));
    EXPECT_TRUE(lit(left[1]));
    // The rules themselves are unchanged: a tap now and its partner link as before.
    h.tap(face(left[0]));
    h.tap(face(item("Right", left[0]->name)));
    EXPECT_EQ(manager().lines.size(), 2u);
}

TEST_F(BoardStatesTest, AWrongLineIsCrossedAtItsMiddleTheRightOnesAreNot) {
    startLevel(2);
    std::vector<GameObject*> left = items("Left");
    // The first two rows are linked crosswise and the third correctly, which uses up the three
    // rows of this level. The board is judged failed with two wrong lines and one right one, hence
    // the two marks expected below.
    connect(left[0], item("Right", left[1]->name));
    connect(left[1], item("Right", left[0]->name));
    connect(left[2], item("Right", left[2]->name));
    h.advance(0.5);
    ASSERT_TRUE(manager().failed());
    int marks = 0;
    for (auto& c : activeSet()->children())
        if (c->name == "WrongMark" && c->activeInHierarchy()) {
            ++marks;
            // Between the two items its line joins.
            engine::Vec2 p = h.screenPoint(c.get());
            // Only x is compared, and one left and one right item serve as bounds for both marks.
            EXPECT_GT(p.x, h.screenPoint(left[0]).x);
            EXPECT_LT(p.x, h.screenPoint(item("Right", left[0]->name)).x);
        }
    EXPECT_EQ(marks, 2);
    h.advance(2);
    // The failed panel leaves the board in sight.
    engine::Rect card = h.find("Canvas/FailedPanel/Card")->worldBounds();
    // Compares the y + h edge of each left item with the y edge of the card and allows an overlap
    // of less than one unit.
    for (GameObject* l : left) EXPECT_LT(l->worldBounds().y + l->worldBounds().h, card.y + 1) << l->name;
}

TEST_F(BoardStatesTest, ThePowerUpPanelShowsOnlyThePowerUpBeingBought) {
    startLevel(2);
    // The argument is a change and not a new value: with 3 hints this adds -3 and leaves 0. Both
    // counters must be empty for the buttons to open the buying panel.
    GameConstants::UpdateHint(-GameConstants::hints);
    GameConstants::UpdateAutoFill(-GameConstants::autoFill);
    struct Case {
        const char* button;
        const char* shown;
        const char* hidden;
        const char* says;
    };
    // Both cases use the same panel in one scene, so the second also shows that the icon of the
    // first purchase is switched off again.
    for (const Case& c : {Case{"Canvas/BottomBar/Hint", "HintIcon", "AutoIcon", "hints"},
                          Case{"Canvas/BottomBar/AutoFill", "AutoIcon", "HintIcon", "auto-fills"}}) {
        h.click(c.button);
        h.advance(0.5);
        GameObject* card = h.find("Canvas/PowerUpPanel/Card");
        ASSERT_TRUE(card->activeInHierarchy()) << c.button;
        // The card is known to be active here, so activeSelf looks at the icon's own switch.
        EXPECT_TRUE(card->findChild(c.shown)->activeSelf()) << c.button;
        EXPECT_FALSE(card->findChild(c.hidden)->activeSelf()) << c.button;
        EXPECT_NE(ui::textOf(card->findChild("Message"))->text.find(c.says), std::string::npos);
        h.click("Canvas/PowerUpPanel/Card/Close");
        // Gives the panel time to close before the next button is clicked.
        h.advance(0.5);
    }
}

TEST_F(BoardStatesTest, TheFirstThreeColumnBoardsSayHowTheirRowsWork) {
    startLevel(1);
    EXPECT_EQ(instruction(), "Link the pictures that belong together");
    startLevel(4);
    // Confirms that level 4 is a three-column board; otherwise the text checks below would say
    // nothing about that kind.
    ASSERT_TRUE(manager().is3by3by3);
    EXPECT_EQ(instruction(), "Each row links three pictures");
    // The same level is started again with only this counter changed, so the different text must
    // come from the number of three-column boards won.
    GameConstants::Game3x3x3No = 1; // one won already
    startLevel(4);
    EXPECT_EQ(instruction(), "Link the pictures that belong together");
}

} // namespace
