#include "SqliteStore.h"

#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

#include "SqliteUtil.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

struct Column {
    const char* name;
    const char* type;
    bool notNull;
    bool primaryKey;
};

struct Table {
    const char* name;
    const char* create;
    std::vector<Column> columns;
};

// Everything the save file holds. The analytics log shares the file so that a
// progression event and the level it reports travel together.
const std::vector<Table>& saveTables() {
    static const std::vector<Table> tables = {
        {"kv",
         "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)",
         {{"key", "TEXT", false, true}, {"value", "INTEGER", true, false}}},
        {"events",
         "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY, status TEXT NOT NULL, "
         "name TEXT NOT NULL, timestamp_ms INTEGER NOT NULL)",
         {{"id", "INTEGER", false, true},
          {"status", "TEXT", true, false},
          {"name", "TEXT", true, false},
          {"timestamp_ms", "INTEGER", true, false}}},
    };
    return tables;
}

bool sameNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; b[i] != '\0'; ++i) {
        if (i >= a.size()) return false;
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return i == a.size();
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

// Runs PRAGMA quick_check; empty on success, otherwise its first complaint.
std::string quickCheck(sqlite3* db) {
    Statement stmt(db, "PRAGMA quick_check(1)");
    if (!stmt) return sqlite3_errmsg(db);
    int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) return sqlite3_errmsg(db);
    std::string result = columnText(stmt.get(), 0);
    return result == "ok" ? std::string() : "integrity check failed: " + result;
}

// Checks the tables against what we expect and creates the missing ones.
// Empty on success, otherwise what is wrong.
std::string prepareSchema(sqlite3* db) {
    std::vector<std::string> present;
    {
        Statement list(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        if (!list) return sqlite3_errmsg(db);
        int rc;
        while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) present.push_back(columnText(list.get(), 0));
        if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
    }
    bool anyOurs = false;
    for (const Table& table : saveTables()) {
        bool exists = false;
        for (const std::string& name : present) exists = exists || name == table.name;
        if (!exists) continue;
        anyOurs = true;
        Statement info(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid");
        if (!info) return sqlite3_errmsg(db);
        sqlite3_bind_text(info.get(), 1, table.name, -1, SQLITE_STATIC);
        size_t index = 0;
        int rc;
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            if (index >= table.columns.size()) return std::string("table ") + table.name + " has extra columns";
            const Column& want = table.columns[index];
            bool notNull = sqlite3_column_int(info.get(), 2) != 0;
            bool primaryKey = sqlite3_column_int(info.get(), 3) != 0;
            if (columnText(info.get(), 0) != want.name || !sameNoCase(columnText(info.get(), 1), want.type) ||
                (want.notNull && !notNull) || primaryKey != want.primaryKey) {
                return std::string("table ") + table.name + " column " + std::to_string(index + 1) +
                       " is not " + want.name + " " + want.type;
            }
            ++index;
        }
        if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
        if (index != table.columns.size()) return std::string("table ") + table.name + " lacks columns";
    }
    if (!anyOurs && !present.empty()) return "database holds other tables and no save data";
    for (const Table& table : saveTables()) {
        if (sqlite3_exec(db, table.create, nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
    }
    return {};
}

// Judges what is at path before SQLite sees it: opening a stranger's file
// with a -wal beside it would let SQLite fold that log in or delete it, and
// the backup we keep would no longer be what the player had.
std::string precheck(const std::string& path) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return {};
    if (!fs::is_regular_file(status)) return "not a regular file";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "file cannot be read";
    char header[16] = {};
    in.read(header, sizeof header);
    std::streamsize got = in.gcount();
    if (got == 0) return {}; // an empty file is an empty database
    static const char magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    if (got < 16 || std::memcmp(header, magic, sizeof magic) != 0) return "file is not a database";
    return {};
}

// Opens path as a save database. On failure returns null and says why.
SaveDatabase tryOpen(const std::string& path, std::string* problem) {
    *problem = precheck(path);
    if (!problem->empty()) return nullptr;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    SaveDatabase db(raw, [](sqlite3* handle) { sqlite3_close_v2(handle); });
    if (rc != SQLITE_OK) {
        *problem = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return nullptr;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 2000);
    // Until the file passes, closing must not checkpoint and delete its log.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(raw, "main") == 1) {
        *problem = "file cannot be written";
        return nullptr;
    }
    // Check before anything writes to the file, so a damaged save is moved
    // aside exactly as we found it.
    *problem = quickCheck(raw);
    if (problem->empty()) *problem = prepareSchema(raw);
    if (!problem->empty()) return nullptr;
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // WAL keeps a commit to one synced append; FULL syncs the log at every
    // commit so a write survives a crash of the app or the device.
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *problem = sqlite3_errmsg(raw);
        return nullptr;
    }
    return db;
}

