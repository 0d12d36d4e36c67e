#pragma once
// Looks at a save from outside the store, as another program would, and runs
// checks as the player's own user.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace storetest {

// What a fresh connection finds in the save; -1 when the key is absent.
inline int32_t storedValue(const std::string& path, const char* key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
    int32_t value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// Read-only files mean nothing to root, so under root the checks run in a
// child that has given up its privileges, as a player's game would run. The
// body returns what went wrong, empty when nothing did.
template <typename Body>
void asPlayer(const std::filesystem::path& dir, Body body) {
    if (geteuid() != 0) {
        EXPECT_EQ(body(), "");
        return;
    }
    EXPECT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (!std::filesystem::is_symlink(e.path())) {
            EXPECT_EQ(chown(e.path().c_str(), 65534, 65534), 0);
        }
    }
    EXPECT_EXIT(
        {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            const std::string wrong = body();
            std::fputs(wrong.c_str(), stderr);
            _exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace storetest
