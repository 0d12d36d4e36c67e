// The tests' sample scene played through the harness the way a player would.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "tests/support/Harness.h"
#include "tests/support/SampleScene.h"

using engine::DrawItem;
using engine::GameObject;
using engine::Text;
using engine::Vec2;
using testing_support::Harness;

namespace {

// Adds the sample scene to a new harness for each test, then plays it with taps, drags and
// advanced time and reads the outcome back from the scene's objects. Objects are found by
// slash-separated path and label texts are compared as whole strings, while one test looks at the
// last frame's draw items instead. The screen points of objects serve both as input positions and
// as the measure of how far something moved. The scene must be added to the engine before it can
// be loaded by name.
class SampleSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::addSampleScene(h.engine());
        h.load("Sample");
    }

    // A missing object or text gives a marker holding the path instead of a crash, so a failed
    // comparison names the path that broke.
    std::string textAt(const std::string& path) const {
        GameObject* g = h.find(path);
        if (!g) return "<no object at " + path + ">";
        Text* t = g->getComponent<Text>();
        return t ? t->text : "<no text at " + path + ">";
    }

    static Vec2 centre(const GameObject* g) { return Harness::screenPoint(g); }

    Harness h;
};

TEST_F(SampleSceneTest, IsRegisteredAndDrawsTitleBeeAndButton) {
    EXPECT_GE(h.engine().sceneIndex("Sample"), 0);
    EXPECT_EQ(h.engine().activeSceneName(), "Sample");
    ASSERT_TRUE(h.renderer().hasFrame());

    // Each flag is or-ed over the whole item list, so neither the draw order nor further items in
    // the scene matter.
    bool title = false, bee = false, button = false;
    for (const DrawItem& item : h.renderer().last().items) {
        if (item.kind == DrawItem::Kind::Text) {
            title |= item.text.text == "Pictolink";
            button |= item.text.text == "Tap me";
        } else {
            bee |= item.image.picture == "1f41d";
        }
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(bee);
    EXPECT_TRUE(button);
}

TEST_F(SampleSceneTest, EachTapOnTheButtonCountsOnce) {
    EXPECT_EQ(textAt("Canvas/Counters/Taps"), "Taps: 0");
    // Waits by the button's own constant, so the test follows when that time is changed.
    h.advance(engine::Button::kSettleSeconds);
    // Tapping the button's label must reach the button underneath it.
    h.tap(h.find("Canvas/Button/Label"));
    EXPECT_EQ(textAt("Canvas/Counters/Taps"), "Taps: 1");
    h.tap(h.find("Canvas/Button"));
    EXPECT_EQ(textAt("Canvas/Counters/Taps"), "Taps: 2");
}

TEST_F(SampleSceneTest, DragsThatAreNotTapsLeaveTheCountAlone) {
    GameObject* button = h.find("Canvas/Button");
    ASSERT_NE(button, nullptr);
    // Off the button entirely, and a press that slides away from it.
    h.tap(centre(button) + Vec2{0, 400});
    h.drag(centre(button), centre(button) + Vec2{0, -300});
    EXPECT_EQ(textAt("Canvas/Counters/Taps"), "Taps: 0");
}

TEST_F(SampleSceneTest, TheBeeFollowsTheFingerFromWhereItWasGrabbed) {
    GameObject* bee = h.find("Canvas/Bee");
    ASSERT_NE(bee, nullptr);
    const Vec2 before = centre(bee);
    // Grabbed off-centre: the bee moves by the finger's travel and does not jump to the finger.
    const Vec2 grab = before + Vec2{60, -40};
    const Vec2 travel{220, -310};
    h.drag(grab, grab + travel, 10);
    const Vec2 after = centre(bee);
    // Compares travel, not the end point: a bee that jumped to the finger would have moved by (60
    // + 220, -40 - 310) = (280, -350) and failed.
    EXPECT_NEAR(after.x - before.x, travel.x, 1.0f);
    EXPECT_NEAR(after.y - before.y, travel.y, 1.0f);

    // It stays where it was dropped, and can be picked up again there.
    h.advance(0.5);
    EXPECT_NEAR(centre(bee).x, after.x, 0.01f);
    h.drag(after, before, 10);
    EXPECT_NEAR(centre(bee).x, before.x, 1.0f);
    EXPECT_NEAR(centre(bee).y, before.y, 1.0f);
}

TEST_F(SampleSceneTest, DraggingTheBackgroundDoesNotMoveTheBee) {
    GameObject* bee = h.find("Canvas/Bee");
    ASSERT_NE(bee, nullptr);
    const Vec2 before = centre(bee);
    h.drag(before + Vec2{400, 0}, before + Vec2{0, -300});
    EXPECT_NEAR(centre(bee).x, before.x, 0.01f);
    EXPECT_NEAR(centre(bee).y, before.y, 0.01f);
}

TEST_F(SampleSceneTest, SecondsLabelCountsGameTime) {
    EXPECT_EQ(textAt("Canvas/Counters/Seconds"), "Seconds: 0");
    // At 0.9 s the label still shows 0, so seconds are cut and not rounded; 0.9 + 2.1 gives 3 only
    // if the fraction is carried on.
    h.advance(0.9);
    EXPECT_EQ(textAt("Canvas/Counters/Seconds"), "Seconds: 0");
    h.advance(2.1);
    EXPECT_EQ(textAt("Canvas/Counters/Seconds"), "Seconds: 3");
}

} // namespace
