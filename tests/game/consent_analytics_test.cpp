// Consent means consent: a player who declines leaves no analytics events;
// one who accepts has their levels recorded as before.
#include <gtest/gtest.h>

#include "PuzzleFixture.h"
#include "loaders/MenuContent.h"
#include "scenes/ConsentScene.h"

namespace {

class ConsentAnalyticsTest : public testing_support::PuzzleFixture {
protected:
    content::MenuContent menu;
    void SetUp() override {
        PuzzleFixture::SetUp();
        std::string error;
        ASSERT_TRUE(content::loadMenuContent(PICTOLINK_SOURCE_DIR, menu, error)) << error;
        h.engine().addScene("Consent", [this](engine::Scene& s) { scenes::buildConsentScene(s, menu); });
    }
    void answer(const char* button) {
        GameConstants::resetForNewRun();
        h.load("Consent");
        h.advance(0.5);
        h.tap(h.find(std::string("Canvas/Consent/Dialog/Card/") + button));
        h.step();
    }
    void playALevel() {
        startLevel(2);
        manager().WINORFAIL(); // judged at once: won, as a side game with no records is
        h.advance(2);
    }
};

TEST_F(ConsentAnalyticsTest, DeclinedPlayerLeavesNoEvents) {
    answer("Decline");
    playALevel();
    EXPECT_TRUE(h.analytics().events().empty());
}

TEST_F(ConsentAnalyticsTest, AcceptedPlayerIsRecordedFromThenOn) {
    answer("Accept");
    playALevel();
    EXPECT_TRUE(hasEvent(" Level 2 Start"));
    EXPECT_TRUE(hasEvent(" Level 2 Complete"));
}

} // namespace
