// The save cannot be used when the game starts: a full disk, a failing drive,
// a lock held by another program, a read-only file. The player plays and buys
// meanwhile; once the fault clears, everything of the session reaches the
// save, at the next change or at a normal exit, and nothing stored is lost.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "FaultVfs.h"
#include "SaveProbe.h"
#include "TempDir.h"
#include "platform/store/SqliteStore.h"
#include "state/SaveRules.h"

using platform::SqliteStore;
using storetest::Fault;
using storetest::FaultVfs;
using storetest::storedValue;
using storetest::TempDir;

namespace {

// What the session does during the fault, as the game does it: reads at load,
// then a won level, two 500-coin bundles, a 400-coin wallpaper, a hint spent.
void playAndBuy(SqliteStore& store) {
    const int32_t level = store.getInt("levelNo", 1);
    int32_t score = store.getInt("Score", 0);
    const int32_t hints = store.getInt("Hints", 1);
    store.setInts({{"levelNo", level + 1}, {"Score", score += 100}});
    store.setInt("Score", score += 500);
    store.setInt("Score", score += 500);
    store.setInts({{"Score", score -= 400}, {"wallpaper_5", 1}, {"currentwallpaper", 5}});
    store.setInt("Hints", hints - 1);
}

struct StartFault {
    const char* what;
    std::function<void(const std::string& path)> set;
    std::function<void(const std::string& path)> clear;
    bool readAtOpen; // the progress shows during the fault
};

void PrintTo(const StartFault& f, std::ostream* out) { *out << f.what; }

sqlite3* g_holder = nullptr; // the other program's connection

const StartFault kFaults[] = {
    {"DiskFull", [](const std::string&) { FaultVfs::set(Fault::DiskFull); },
     [](const std::string&) { FaultVfs::set(Fault::None); }, false},
    {"WriteError", [](const std::string&) { FaultVfs::set(Fault::WriteError); },
     [](const std::string&) { FaultVfs::set(Fault::None); }, false},
    {"ReadError", [](const std::string&) { FaultVfs::set(Fault::ReadError); },
     [](const std::string&) { FaultVfs::set(Fault::None); }, false},
    {"LockedByAnotherProgram",
     [](const std::string& path) {
         sqlite3_open(path.c_str(), &g_holder);
         sqlite3_exec(g_holder,
                      "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                      "UPDATE kv SET value = value WHERE key = 'levelNo'",
                      nullptr, nullptr, nullptr);
     },
     [](const std::string&) {
         sqlite3_exec(g_holder, "ROLLBACK", nullptr, nullptr, nullptr);
         sqlite3_close(g_holder);
     },
     false},
    {"ReadOnlyFile", [](const std::string& path) { chmod(path.c_str(), 0444); },
     [](const std::string& path) { chmod(path.c_str(), 0644); }, true},
};

enum class Ending { NextChange, Exit };

class StartFaultTest : public ::testing::TestWithParam<std::tuple<StartFault, Ending>> {};

TEST_P(StartFaultTest, SessionReachesTheSaveOnceItClears) {
    const StartFault& fault = std::get<0>(GetParam());
    const Ending ending = std::get<1>(GetParam());
    TempDir dir;
    const std::string path = dir.file("save.db");
    SqliteStore::open(path, nullptr)
        ->setInts({{"levelNo", 12},
                   {"levelIntervels", 15},
                   {"Score", 900},
                   {"Hints", 3},
                   {"wallpaper_2", 1},
                   {"currentwallpaper", 2}});
    storetest::asPlayer(dir.path(), [&] {
        std::string wrong;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) wrong += std::string(fault.what) + ": " + what + "\n";
        };
        SqliteStore::Options options;
        options.busyTimeoutMs = 50;
        options.retryDelayMs = 60000; // only the ending stores anything
        options.vfs = FaultVfs::install();
        int reloads = 0;
        fault.set(path);
        std::string note;
        auto store = SqliteStore::open(path, &note, options);
        store->setRules({SaveKeys::mergeRule, SaveKeys::validValue, [&] { ++reloads; }});
        check(!store->saveProblem().empty() || fault.readAtOpen, "the player is told: " + note);
        check((store->getInt("levelNo", 1) == 12) == fault.readAtOpen, "progress shows as far as it was read");
        playAndBuy(*store);
        check(!store->saveProblem().empty(), "the failed writes are said");
        check(!store->saved(), "nothing is stored during the fault");
        fault.clear(path);
        check(storedValue(path, "Score") == 900, "the save is untouched until it can be used");

        if (ending == Ending::NextChange) {
            store->setInt("vibration", 0);
            check(store->saved() && store->saveProblem().empty(), "the next change gets through");
            check(store->getInt("Score", 0) == 1600, "the game sees the merged coins");
            check(store->getInt("levelNo", 0) == (fault.readAtOpen ? 13 : 12), "and the level");
            check(reloads == (fault.readAtOpen ? 0 : 1), "the game is told once when values change under it");
        }
        store.reset();
        check(storedValue(path, "levelNo") == (fault.readAtOpen ? 13 : 12),
              "the higher level: " + std::to_string(storedValue(path, "levelNo")));
        check(storedValue(path, "levelIntervels") == 15, "the bar's base stays");
        check(storedValue(path, "Score") == 1600,
              "coins by their change: " + std::to_string(storedValue(path, "Score")));
        check(storedValue(path, "Hints") == 2, "the hint spent: " + std::to_string(storedValue(path, "Hints")));
        check(storedValue(path, "wallpaper_2") == 1 && storedValue(path, "wallpaper_5") == 1,
              "both the stored and the bought wallpaper");
        check(storedValue(path, "currentwallpaper") == 5, "the session's choice");
        return wrong;
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, StartFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kFaults),
                                            ::testing::Values(Ending::NextChange, Ending::Exit)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) == Ending::Exit ? "ThenExit" : "ThenNextChange");
                         });

} // namespace
