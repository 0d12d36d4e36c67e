/*
 * Feeds SqliteStore::open files it cannot use, files of other versions and a path it cannot
 * create. Each damaged case builds something at save.db, opens it, and checks that the old thing
 * was moved to a save.db.corrupt- name in the same folder, that the note names it, and that the
 * fresh save works and survives a second open. Compatible saves must instead be used in place with
 * no backup. Helpers make the damage through raw SQL or by rewriting bytes once no store has the
 * file open.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/store/SqliteStore.h"

namespace fs = std::filesystem;
using platform::SqliteStore;
using storetest::readBytes;
using storetest::TempDir;
using storetest::writeBytes;

namespace {

// Creates the database when no file exists yet, and accepts several statements in one string. A
// failed ASSERT leaves only this helper; the calling test goes on.
void runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The size check comes first: without it a shorter text would make the subtraction wrap
    // around.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Moved-aside saves in dir, sorted; their -wal and -shm companions are left out.
std::vector<fs::path> backups(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // rfind from position 0 is a prefix test. The fresh save.db and helper names such as
        // save.db.target do not match it.
        if (name.rfind("save.db.corrupt-", 0) == 0 && !endsWith(name, "-wal") && !endsWith(name, "-shm")) {
            out.push_back(entry.path());
        }
    }
    // directory_iterator promises no order.
    std::sort(out.begin(), out.end());
    return out;
}

// A real save whose second page (a table page) is overwritten: the header
// still says SQLite, only the integrity check can tell.
void damagedPage(const std::string& path) {
    {
        // The inner scope closes the store, so the bytes are read and overwritten with no
        // connection on the file.
        auto store = SqliteStore::open(path, nullptr);
        ASSERT_TRUE(store);
        for (int i = 0; i < 500; ++i) store->setInt("key" + std::to_string(i), i);
    }
    std::string bytes = readBytes(path);
    // Makes sure page 2, bytes 4096 to 8191, is inside the file and has more pages after it.
    ASSERT_GT(bytes.size(), 3u * 4096);
    for (size_t i = 4096; i < 2 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
    writeBytes(path, bytes);
}

// A real save cut to `size` bytes (negative: that many bytes short of its length).
void truncatedSave(const std::string& path, long size) {
    {
        auto store = SqliteStore::open(path, nullptr);
        ASSERT_TRUE(store);
        for (int i = 0; i < 500; ++i) store->setInt("key" + std::to_string(i), i);
    }
    std::string bytes = readBytes(path);
    ASSERT_GT(bytes.size(), 4u * 4096);
    // 60 keeps part of SQLite's 100-byte header, 4096 exactly one page, 5096 a page and a piece;
    // -4096 keeps the length less one page. The check above makes sure that each of these really
    // shortens the file.
    size_t keep = size >= 0 ? static_cast<size_t>(size) : bytes.size() - static_cast<size_t>(-size);
    writeBytes(path, bytes.substr(0, keep));
}

struct DamageCase {
    const char* what;
    std::function<void(const std::string& path)> make;
};

// GoogleTest finds this overload by argument type and prints the case's name in messages instead
// of its raw bytes.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.what; }

class DamagedSave : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedSave, IsMovedAsideIntactAndAFreshSaveStarts) {
    TempDir dir;
    std::string path = dir.file("save.db");
    GetParam().make(path);
    // Taken before open() moves things. is_directory follows links, so the link question is asked
    // first; otherwise a link to a folder would count as a folder.
    const bool wasLink = fs::is_symlink(path);
    const fs::path linkTarget = wasLink ? fs::read_symlink(path) : fs::path();
    const bool wasDirectory = !wasLink && fs::is_directory(path);
    std::string before = wasDirectory || wasLink ? std::string() : readBytes(path);

    std::string note;
    auto store = SqliteStore::open(path, &note);
    ASSERT_TRUE(store) << note;

    auto moved = backups(dir.path());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NE(note.find(moved[0].string()), std::string::npos) << "note must name where the old save went: " << note;
    EXPECT_NE(note.find(path), std::string::npos) << note;
    EXPECT_EQ(note.find('\n'), std::string::npos) << "one log line";
    if (wasLink) {
        ASSERT_TRUE(fs::is_symlink(moved[0])) << "the link itself moves, whatever it points at";
        EXPECT_EQ(fs::read_symlink(moved[0]), linkTarget);
    } else if (wasDirectory) {
        EXPECT_EQ(readBytes(moved[0] / "keep.txt"), "player's file");
    } else {
        EXPECT_EQ(readBytes(moved[0]), before) << "the old save must be kept byte for byte";
    }

    // The damaged and truncated saves held key1, so finding it would mean old content leaked into
    // the fresh save.
    EXPECT_FALSE(store->hasKey("key1"));
    store->setInt("levelNo", 3);
    EXPECT_EQ(store->getInt("levelNo", 1), 3);
    // Closing first means the value below has to come from the file.
    store.reset();

    // note still holds the first message, so the empty string shows that a clean open clears it;
    // the backup count stays at one because the new save is sound.
    auto again = SqliteStore::open(path, &note);
    ASSERT_TRUE(again);
    EXPECT_EQ(note, "");
    EXPECT_EQ(again->getInt("levelNo", 1), 3);
    EXPECT_EQ(backups(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSave,
    ::testing::Values(
        DamageCase{"GarbageBytes",
                   [](const std::string& p) {
                       std::string junk;
                       for (int i = 0; i < 300; ++i) junk += "not a save file " + std::to_string(i) + '\n';
                       writeBytes(p, junk);
                   }},
        DamageCase{"ShortGarbage", [](const std::string& p) { writeBytes(p, "hello"); }},
        DamageCase{"TruncatedHeader",
                   [](const std::string& p) { writeBytes(p, std::string("SQLite format 3\0\x10\0", 19)); }},
        DamageCase{"DirectoryInItsPlace",
                   [](const std::string& p) {
                       fs::create_directory(p);
                       writeBytes(fs::path(p) / "keep.txt", "player's file");
                   }},
        DamageCase{"WrongColumns",
                   [](const std::string& p) { runSql(p, "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT)"); }},
        DamageCase{"MissingPrimaryKey",
                   [](const std::string& p) { runSql(p, "CREATE TABLE kv(key TEXT, value INTEGER NOT NULL)"); }},
        DamageCase{"SomeoneElsesDatabase", [](const std::string& p) { runSql(p, "CREATE TABLE notes(body TEXT)"); }},
        DamageCase{"DamagedPage", damagedPage},
        DamageCase{"RandomBytes",
                   [](const std::string& p) {
                       // A fixed seed gives the same bytes in each run, so a failure can be
                       // repeated.
                       std::mt19937 random(7);
                       std::string bytes(20000, '\0');
                       for (char& c : bytes) c = static_cast<char>(random());
                       writeBytes(p, bytes);
                   }},
        DamageCase{"TruncatedInTheHeader", [](const std::string& p) { truncatedSave(p, 60); }},
        DamageCase{"TruncatedAfterTheFirstPage", [](const std::string& p) { truncatedSave(p, 4096); }},
        DamageCase{"TruncatedMidPage", [](const std::string& p) { truncatedSave(p, 4096 + 1000); }},
        DamageCase{"TruncatedNearTheEnd", [](const std::string& p) { truncatedSave(p, -4096); }},
        DamageCase{"LinkToAFolder",
                   [](const std::string& p) {
                       fs::create_directory(p + ".target");
                       fs::create_symlink(p + ".target", p);
                   }},
        DamageCase{"LinkToNothing", [](const std::string& p) { fs::create_symlink(p + ".gone", p); }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.what); });

TEST(DamagedSaveCompanions, WalAndShmMoveWithTheSave) {
    TempDir dir;
    std::string path = dir.file("save.db");
    writeBytes(path, std::string(8192, 'x'));
    writeBytes(path + "-wal", "old log");
    writeBytes(path + "-shm", "old index");

    std::string note;
    ASSERT_TRUE(SqliteStore::open(path, &note));
    auto moved = backups(dir.path());
    ASSERT_EQ(moved.size(), 1u) << note;
    EXPECT_EQ(readBytes(moved[0]), std::string(8192, 'x'));
    // A companion keeps its suffix behind the backup's full name, which is how SQLite pairs the
    // files if the backup is opened later.
    EXPECT_EQ(readBytes(moved[0].string() + "-shm"), "old index");
    EXPECT_EQ(readBytes(moved[0].string() + "-wal"), "old log");
}

TEST(DamagedSaveCompanions, ASecondDamagedSaveNeverOverwritesTheFirstBackup) {
    TempDir dir;
    std::string path = dir.file("save.db");
    // Both within the same second, so both want the same timestamped name.
    writeBytes(path, "first broken save");
    // Besides moving the first file aside, this leaves a fresh save.db, which has to go with its
    // companions before the second damaged file takes its place.
    ASSERT_TRUE(SqliteStore::open(path, nullptr));
    fs::remove(path);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    writeBytes(path, "second broken save");
    std::string note;
    ASSERT_TRUE(SqliteStore::open(path, &note));

    std::vector<std::string> kept;
    for (const auto& p : backups(dir.path())) kept.push_back(readBytes(p));
    // Sorted by content, so the test does not depend on how the second backup's name is told
    // apart.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first broken save", "second broken save"})) << note;
}

// Saves of an older or a newer version: whatever SQLite can read and our kv
// table can take is used in place, and what we do not know is left alone.
struct CompatibleCase {
    const char* what;
    const char* sql;
};

class CompatibleSave : public ::testing::TestWithParam<CompatibleCase> {};

TEST_P(CompatibleSave, IsReadAndWrittenInPlace) {
    TempDir dir;
    std::string path = dir.file("save.db");
    runSql(path, GetParam().sql);
    // Naming the columns lets one statement fit the shapes below, whatever their column order or
    // extra columns.
    runSql(path, "INSERT INTO kv(key, value) VALUES('levelNo', 12)");
    std::string note;
    {
        auto store = SqliteStore::open(path, &note);
        EXPECT_EQ(note, "");
        EXPECT_EQ(store->saveProblem(), "");
        EXPECT_EQ(store->getInt("levelNo", 1), 12);
        // One key exists and one is new, so both the update and the insert are tried against the
        // foreign table shape.
        store->setInts({{"levelNo", 13}, {"Score", 300}});
        EXPECT_EQ(store->saveProblem(), "");
    }
    EXPECT_TRUE(backups(dir.path()).empty());
    auto again = SqliteStore::open(path, &note);
    EXPECT_EQ(again->getInt("levelNo", 1), 13);
    EXPECT_EQ(again->getInt("Score", 0), 300);
    // A plain connection looks past the store at the tables themselves. The word later occurs only
    // in the SQL of the case that creates that table, so the other cases expect a count of 0.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'later'", -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const bool hadLater = std::string(GetParam().sql).find("later") != std::string::npos;
    EXPECT_EQ(sqlite3_column_int(stmt, 0), hadLater ? 1 : 0) << "a newer version's table stays";
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompatibleSave,
    ::testing::Values(
        CompatibleCase{"OlderWithoutEventsTable", "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)"},
        CompatibleCase{"ExtraColumns",
                       "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL, note TEXT, "
                       "changed INTEGER NOT NULL DEFAULT 0)"},
        CompatibleCase{"ColumnsInAnotherOrder", "CREATE TABLE kv(value INTEGER NOT NULL, key TEXT PRIMARY KEY)"},
        CompatibleCase{"NewerVersionWithMoreTables",
                       "PRAGMA user_version = 9;"
                       "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                       "CREATE TABLE later(id INTEGER PRIMARY KEY, body TEXT);"
                       "INSERT INTO later(body) VALUES('kept')"},
        CompatibleCase{"EventsTableInAnotherShape",
                       "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                       "CREATE TABLE events(id INTEGER PRIMARY KEY, what TEXT)"}),
    [](const ::testing::TestParamInfo<CompatibleCase>& info) { return std::string(info.param.what); });

TEST(SqliteStoreOpen, FolderThatCannotBeCreatedPlaysOnInMemoryAndSaysWhy) {
    TempDir dir;
    // A regular file in the folder's place stops the creation even for root, whom permissions
    // would not stop.
    writeBytes(dir.file("blocker"), "a file where the data folder should be");
    std::string path = dir.file("blocker/pictolink/save.db");
    std::string note;
    auto store = SqliteStore::open(path, &note);
    // open() still returns a store; the failure shows in note and saveProblem(), while values are
    // kept for this run.
    ASSERT_TRUE(store);
    EXPECT_NE(note.find(dir.file("blocker")), std::string::npos) << note;
    EXPECT_NE(store->saveProblem(), "");
    store->setInt("levelNo", 4);
    EXPECT_EQ(store->getInt("levelNo", 1), 4);
    // The file in the way may not be replaced to make room for the folder.
    EXPECT_EQ(readBytes(dir.file("blocker")), "a file where the data folder should be");
}

} // namespace
