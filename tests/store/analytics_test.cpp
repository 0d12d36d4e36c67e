/*
 * Exercises the two recorders of progression events, one writing into the save's database and one
 * in memory. Events count only after consent, go in with a time from the injected clock and are
 * read back through events() in the order sent. The SQLite tests open a real store in a temporary
 * folder and hand its database to the recorder; reopening the file, or putting a second recorder
 * over it, tells what was stored from what one object remembers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/services/MemoryAnalytics.h"
#include "platform/store/SqliteAnalytics.h"
#include "platform/store/SqliteStore.h"

using engine::ProgressionEvent;
using storetest::TempDir;

namespace {

std::vector<std::string> names(const std::vector<ProgressionEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.name);
    return out;
}

TEST(SqliteAnalytics, EventsKeepTheirOrderAndFieldsAcrossReopen) {
    TempDir dir;
    std::string path = dir.file("save.db");
    // A clock that runs backwards shows that order comes from sending, not time.
    int64_t now = 3000;
    // Subtracts before returning: the three events get 2000, 1000 and 0, so sorting by time would
    // reverse them.
    auto clock = [&now] { return now -= 1000; };
    {
        // The inner scope ends the first run by destroying recorder and store before the file is
        // opened again.
        auto store = platform::SqliteStore::open(path, nullptr);
        ASSERT_TRUE(store);
        platform::SqliteAnalytics analytics(store->database(), clock);
        EXPECT_FALSE(analytics.initialized());
        analytics.initialize();
        EXPECT_TRUE(analytics.initialized());
        analytics.setConsent(true);
        analytics.progressionEvent("start", " Level 1 Start");
        analytics.progressionEvent("start", " Level 1 Complete");
        store->setInt("levelNo", 2);
    }
    auto store = platform::SqliteStore::open(path, nullptr);
    ASSERT_TRUE(store);
    platform::SqliteAnalytics analytics(store->database(), clock);
    EXPECT_FALSE(analytics.initialized()) << "initialisation belongs to a run, not to the file";
    analytics.setConsent(true);
    analytics.progressionEvent("start", " Level 2 Failed");

    auto events = analytics.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(names(events), (std::vector<std::string>{" Level 1 Start", " Level 1 Complete", " Level 2 Failed"}));
    EXPECT_EQ(events[0].status, "start");
    EXPECT_EQ(events[0].timestampMs, 2000);
    EXPECT_EQ(events[2].timestampMs, 0);
    EXPECT_EQ(store->getInt("levelNo", 0), 2) << "events and store share the file without disturbing each other";
}

TEST(SqliteAnalytics, OutlivingItsStoreIsSafe) {
    TempDir dir;
    auto store = platform::SqliteStore::open(dir.file("save.db"), nullptr);
    ASSERT_TRUE(store);
    platform::SqliteAnalytics analytics(store->database(), [] { return int64_t{1}; });
    analytics.setConsent(true);
    // The recorder was given the database, not the store, and must go on writing and reading once
    // the store is gone.
    store.reset();
    analytics.progressionEvent("start", " Level 1 Start");
    EXPECT_EQ(names(analytics.events()), std::vector<std::string>{" Level 1 Start"});
}

TEST(MemoryAnalytics, RecordsInOrderWithItsClock) {
    int64_t tick = 0;
    // The second argument gives consent from the start; compare the default constructor further
    // down, which records nothing until setConsent(true).
    platform::MemoryAnalytics analytics([&tick] { return tick += 10; }, true);
    analytics.progressionEvent("start", "a");
    analytics.progressionEvent("start", "b");
    auto events = analytics.events();
    EXPECT_EQ(names(events), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(events[1].timestampMs, 20);
    analytics.clear();
    EXPECT_TRUE(analytics.events().empty());
}

// Consent means consent: nothing is recorded before the player says yes, and
// a withheld answer drops what an earlier version may have kept.
TEST(SqliteAnalytics, RecordsNothingWithoutConsentAndDropsWhatWasKept) {
    TempDir dir;
    std::string path = dir.file("save.db");
    auto store = platform::SqliteStore::open(path, nullptr);
    platform::SqliteAnalytics analytics(store->database(), [] { return int64_t{1}; });
    analytics.progressionEvent("start", " Level 1 Start");
    EXPECT_TRUE(analytics.events().empty());
    analytics.setConsent(true);
    analytics.progressionEvent("start", " Level 1 Complete");
    // One, not two: the event sent before the yes was discarded rather than held back for later.
    EXPECT_EQ(analytics.events().size(), 1u);
    analytics.setConsent(false);
    EXPECT_TRUE(analytics.events().empty());
    analytics.progressionEvent("start", " Level 2 Start");
    // A new recorder over the same database reads what is stored, so an empty list here is about
    // the file and not about the first object's state.
    EXPECT_TRUE(platform::SqliteAnalytics(store->database()).events().empty()) << "nothing kept in the file";
}

TEST(MemoryAnalytics, RecordsOnlyWithConsent) {
    platform::MemoryAnalytics analytics;
    analytics.progressionEvent("start", "a");
    EXPECT_TRUE(analytics.events().empty());
    analytics.setConsent(true);
    analytics.progressionEvent("start", "b");
    analytics.setConsent(false);
    EXPECT_TRUE(analytics.events().empty());
}

} // namespace
