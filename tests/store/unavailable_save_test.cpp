// Saves that are fine but cannot be used right now: a full disk, a failing
// drive, a lock held by another program, a read-only file or folder. None of
// them may be moved aside or changed; the game plays on and retries.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FaultVfs.h"
#include "SaveProbe.h"
#include "TempDir.h"
#include "engine/Services.h"
#include "platform/store/SqliteStore.h"

namespace fs = std::filesystem;
using platform::SqliteStore;
using storetest::asPlayer;
using storetest::Fault;
using storetest::FaultVfs;
using storetest::readBytes;
using storetest::storedValue;
using storetest::TempDir;

namespace {

SqliteStore::Options quick(bool faults = false) {
    SqliteStore::Options o;
    o.busyTimeoutMs = 50;
    o.retryDelayMs = 60000; // the writer thread stays out of what these tests drive themselves
    if (faults) o.vfs = FaultVfs::install();
    return o;
}

// A save with progress in it, closed cleanly (its log folded in).
void makeSave(const std::string& path) {
    auto store = SqliteStore::open(path, nullptr);
    ASSERT_TRUE(store && store->database());
    store->setInts({{"levelNo", 12}, {"Score", 900}});
}

// Everything in the folder, name by name, with its bytes.
std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& dir) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        out.emplace_back(e.path().filename().string(), fs::is_regular_file(e.path()) ? readBytes(e.path()) : "");
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct FaultGuard {
    ~FaultGuard() { FaultVfs::set(Fault::None); }
};

TEST(UnavailableSave, FullDiskKeepsTheSaveTellsThePlayerAndStoresEverythingOnceThereIsRoom) {
    TempDir dir;
    const std::string path = dir.file("save.db");
    makeSave(path);
    FaultGuard guard;
    auto store = SqliteStore::open(path, nullptr, quick(true));
    ASSERT_EQ(store->saveProblem(), "");
    // Told of each step that reached the file, when it is there (a browser copies it then).
    std::vector<int32_t> committed;
    store->onCommitted([&] { committed.push_back(storedValue(path, "levelNo")); });

    FaultVfs::set(Fault::DiskFull);
    store->setInts({{"levelNo", 13}, {"Score", 1000}});
    EXPECT_EQ(store->saveProblem(), "Your progress can't be saved right now: the disk is full");
    EXPECT_EQ(store->getInt("levelNo", 0), 13) << "the game plays on with its progress";
    store->setInt("Hints", 3);
    EXPECT_EQ(store->unsavedCount(), 3u);
    EXPECT_EQ(storedValue(path, "levelNo"), 12) << "a failed step leaves the stored one whole";
    EXPECT_EQ(storedValue(path, "Score"), 900);
    EXPECT_TRUE(committed.empty()) << "failed steps are not reported as kept";

    FaultVfs::set(Fault::None);
    store->setInt("autoFill", 2);
    EXPECT_EQ(committed, std::vector<int32_t>{13}) << "one report for the step that stored all three";
    EXPECT_EQ(store->saveProblem(), "");
    EXPECT_EQ(store->unsavedCount(), 0u);
    EXPECT_EQ(storedValue(path, "levelNo"), 13);
    EXPECT_EQ(storedValue(path, "Score"), 1000);
    EXPECT_EQ(storedValue(path, "Hints"), 3);
    EXPECT_EQ(storedValue(path, "autoFill"), 2);
}

TEST(UnavailableSave, WriteErrorIsReportedEvenWithTheLogSwitchedOff) {
    TempDir dir;
    const std::string path = dir.file("save.db");
    makeSave(path);
    FaultGuard guard;
    std::vector<std::string> lines;
    engine::Log::setSink([&](const std::string& line) { lines.push_back(line); });
    engine::Log::setEnabled(false);
    {
        auto store = SqliteStore::open(path, nullptr, quick(true));
        FaultVfs::set(Fault::WriteError);
        store->setInt("levelNo", 13);
        EXPECT_EQ(store->saveProblem(), "Your progress can't be saved right now: the disk reported an error");
        FaultVfs::set(Fault::None);
        store->setInt("Score", 1);
        EXPECT_EQ(store->saveProblem(), "");
        EXPECT_EQ(storedValue(path, "levelNo"), 13) << "the connection is opened afresh after an I/O error";
    }
    engine::Log::setEnabled(true);
    engine::Log::setSink({});
    ASSERT_EQ(lines.size(), 2u) << "the failure and the recovery, one line each";
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
}

TEST(UnavailableSave, ReadErrorAtOpenLeavesTheSaveWhereItIsAndPlaysInMemory) {
    TempDir dir;
    const std::string path = dir.file("save.db");
    makeSave(path);
    const auto before = snapshot(dir.path());
    FaultGuard guard;
    FaultVfs::set(Fault::ReadError);
    std::string note;
    auto store = SqliteStore::open(path, &note, quick(true));
    ASSERT_TRUE(store);
    EXPECT_NE(store->saveProblem(), "");
    EXPECT_NE(note.find("kept as it is"), std::string::npos) << note;
    store->setInt("levelNo", 2);
    EXPECT_EQ(store->getInt("levelNo", 0), 2);
    EXPECT_EQ(snapshot(dir.path()), before);

    // Readable again, but it holds progress this run never saw: it is not overwritten.
    FaultVfs::set(Fault::None);
    store->setInt("Score", 5);
    EXPECT_NE(store->saveProblem(), "");
    EXPECT_EQ(storedValue(path, "levelNo"), 12);
    EXPECT_EQ(storedValue(path, "Score"), 900);
}

