/*
 * Checks that what a SqliteStore and the analytics on top of it have written can still be read
 * after the writing process dies by SIGKILL. Each test forks a child that opens the save and
 * writes to it, and the parent waits for that child to end. The parent then opens the same path
 * and compares, so the file on disk is all that passes between the two.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "TempDir.h"
#include "platform/store/SqliteAnalytics.h"
#include "platform/store/SqliteStore.h"

using platform::SqliteStore;
using storetest::TempDir;

namespace {

// Runs body in a child process that kills itself the moment body returns,
// with no chance to close the database or flush anything. Returns how the
// child ended, as waitpid's status.
template <typename Body>
int runAndKill(Body body) {
    pid_t child = fork();
    // The child never returns from here into the test framework, so the checks after the call run
    // in the parent alone. If fork fails, waitpid finds no child and status stays 0, which reads
    // as a normal exit and fails the caller's check.
    if (child == 0) {
        body();
        raise(SIGKILL);
        _exit(3); // not reached
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

bool killedBySigkill(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

TEST(SqliteStoreDurability, WritesSurviveTheProcessBeingKilledRightAfter) {
    TempDir dir;
    std::string path = dir.file("save.db");
    for (int round = 1; round <= 4; ++round) {
        int status = runAndKill([&] {
            auto store = SqliteStore::open(path, nullptr);
            // Leaving through _exit means no signal ended the child, so a failed open shows up as
            // a child that missed the kill, not as lost data.
            if (!store) _exit(2);
            store->setInt("levelNo", round);
            store->setInt("round" + std::to_string(round), round * 100);
        });
        ASSERT_TRUE(killedBySigkill(status)) << "child did not reach the kill in round " << round;

        std::string note;
        auto store = SqliteStore::open(path, &note);
        ASSERT_TRUE(store);
        EXPECT_EQ(note, "") << "a killed writer must not leave a save that looks damaged";
        EXPECT_EQ(store->getInt("levelNo", 0), round);
        // Older rounds are read again too: after round 3 the keys must give 100, 200 and 300. The
        // default of -1 marks a lost key.
        for (int earlier = 1; earlier <= round; ++earlier) {
            EXPECT_EQ(store->getInt("round" + std::to_string(earlier), -1), earlier * 100)
                << "round " << earlier << " lost after round " << round;
        }
    }
}

TEST(SqliteStoreDurability, AnalyticsEventSurvivesTheKill) {
    TempDir dir;
    std::string path = dir.file("save.db");
    int status = runAndKill([&] {
        auto store = SqliteStore::open(path, nullptr);
        if (!store) _exit(2);
        platform::SqliteAnalytics analytics(store->database(), [] { return int64_t{5}; });
        analytics.setConsent(true);
        store->setInt("levelNo", 2);
        analytics.progressionEvent("start", " Level 1 Complete");
    });
    ASSERT_TRUE(killedBySigkill(status));
    auto store = SqliteStore::open(path, nullptr);
    ASSERT_TRUE(store);
    // The event is read back through the reopened store's own database, and its name must keep the
    // leading space.
    auto events = platform::SqliteAnalytics(store->database()).events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, " Level 1 Complete");
    EXPECT_EQ(store->getInt("levelNo", 0), 2);
}

} // namespace
