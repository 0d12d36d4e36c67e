// A first start's save made late: reads before it answer the defaults and
// touch no file; the first write, an event, a reminder or an explicit open
// makes the real save, which then holds what was given before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/store/MemoryStore.h"
#include "tests/support/FirstVisitSave.h"

namespace {

using testing_support::FirstVisitSave;

TEST(LateSave, ReadsAnswerTheDefaultsAndMakeNothing) {
    FirstVisitSave first;
    EXPECT_EQ(first.store.getInt("LevelNo", 1), 1);
    EXPECT_EQ(first.store.getInt("Score", 7), 7);
    EXPECT_FALSE(first.store.hasKey("LevelNo"));
    EXPECT_EQ(first.store.saveProblem(), "");
    EXPECT_TRUE(first.store.saved());
    first.store.setRules({});
    first.analytics.initialize();
    first.analytics.setConsent(false);
    EXPECT_TRUE(first.analytics.initialized());
    EXPECT_FALSE(first.analytics.consented());
    EXPECT_TRUE(first.analytics.events().empty());
    first.reminders.cancelAllNotifications();
    EXPECT_EQ(first.made, 0);
    EXPECT_FALSE(first.fileMade());
}

TEST(LateSave, TheFirstWriteMakesTheSaveOnceAndLandsInIt) {
    FirstVisitSave first;
    first.store.setInts({{"LevelNo", 3}, {"Score", 40}});
    first.store.setInt("Hints", 2);
    EXPECT_EQ(first.made, 1);
    EXPECT_EQ(first.store.getInt("Score", 0), 40);
    EXPECT_TRUE(first.store.hasKey("Hints"));
    first.outbox.reset();
    first.notifications.reset();
    first.save.reset();
    // What a return visit reads.
    auto again = platform::SqliteStore::open(first.path, nullptr);
    EXPECT_EQ(again->getInt("LevelNo", 0), 3);
    EXPECT_EQ(again->getInt("Score", 0), 40);
    EXPECT_EQ(again->getInt("Hints", 0), 2);
}

TEST(LateSave, RulesGivenBeforeTheSaveReachIt) {
    platform::MemoryStore real;
    real.setInt("Hints", -5); // out of range, as a hand-edited save may be
    int asked = 0;
    platform::LateSaveStore late([&] {
        ++asked;
        late.attach(real);
    });
    late.setRules({nullptr, [](const std::string&, int32_t v) { return std::max(v, 0); }, nullptr});
    EXPECT_EQ(late.getInt("Hints", 1), 1) << "nothing made yet";
    late.setInt("Score", 10);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(late.getInt("Hints", 1), 0) << "the rules were applied to the save once it came";
    // Rules given later go straight to it.
    late.setRules({nullptr, [](const std::string&, int32_t v) { return std::min(v, 5); }, nullptr});
    EXPECT_EQ(real.getInt("Score", 0), 5);
}

TEST(LateSave, AnExplicitOpenLeavesAFreshUsableSave) {
    FirstVisitSave first;
    first.store.open();
    first.store.open();
    EXPECT_EQ(first.made, 1);
    EXPECT_TRUE(first.fileMade());
    EXPECT_FALSE(first.store.hasKey("LevelNo"));
    EXPECT_EQ(first.store.saveProblem(), "");
    first.store.setInt("LevelNo", 2);
    EXPECT_TRUE(first.save->waitUntilSaved(2000));
    std::string note;
    auto again = platform::SqliteStore::open(first.path, &note);
    EXPECT_EQ(note, "") << "a sound save, not one moved aside";
    EXPECT_EQ(again->getInt("LevelNo", 0), 2);
}

// What the consent screen tells the analytics before the save holds on the outbox made with it.
TEST(LateSave, InitializeAndConsentGivenBeforeTheOutboxHoldAfterIt) {
    struct Case {
        bool initialized;
        bool consent;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.initialized) + " " + std::to_string(c.consent));
        FirstVisitSave first;
        if (c.initialized) first.analytics.initialize();
        first.analytics.setConsent(c.consent);
        first.store.setInt("IsFirstTime", 0); // any write makes the save and its outbox
        ASSERT_TRUE(first.outbox);
        EXPECT_EQ(first.outbox->initialized(), c.initialized);
        EXPECT_EQ(first.outbox->consented(), c.consent);
        first.analytics.progressionEvent("start", " Level 1 Start");
        EXPECT_EQ(first.outbox->pending(), c.consent ? 1 : 0);
    }
}

TEST(LateSave, AnEventOrAReminderMakesTheSaveAtOnce) {
    {
        FirstVisitSave first;
        first.analytics.setConsent(true);
        first.analytics.progressionEvent("start", " Level 1 Start");
        EXPECT_EQ(first.made, 1);
        ASSERT_EQ(first.analytics.events().size(), 1u);
    }
    {
        FirstVisitSave first;
        engine::NotificationChannel channel;
        channel.id = "3";
        first.reminders.registerChannel(channel);
        engine::Notification n;
        n.title = "Pictolink";
        n.fireTimeUtcMs = engine::Services::clock->nowUtcMs() + 3'600'000;
        EXPECT_GE(first.reminders.sendNotification(n, "3"), 0);
        EXPECT_EQ(first.made, 1);
        EXPECT_EQ(first.notifications->schedule().size(), 1u);
    }
}

} // namespace