// The game's thread never waits for the lock: the change is kept, the writer
// thread waits it out, and it is stored without any further change. The player
// is told only once a wait there has failed.
TEST(UnavailableSave, WriteLockHeldElsewhereIsWaitedOutOffTheGamesThread) {
    TempDir dir;
    const std::string path = dir.file("save.db");
    makeSave(path);
    SqliteStore::Options options = quick();
    options.retryDelayMs = 20;
    auto store = SqliteStore::open(path, nullptr, options);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    store->setInts({{"levelNo", 13}, {"Score", 1000}});
    EXPECT_FALSE(store->saved());
    EXPECT_EQ(store->getInt("Score", 0), 1000) << "the game plays on with its progress";
    store->setInt("Hints", 4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (store->saveProblem().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(store->saveProblem(), "Your progress can't be saved right now: another program is using the save");
    EXPECT_EQ(storedValue(path, "levelNo"), 12);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store->waitUntilSaved(60000));
    EXPECT_EQ(store->saveProblem(), "");
    EXPECT_EQ(storedValue(path, "levelNo"), 13);
    EXPECT_EQ(storedValue(path, "Score"), 1000);
    EXPECT_EQ(storedValue(path, "Hints"), 4);
}

TEST(UnavailableSave, SaveLockedForReadingIsKeptByteForByte) {
    TempDir dir;
    const std::string path = dir.file("save.db");
    makeSave(path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "UPDATE kv SET value = value WHERE key = 'levelNo'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    const std::string before = readBytes(path);

    std::string note;
    auto store = SqliteStore::open(path, &note, quick());
    EXPECT_EQ(store->saveProblem(), "Your progress can't be saved right now: another program is using the save");
    store->setInt("levelNo", 1);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(fs::exists(path + ".corrupt"));
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << note;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(storedValue(path, "levelNo"), 12);
}

TEST(UnavailableSave, SaveThatLooksDamagedForAMomentIsNotMovedAside) {
    TempDir dir;
    const std::string path = dir.file("save.db");
    makeSave(path);
    const std::string good = readBytes(path);
    std::string torn = good;
    for (size_t i = 0; i < 16; ++i) torn[i] = 'x'; // another program mid-write
    storetest::writeBytes(path, torn);
    std::thread finisher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        storetest::writeBytes(path, good);
    });
    SqliteStore::Options options;
    options.recheckDelayMs = 300;
    std::string note;
    auto store = SqliteStore::open(path, &note, options);
    finisher.join();
    EXPECT_EQ(note, "");
    EXPECT_EQ(store->getInt("levelNo", 0), 12);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
}

TEST(UnavailableSave, ZeroLengthFileIsAnEmptySaveUsedInPlace) {
    TempDir dir;
    const std::string path = dir.file("save.db");
    storetest::writeBytes(path, "");
    std::string note;
    auto store = SqliteStore::open(path, &note);
    EXPECT_EQ(note, "");
    EXPECT_EQ(store->saveProblem(), "");
    store->setInt("levelNo", 2);
    EXPECT_EQ(storedValue(path, "levelNo"), 2);
}

TEST(UnavailableSave, LinkToAGoodSaveIsFollowed) {
    TempDir dir;
    const std::string real = dir.file("elsewhere.db");
    makeSave(real);
    const std::string path = dir.file("save.db");
    fs::create_symlink(real, path);
    std::string note;
    auto store = SqliteStore::open(path, &note);
    EXPECT_EQ(note, "");
    EXPECT_EQ(store->getInt("levelNo", 0), 12);
    store->setInt("levelNo", 13);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(storedValue(real, "levelNo"), 13);
}

struct ReadOnlyCase {
    const char* what;
    bool folder;
};

class ReadOnlySave : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlySave, IsReadKeptAndRetried) {
    TempDir dir;
    const std::string path = dir.file("save.db");
    makeSave(path);
    const bool folder = GetParam().folder;
    asPlayer(dir.path(), [&] {
        std::string wrong;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) wrong += what + "\n";
        };
        chmod(path.c_str(), folder ? 0644 : 0444);
        if (folder) chmod(dir.path().c_str(), 0555);
        const auto before = snapshot(dir.path());

        std::string note;
        auto store = SqliteStore::open(path, &note, quick());
        check(store->getInt("levelNo", 0) == 12, "the progress read so far plays on: " + note);
        check(
            store->saveProblem() == "Your progress can't be saved right now: the save file or its folder is read-only",
            "problem: " + store->saveProblem());
        store->setInt("levelNo", 13);
        check(store->getInt("levelNo", 0) == 13, "the change holds in memory");
        check(snapshot(dir.path()) == before, "nothing moved, nothing changed");

        chmod(dir.path().c_str(), 0755);
        chmod(path.c_str(), 0644);
        store->setInt("Score", 950);
        check(store->saveProblem() == "", "the next change gets through: " + store->saveProblem());
        store.reset();
        check(storedValue(path, "levelNo") == 13, "levelNo stored");
        check(storedValue(path, "Score") == 950, "Score stored");
        return wrong;
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlySave,
                         ::testing::Values(ReadOnlyCase{"File", false}, ReadOnlyCase{"Folder", true}),
                         [](const ::testing::TestParamInfo<ReadOnlyCase>& info) {
                             return std::string(info.param.what);
                         });

} // namespace
