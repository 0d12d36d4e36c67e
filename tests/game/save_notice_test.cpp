// The line that tells the player their progress cannot be saved, in the puzzle scene.
#include <gtest/gtest.h>

#include "PuzzleFixture.h"
#include "engine/UI.h"

namespace {

using testing_support::PuzzleFixture;

// Drives the puzzle scene with a save store that first reports a problem and then reports none,
// and checks the notice strip's text, place and visibility. The strip exists in both states and
// only its active flag is tested, so a hidden notice is still found by its path.
class SaveNoticeTest : public PuzzleFixture {};

TEST_F(SaveNoticeTest, ShowsWhileTheSaveCannotBeWrittenAndGoesWhenAWriteGetsThrough) {
    const std::string line = "Your progress can't be saved right now: the disk is full";
    h.store().setProblem(line);
    startLevel();
    engine::GameObject* strip = h.find("Canvas/SaveNotice/Strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->activeInHierarchy());
    EXPECT_EQ(h.find("Canvas/SaveNotice/Strip/Message")->getComponent<engine::Text>()->text, line);
    EXPECT_EQ(h.find("Canvas")->children().back()->name, "SaveNotice") << "drawn over every panel";
    // It covers neither the level markers nor the top bar.
    for (const char* path : {"Canvas/LevelBar/Levels", "Canvas/TopBar"}) {
        engine::GameObject* under = h.find(path);
        ASSERT_NE(under, nullptr) << path;
        // An empty container would let the loop below pass without comparing anything.
        ASSERT_FALSE(under->children().empty()) << path;
        for (const auto& child : under->children())
            EXPECT_FALSE(strip->worldBounds().overlaps(child->worldBounds())) << path << "/" << child->name;
    }

    // The strip found earlier is checked again a second later, so it must be hidden in place.
    h.store().setProblem("");
    h.advance(1);
    EXPECT_FALSE(strip->activeInHierarchy());
}

TEST_F(SaveNoticeTest, HiddenWhenSavingWorks) {
    startLevel();
    EXPECT_FALSE(h.find("Canvas/SaveNotice/Strip")->activeInHierarchy());
}

} // namespace