// Log lines stay one line whatever SQLite's message holds.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return text;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

const char* const companions[] = {"-wal", "-shm", "-journal"};

bool taken(const std::string& target) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) return true;
    for (const char* suffix : companions) {
        if (fs::exists(fs::symlink_status(target + suffix, ec))) return true;
    }
    return false;
}

// Moves the save and its companions out of the way, never over an earlier
// backup. Returns the new name of the save, or empty when it could not move.
std::string moveAside(const std::string& path, std::string* error) {
    std::string base = path + ".corrupt-" + utcStamp();
    std::string target = base;
    for (int n = 2; taken(target); ++n) target = base + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        *error = ec.message();
        return {};
    }
    for (const char* suffix : companions) {
        if (fs::exists(fs::symlink_status(path + suffix, ec))) fs::rename(path + suffix, target + suffix, ec);
    }
    return target;
}

bool anythingAt(const std::string& path) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) return true;
    for (const char* suffix : companions) {
        if (fs::exists(fs::symlink_status(path + suffix, ec))) return true;
    }
    return false;
}

} // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, std::string* note) {
    std::string scratch;
    std::string& out = note != nullptr ? *note : scratch;
    out.clear();

    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            out = "save store: cannot create folder " + parent.string() + ": " + ec.message();
            return nullptr;
        }
    }

    std::string problem;
    bool existed = anythingAt(path);
    SaveDatabase db = tryOpen(path, &problem);
    if (db) return std::unique_ptr<SqliteStore>(new SqliteStore(std::move(db), path));
    problem = oneLine(problem);
    if (!existed) {
        out = "save store: cannot create " + path + ": " + problem;
        return nullptr;
    }

    std::string moveError;
    std::string movedTo = moveAside(path, &moveError);
    if (movedTo.empty()) {
        out = "save store: " + path + " is unusable (" + problem + ") and could not be moved aside: " + moveError;
        return nullptr;
    }
    std::string freshProblem;
    db = tryOpen(path, &freshProblem);
    freshProblem = oneLine(freshProblem);
    if (!db) {
        out = "save store: " + path + " was unusable (" + problem + "), moved it to " + movedTo +
              ", but cannot create a fresh one: " + freshProblem;
        return nullptr;
    }
    out = "save store: " + path + " was unusable (" + problem + "); moved it to " + movedTo +
          " and started a fresh save";
    return std::unique_ptr<SqliteStore>(new SqliteStore(std::move(db), path));
}

SqliteStore::SqliteStore(SaveDatabase db, std::string path) : db_(std::move(db)), path_(std::move(path)) {
    sqlite3_prepare_v3(db_.get(), "SELECT value FROM kv WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &get_,
                       nullptr);
    sqlite3_prepare_v3(db_.get(),
                       "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &set_, nullptr);
}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(get_);
    sqlite3_finalize(set_);
}

int32_t SqliteStore::getInt(const std::string& key, int32_t defaultValue) {
    if (get_ == nullptr) return defaultValue;
    StatementUse use(get_);
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(get_);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) engine::Log::line("save store: cannot read \"" + key + "\": " + sqlite3_errmsg(db_.get()));
        return defaultValue;
    }
    // A hand-edited save may hold anything; we only ever write 32-bit integers.
    if (sqlite3_column_type(get_, 0) != SQLITE_INTEGER) return defaultValue;
    sqlite3_int64 value = sqlite3_column_int64(get_, 0);
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

void SqliteStore::setInt(const std::string& key, int32_t value) {
    if (set_ == nullptr) {
        engine::Log::line("save store: cannot write \"" + key + "\": " + sqlite3_errmsg(db_.get()));
        return;
    }
    StatementUse use(set_);
    sqlite3_bind_text(set_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(set_, 2, value);
    if (sqlite3_step(set_) != SQLITE_DONE) {
        engine::Log::line("save store: cannot write \"" + key + "\": " + sqlite3_errmsg(db_.get()));
    }
}

bool SqliteStore::hasKey(const std::string& key) {
    if (get_ == nullptr) return false;
    StatementUse use(get_);
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    return sqlite3_step(get_) == SQLITE_ROW;
}

} // namespace platform
