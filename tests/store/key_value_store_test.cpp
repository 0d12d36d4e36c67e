/*
 * Holds the in-memory store and the SQLite store to one set of rules by running the same typed
 * tests on each, then checks what only a file can show. The typed fixture asks a maker for a store
 * and uses it through the KeyValueStore interface. The plain SqliteStore tests close and reopen a
 * save, or go round the store with a raw sqlite3 connection to inspect or alter the file. Each
 * test works in its own temporary directory, so no values carry over.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/SqliteStore.h"

using platform::MemoryStore;
using platform::SqliteStore;
using storetest::TempDir;

namespace {

// Both stores must keep the same contract: the game is tested on one and
// shipped on the other.
struct MemoryMaker {
    // The directory goes unused; the parameter is there so that the fixture can call either maker
    // in the same way.
    std::unique_ptr<engine::KeyValueStore> make(TempDir&) { return std::make_unique<MemoryStore>(); }
};
struct SqliteMaker {
    std::unique_ptr<engine::KeyValueStore> make(TempDir& dir) {
        // A save opened for the first time must leave no note, so this check runs before every
        // SQLite case of the contract.
        std::string note;
        auto store = SqliteStore::open(dir.file("save.db"), &note);
        EXPECT_TRUE(note.empty()) << note;
        return store;
    }
};

template <typename Maker>
class KeyValueStoreContract : public ::testing::Test {
protected:
    // The order of these two fields matters: dir has to exist before the store is made in it, and
    // the store is destroyed first, while its directory is still there.
    TempDir dir;
    std::unique_ptr<engine::KeyValueStore> store = Maker().make(dir);
};

using Makers = ::testing::Types<MemoryMaker, SqliteMaker>;
TYPED_TEST_SUITE(KeyValueStoreContract, Makers);

TYPED_TEST(KeyValueStoreContract, AbsentKeyGivesTheCallersDefault) {
    // The fixture is a template, so its members are reached through this-> in each typed test.
    auto& store = *this->store;
    EXPECT_FALSE(store.hasKey("Hints"));
    EXPECT_EQ(store.getInt("Hints", 1), 1);
    // With no default given, an absent key reads as 0.
    EXPECT_EQ(store.getInt("Hints"), 0);
    // Reading must not create the key: a later reader may pass another default.
    EXPECT_FALSE(store.hasKey("Hints"));
}

TYPED_TEST(KeyValueStoreContract, WriteThenReadAndOverwrite) {
    auto& store = *this->store;
    store.setInt("levelNo", 7);
    EXPECT_TRUE(store.hasKey("levelNo"));
    EXPECT_EQ(store.getInt("levelNo", 1), 7);
    store.setInt("levelNo", 8);
    EXPECT_EQ(store.getInt("levelNo", 1), 8);
    // A stored zero is present, not absent.
    store.setInt("Hints", 0);
    EXPECT_TRUE(store.hasKey("Hints"));
    EXPECT_EQ(store.getInt("Hints", 1), 0);
    EXPECT_FALSE(store.hasKey("levelno")) << "keys are case-sensitive";
}

TYPED_TEST(KeyValueStoreContract, KeepsThirtyTwoBitExtremesAndOddKeys) {
    auto& store = *this->store;
    const struct {
        std::string key;
        int32_t value;
    } cases[] = {
        {"max", std::numeric_limits<int32_t>::max()},
        {"min", std::numeric_limits<int32_t>::min()},
        {"minusOne", -1},
        {"", 5},
        {"it's \"quoted\"; DROP TABLE kv; --", 9},
        {std::string("nul\0inside", 10), 11},
        {"üñí😀", 12},
    };
    // All keys are written before any is read, so a key that overwrote another would show. The key
    // with a zero byte is built with its length, 3 + 1 + 6 = 10, because a plain literal would end
    // at "nul".
    for (const auto& c : cases) store.setInt(c.key, c.value);
    for (const auto& c : cases) {
        EXPECT_TRUE(store.hasKey(c.key)) << c.key;
        EXPECT_EQ(store.getInt(c.key, 0), c.value) << c.key;
    }
    EXPECT_FALSE(store.hasKey("nul")) << "a key must not be cut at a zero byte";
}

TYPED_TEST(KeyValueStoreContract, BatchStoresEveryPairAndTheLastValueOfARepeatedKey) {
    auto& store = *this->store;
    store.setInt("Score", 1);
    // Pairs apply in order: levelNo is 6 and then 7, so 7 stays, and the earlier Score of 1 gives
    // way to 300.
    store.setInts({{"levelNo", 6}, {"Score", 300}, {"levelNo", 7}, {"music_2", 1}});
    EXPECT_EQ(store.getInt("levelNo", 0), 7);
    EXPECT_EQ(store.getInt("Score", 0), 300);
    EXPECT_EQ(store.getInt("music_2", 0), 1);
    // An empty batch is allowed; it changes no value and reports no problem.
    store.setInts({});
    EXPECT_EQ(store.getInt("Score", 0), 300);
    EXPECT_EQ(store.saveProblem(), "");
}

TYPED_TEST(KeyValueStoreContract, StoreBatchReadsItsOwnWritesAndStoresNothingBeforeCommit) {
    auto& store = *this->store;
    store.setInt("Score", 100);
    engine::StoreBatch batch(&store);
    // The first set makes 100 + 40 = 140 inside the batch, and the second must read that 140 to
    // reach 200. Reading the store instead would give 100 + 60 = 160.
    batch.set("Score", batch.get("Score", 0) + 40);
    batch.set("Score", batch.get("Score", 0) + 60);
    EXPECT_EQ(batch.get("Hints", 1), 1);
    EXPECT_EQ(store.getInt("Score", 0), 100);
    batch.commit();
    EXPECT_EQ(store.getInt("Score", 0), 200);
    // Commit also empties the batch, so its pairs are no longer pending.
    EXPECT_TRUE(batch.empty());
}

TEST(SqliteStore, ReopenKeepsEveryValue) {
    TempDir dir;
    // The save lies in subdirectories that the test does not create itself.
    std::string path = dir.file("nested/deeper/save.db");
    {
        // The inner block destroys this store, so the values below come from a second open and not
        // from the first store's memory.
        auto store = SqliteStore::open(path, nullptr);
        ASSERT_TRUE(store);
        store->setInt("levelNo", 42);
        store->setInt("Score", std::numeric_limits<int32_t>::min());
        store->setInt("levelNo", 43);
    }
    // Starting from a non-empty text proves that open clears the note on success and does not
    // merely leave it alone.
    std::string note = "stale";
    auto store = SqliteStore::open(path, &note);
    ASSERT_TRUE(store);
    EXPECT_EQ(note, "") << "a healthy save needs no note";
    EXPECT_EQ(store->getInt("levelNo", 1), 43);
    EXPECT_EQ(store->getInt("Score", 0), std::numeric_limits<int32_t>::min());
    EXPECT_FALSE(store->hasKey("Hints"));
}

// A save that was not there is opened without being checked or read: what it
// is made into must still be the whole save, in WAL mode, and a later open
// (which checks and reads) must take it as it is.
TEST(SqliteStore, ANewSaveIsMadeWholeInWalModeAndReopensAsItIs) {
    TempDir dir;
    std::string path = dir.file("save.db");
    std::string note = "stale";
    {
        auto store = SqliteStore::open(path, &note);
        ASSERT_TRUE(store->database());
        EXPECT_EQ(note, "");
        EXPECT_FALSE(store->hasKey("levelNo"));
        store->setInt("levelNo", 2);
        EXPECT_EQ(store->saveProblem(), "");
    }
    // The file is inspected over a separate read-only connection, after the block above has closed
    // the store, so the result does not depend on SqliteStore's own reading code.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &stmt, nullptr),
        SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    // WAL mode is recorded in the database file itself, which is why a fresh connection can report
    // it.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // SQLite keeps the text of each CREATE TABLE, so a change of wording or spacing in the schema
    // fails here. Sorting by name puts events before kv.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "CREATE TABLE events(id INTEGER PRIMARY KEY, status TEXT NOT NULL, name TEXT NOT NULL, "
                        "timestamp_ms INTEGER NOT NULL)",
                        "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)"}));

    auto again = SqliteStore::open(path, &note);
    EXPECT_EQ(note, "");
    EXPECT_EQ(again->getInt("levelNo", 1), 2);
    again->setInt("levelNo", 3);
    EXPECT_EQ(again->saveProblem(), "");
}

TEST(SqliteStore, HandEditedValuesOutsideThirtyTwoBitsAreClampedNotWrapped) {
    TempDir dir;
    std::string path = dir.file("save.db");
    // The temporary store is destroyed at the end of this statement, leaving a closed save whose
    // kv table is ready for the raw insert.
    ASSERT_TRUE(SqliteStore::open(path, nullptr));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // 4294967297 is 2^32 + 1, so cutting it to 32 bits would give 1, and its negative would give
    // -1. The text 'abc' stays text, because an INTEGER column keeps what it cannot convert.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO kv VALUES('big', 4294967297), ('small', -4294967297), "
                           "('text', 'abc')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    std::vector<std::string> lines;
    // The sink writes into a local vector, so it is taken away right after open. The three lines
    // must therefore be logged during open, before any value is asked for.
    engine::Log::setSink([&](const std::string& line) { lines.push_back(line); });
    auto store = SqliteStore::open(path, nullptr);
    engine::Log::setSink({});
    ASSERT_TRUE(store);
    ASSERT_EQ(lines.size(), 3u) << "each odd value is said, once";
    for (const char* key : {"big", "small", "text"}) {
        bool named = false;
        for (const auto& l : lines) named = named || l.find(std::string("\"") + key + "\"") != std::string::npos;
        EXPECT_TRUE(named) << key;
    }
    EXPECT_EQ(store->getInt("big", 0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store->getInt("small", 0), std::numeric_limits<int32_t>::min());
    // Text has no nearest number to clamp to, so the key reads as the caller's default, here 3.
    EXPECT_EQ(store->getInt("text", 3), 3);
}

} // namespace
