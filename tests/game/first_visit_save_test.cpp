// A first visit played through the real scenes on a save made late: the
// consent screen runs no SQL while it waits, and the save comes with the
// player's first answer or the first pause, holding what they did.
#include <gtest/gtest.h>

#include "scenes/BuildList.h"
#include "scenes/ConsentScene.h"
#include "scenes/MainMenuScene.h"
#include "state/GameConstants.h"
#include "state/SaveKeys.h"
#include "tests/support/FirstVisitSave.h"
#include "tests/support/Harness.h"
#include "tests/support/ShippedData.h"

namespace {

class FirstVisit : public ::testing::Test {
protected:
    testing_support::Harness h;
    testing_support::FirstVisitSave first;

    void SetUp() override {
        GameConstants::resetForNewRun();
        scenes::registerScenes(h.engine(), testing_support::shippedData());
        first.install();
        ASSERT_TRUE(h.engine().loadScene(0));
        h.step();
        h.advance(1);
        ASSERT_EQ(h.engine().activeSceneName(), scenes::kConsentSceneName);
    }
    void TearDown() override { GameConstants::resetForNewRun(); }
};

TEST_F(FirstVisit, TheConsentScreenWaitsWithoutASaveAndAcceptMakesIt) {
    EXPECT_EQ(first.made, 0) << "nothing the consent screen shows needs the save";
    EXPECT_FALSE(first.fileMade());
    h.tap(h.find("Canvas/Consent/Dialog/Card/Accept"));
    EXPECT_EQ(first.made, 1);
    EXPECT_EQ(first.save->getInt(SaveKeys::IsFirstTime, 0), 1);
    EXPECT_TRUE(first.outbox->initialized()) << "the consent scene's start reached the outbox";
    EXPECT_TRUE(first.outbox->consented());
    h.advance(10.5);
    EXPECT_EQ(h.engine().activeSceneName(), scenes::kMainMenuSceneName);
    EXPECT_EQ(first.made, 1);
}

TEST_F(FirstVisit, DecliningKeepsNothingAndThePauseStillSchedulesTheReminders) {
    h.tap(h.find("Canvas/Consent/Dialog/Card/Decline"));
    h.advance(0.5);
    EXPECT_EQ(first.made, 0) << "declining stores nothing";
    engine::InputEvent paused;
    paused.type = engine::InputEvent::Type::Paused;
    h.step({paused});
    EXPECT_EQ(first.made, 1);
    EXPECT_FALSE(first.notifications->schedule().empty());
    EXPECT_FALSE(first.outbox->consented());
    EXPECT_EQ(first.save->getInt(SaveKeys::IsFirstTime, 0), 0);
}

} // namespace
