#include "SqliteStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "SqliteUtil.h"
#include "ValueRanges.h"
#include "engine/FileText.h"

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

// The text SQLite keeps in sqlite_master for a table that table.create made.
std::string storedText(const Table& table) {
    static const std::string ifNew = "CREATE TABLE IF NOT EXISTS ";
    const std::string create = table.create;
    return create.rfind(ifNew, 0) == 0 ? "CREATE TABLE " + create.substr(ifNew.size()) : create;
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

// What opening the save found. Unusable: SQLite shows the file is not our
// save, so it may be moved aside. Unavailable: the save may well be fine but
// cannot be used right now (full disk, lock, read-only, I/O error); it is
// never touched.
enum class Verdict { Ok, Unusable, Unavailable };

struct Opened {
    SaveDatabase db;
    Verdict verdict = Verdict::Ok;
    int code = SQLITE_OK; // SQLite's (extended) code behind an unavailable save
    std::string problem;  // for the log
    bool read = false;    // rows holds the save's values
    std::map<std::string, int32_t> rows;
};

// A path as the path part of a file: URI, with the characters that URIs
// give a meaning escaped.
std::string uriPath(const std::string& path) {
    std::string out;
    const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool provesDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Records a failed SQLite call on db as either verdict. Only a failure that
// both the call's result and the connection's error code call damage proves
// the file unusable; a lock, a full disk or anything unclear keeps it.
void failWith(Opened& o, sqlite3* db, int rc) {
    o.code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    if (o.code == SQLITE_OK) o.code = rc;
    const bool callSaysDamage =
        rc == SQLITE_ERROR || provesDamage(rc); // SQLITE_ERROR: a statement that did not prepare
    o.verdict = provesDamage(o.code) && callSaysDamage ? Verdict::Unusable : Verdict::Unavailable;
    o.problem =
        std::string(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + " (" + std::to_string(o.code) + ")";
}

void unusable(Opened& o, std::string problem) {
    o.verdict = Verdict::Unusable;
    o.problem = std::move(problem);
}

// Judges what is at path before SQLite sees it: opening a stranger's file
// with a -wal beside it would let SQLite fold that log in or delete it, and
// the backup we keep would no longer be what the player had.
void precheck(const std::string& path, Opened& o) {
    std::error_code ec;
    fs::file_status link = fs::symlink_status(path, ec);
    if (!fs::exists(link)) return;
    fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return unusable(o, "a link to nothing");
    if (!fs::is_regular_file(status)) return unusable(o, "not a regular file");
    engine::FileReader in(path);
    if (!in) {
        o.verdict = Verdict::Unavailable;
        o.code = SQLITE_CANTOPEN;
        o.problem = "the file cannot be read";
        return;
    }
    const std::string header = in.readAt(0, 16);
    if (header.empty()) return; // an empty file is an empty database
    static const char magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    if (header.size() < 16 || std::memcmp(header.data(), magic, sizeof magic) != 0)
        unusable(o, "file is not a database");
}

// Lists the tables that exist and checks that kv, where present, can be read
// and written: a key column that is the primary key and an integer value
// column. A newer version's extra columns and tables are kept and left alone;
// a table of ours in another shape is only said, since the kv table holds
// the progress.
bool checkSchema(sqlite3* db, Opened& o, std::vector<std::string>& present) {
    // What each table was made with: a table exactly as this version makes it
    // needs no look at its columns.
    std::map<std::string, std::string> made;
    {
        Statement list(db,
                       "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                       "ESCAPE '\\'");
        if (!list) {
            failWith(o, db, SQLITE_ERROR);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
            present.push_back(columnText(list.get(), 0));
            made[present.back()] = columnText(list.get(), 1);
        }
        if (rc != SQLITE_DONE) {
            failWith(o, db, rc);
            return false;
        }
    }
    bool anyOurs = false;
    for (const Table& table : saveTables()) {
        auto stored = made.find(table.name);
        if (stored == made.end()) continue;
        anyOurs = true;
        if (stored->second == storedText(table)) continue;
        Statement info(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid");
        if (!info) {
            failWith(o, db, SQLITE_ERROR);
            return false;
        }
        sqlite3_bind_text(info.get(), 1, table.name, -1, SQLITE_STATIC);
        std::vector<bool> found(table.columns.size(), false);
        int keyParts = 0;
        std::string wrong;
        int rc;
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            const std::string name = columnText(info.get(), 0);
            const bool primaryKey = sqlite3_column_int(info.get(), 3) != 0;
            keyParts += primaryKey ? 1 : 0;
            for (size_t i = 0; i < table.columns.size(); ++i) {
                const Column& want = table.columns[i];
                if (name != want.name) continue;
                found[i] = true;
                const bool notNull = sqlite3_column_int(info.get(), 2) != 0;
                if (!sameNoCase(columnText(info.get(), 1), want.type) || (want.notNull && !notNull) ||
                    primaryKey != want.primaryKey) {
                    wrong = std::string("column ") + want.name + " is not " + want.type;
                }
            }
        }
        if (rc != SQLITE_DONE) {
            failWith(o, db, rc);
            return false;
        }
        for (size_t i = 0; i < found.size() && wrong.empty(); ++i)
            if (!found[i]) wrong = std::string("it lacks column ") + table.columns[i].name;
        if (wrong.empty() && keyParts != 1) wrong = "its primary key is not one column";
        if (wrong.empty()) continue;
        if (std::string(table.name) == "kv") {
            unusable(o, "table kv: " + wrong);
            return false;
        }
        engine::Log::line(std::string("save store: table ") + table.name + " is in another shape (" + wrong +
                          "); it is kept as it is and not used");
    }
    if (!anyOurs && !present.empty()) {
        unusable(o, "database holds other tables and no save data");
        return false;
    }
    return true;
}

// Reads the whole kv table. A hand-edited save may hold anything; we only
// ever write 32-bit integers, so other values are clamped or skipped, and said so.
bool readRows(sqlite3* db, Opened& o) {
    Statement select(db, "SELECT key, value FROM kv");
    if (!select) {
        failWith(o, db, SQLITE_ERROR);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        std::string key = text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(select.get(), 0))) : "";
        if (sqlite3_column_type(select.get(), 1) != SQLITE_INTEGER) {
            engine::Log::line("save store: \"" + oneLine(key) + "\" does not hold a whole number; ignored");
            continue;
        }
        sqlite3_int64 value = sqlite3_column_int64(select.get(), 1);
        constexpr sqlite3_int64 lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        if (value < lo || value > hi) {
            engine::Log::line("save store: \"" + oneLine(key) + "\" holds " + std::to_string(value) +
                              ", outside 32 bits; using " + std::to_string(value < lo ? lo : hi));
            value = value < lo ? lo : hi;
        }
        o.rows[key] = static_cast<int32_t>(value);
    }
    if (rc != SQLITE_DONE) {
        failWith(o, db, rc);
        o.rows.clear();
        return false;
    }
    o.read = true;
    return true;
}

// nothingThere: the caller has just seen nothing at path (nor any log of a
// save), which spares the file system's being asked again.
Opened openSave(const std::string& path, const SqliteStore::Options& options, bool nothingThere = false) {
    Opened o;
    if (!nothingThere) precheck(path, o);
    if (o.verdict != Verdict::Ok) return o;
    // SQLite would create its log files beside a save it cannot write, with the
    // save's own read-only mode, and they would outlive the problem. So a save
    // that cannot be written is only read, through a connection that creates
    // nothing (and takes no locks when no log is waiting to be read).
    std::error_code ec;
    const bool exists = !nothingThere && fs::exists(fs::symlink_status(path, ec));
    // A save that was not there before this open (nor any log of one) holds
    // nothing to check or read.
    const bool fresh = nothingThere || (!exists && !anythingAt(path));
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    const bool writable = ::access(folder.c_str(), W_OK) == 0 && (!exists || ::access(path.c_str(), W_OK) == 0);
    if (!writable && !exists) {
        o.verdict = Verdict::Unavailable;
        o.code = SQLITE_READONLY;
        o.problem = "the folder cannot be written";
        o.read = true; // there is nothing to read
        return o;
    }
    std::string uri = "file:" + uriPath(path);
    int flags = SQLITE_OPEN_URI | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (!writable) {
        flags = SQLITE_OPEN_URI | SQLITE_OPEN_READONLY;
        uri += fs::exists(fs::symlink_status(path + "-wal", ec)) ? "?mode=ro" : "?immutable=1";
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &raw, flags, options.vfs.empty() ? nullptr : options.vfs.c_str());
    SaveDatabase db(raw, [](sqlite3* handle) { sqlite3_close_v2(handle); });
    if (rc != SQLITE_OK) {
        failWith(o, raw, rc);
        return o;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, options.busyTimeoutMs);
    // Until the file passes, closing must not checkpoint and delete its log.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Checked and read before anything writes to the file, so a damaged save
    // is moved aside exactly as we found it.
    std::vector<std::string> present;
    if (fresh) {
        o.read = true;
    } else {
        Statement check(raw, "PRAGMA quick_check(1)");
        if (!check) {
            failWith(o, raw, SQLITE_ERROR);
            return o;
        }
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) {
            failWith(o, raw, rc);
            return o;
        }
        std::string result = columnText(check.get(), 0);
        if (result != "ok") {
            unusable(o, "integrity check failed: " + result);
            return o;
        }
        if (!checkSchema(raw, o, present)) return o;
        bool hasKv = false;
        for (const std::string& name : present) hasKv = hasKv || name == "kv";
        if (hasKv) {
            if (!readRows(raw, o)) return o;
        } else {
            o.read = true;
        }
    }

    if (!writable || sqlite3_db_readonly(raw, "main") == 1) {
        o.verdict = Verdict::Unavailable;
        o.code = SQLITE_READONLY;
        o.problem = "the file or its folder cannot be written";
        return o;
    }
    // WAL keeps a commit to one synced append; FULL syncs the log at every
    // commit so a write survives a crash of the app or the device. Set before
    // the tables are made, so that making them is such a commit too. The web
    // build's SQLite has no WAL and syncs FULL by default: a page's file is in
    // memory until the page copies it to the browser's storage after the
    // commit, and no pragma there spares a first visit SQLite's pragma code.
#ifndef __EMSCRIPTEN__
    rc = sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // The save is small: a page cache of 512 KB holds it, however many levels,
    // analytics rows and notifications it gathers (SQLite's default is 2 MB).
    if (rc == SQLITE_OK) rc = sqlite3_exec(raw, "PRAGMA cache_size=-512", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        failWith(o, raw, rc);
        return o;
    }
#endif
    // The tables that are missing, made in one transaction.
    std::string make;
    for (const Table& table : saveTables()) {
        if (std::find(present.begin(), present.end(), table.name) == present.end())
            make += std::string(table.create) + ";";
    }
    if (!make.empty()) {
        rc = sqlite3_exec(raw, ("BEGIN;" + make + "COMMIT").c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            failWith(o, raw, rc);
            if (!sqlite3_get_autocommit(raw)) sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
            return o;
        }
    }
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    o.db = std::move(db);
    return o;
}

// The player's words for why saving stopped.
std::string reasonFor(int code) {
    switch (code & 0xff) {
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH: return "the save file or its folder is read-only";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "another program is using the save";
    default: return "the disk reported an error";
    }
}

std::string reasonForErrno(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EACCES:
    case EPERM:
    case EROFS: return "the save file or its folder is read-only";
    default: return "the disk reported an error";
    }
}

// A lock or a full disk may pass while the connection stays good; after
// anything else the connection is opened afresh at the next try.
bool keepsConnection(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL;
}

bool isBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

using Rows = std::map<std::string, int32_t>;

// What a failed try on the save says, for the player and for the log.
struct Failure {
    int code = SQLITE_OK;
    std::string detail;
};

Failure failureOf(sqlite3* db, int rc) {
    Failure f;
    f.code = sqlite3_extended_errcode(db);
    if (f.code == SQLITE_OK) f.code = rc;
    f.detail = oneLine(sqlite3_errmsg(db));
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return f;
}

bool upsert(sqlite3* db, const Rows& rows, Failure& failure) {
    Statement statement(db,
                        "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                        "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!statement) {
        failure = failureOf(db, SQLITE_ERROR);
        return false;
    }
    for (const auto& [key, value] : rows) {
        sqlite3_bind_text(statement.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(statement.get(), 2, value);
        const int rc = sqlite3_step(statement.get());
        sqlite3_reset(statement.get());
        if (rc != SQLITE_DONE) {
            failure = failureOf(db, rc);
            return false;
        }
    }
    return true;
}

// Stores rows in one transaction, waiting up to waitMs for a lock held elsewhere.
bool writeRows(sqlite3* db, const Rows& rows, int waitMs, Failure& failure) {
    sqlite3_busy_timeout(db, waitMs);
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bool ok = rc == SQLITE_OK;
    if (!ok) failure = failureOf(db, rc);
    if (ok) ok = upsert(db, rows, failure);
    if (ok) {
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        ok = rc == SQLITE_OK;
        if (!ok) failure = failureOf(db, rc);
    }
    return ok;
}

int32_t mergedValue(engine::MergeRule rule, const int32_t* stored, int32_t base, int32_t latest) {
    if (stored == nullptr) return latest;
    switch (rule) {
    case engine::MergeRule::Higher: return std::max(*stored, latest);
    case engine::MergeRule::Change: {
        const int64_t sum = int64_t{*stored} + (int64_t{latest} - base);
        return static_cast<int32_t>(
            std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    case engine::MergeRule::Latest: break;
    }
    return latest;
}

} // namespace

bool SqliteStore::freshAt(const std::string& path) { return !anythingAt(path); }

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, std::string* note) {
    return open(path, note, Options{});
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, std::string* note, const Options& options) {
    std::string scratch;
    std::string& out = note != nullptr ? *note : scratch;
    out.clear();
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, options));

    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            // Nothing can be stored there yet, so nothing stored can be overwritten.
            store->loaded_ = true;
            store->setProblem(reasonForErrno(ec.value()),
                              "cannot create folder " + parent.string() + ": " + ec.message());
            out = "save store: cannot create folder " + parent.string() + ": " + ec.message() +
                  "; playing on without saving";
            return store;
        }
    }

    bool existed = !freshAt(path);
    Opened opened = openSave(path, options, !existed);
    if (opened.verdict == Verdict::Unusable && existed) {
        // Another program finishing its own write can show a good save half
        // changed for a moment; only a save that still looks damaged a moment
        // later is moved.
        std::this_thread::sleep_for(std::chrono::milliseconds(options.recheckDelayMs));
        Opened again = openSave(path, options);
        if (again.verdict != Verdict::Unusable) opened = std::move(again);
    }
    if (opened.verdict == Verdict::Unusable && existed) {
        const std::string problem = oneLine(opened.problem);
        std::string moveError;
        std::string movedTo = moveAside(path, &moveError);
        if (movedTo.empty()) {
            store->setProblem(reasonForErrno(EACCES), "unusable save could not be moved aside: " + moveError);
            out = "save store: " + path + " is unusable (" + problem + ") and could not be moved aside: " + moveError +
                  "; it is left as it is and nothing is saved";
            return store;
        }
        opened = openSave(path, options);
        if (opened.verdict == Verdict::Ok) {
            out = "save store: " + path + " was unusable (" + problem + "); moved it to " + movedTo +
                  " and started a fresh save";
        } else {
            out = "save store: " + path + " was unusable (" + problem + "), moved it to " + movedTo +
                  ", but cannot create a fresh one: " + oneLine(opened.problem);
            store->loaded_ = true; // nothing is at path any more
        }
    }

    switch (opened.verdict) {
    case Verdict::Ok:
        store->db_ = std::move(opened.db);
        sqlite3_busy_timeout(store->db_.get(), options.sharedBusyMs);
        store->values_ = std::move(opened.rows);
        store->loaded_ = true;
        break;
    case Verdict::Unusable: // only when nothing existed before, or nothing fresh could be made
        store->loaded_ = true;
        store->setProblem(reasonFor(SQLITE_CANTOPEN), oneLine(opened.problem));
        if (out.empty()) out = "save store: cannot create " + path + ": " + oneLine(opened.problem);
        break;
    case Verdict::Unavailable:
        store->values_ = std::move(opened.rows);
        store->loaded_ = opened.read || !existed;
        store->setProblem(reasonFor(opened.code), oneLine(opened.problem));
        if (out.empty()) {
            out = "save store: " + path + " cannot be used right now (" + oneLine(opened.problem) +
                  "); it is kept as it is, " +
                  (opened.read ? "playing on with the progress read from it"
                               : "playing on in memory; what this session changes joins the save once it can be "
                                 "read");
        }
        break;
    }
    return store;
}

struct SqliteStore::Writer {
    mutable std::mutex mutex;
    std::condition_variable wake;         // the writer thread waits here
    mutable std::condition_variable done; // waitUntilSaved waits here
    std::chrono::steady_clock::time_point retryAt{};
    bool stop = false;
    std::thread thread;
};

SqliteStore::SqliteStore(std::string path, Options options)
    : path_(std::move(path)), options_(std::move(options)), writer_(std::make_unique<Writer>()) {}

SqliteStore::~SqliteStore() {
    {
        std::lock_guard<std::mutex> lock(writer_->mutex);
        writer_->stop = true;
    }
    writer_->wake.notify_all();
    if (writer_->thread.joinable()) writer_->thread.join();
    // The last try may wait: the game is ending, no frame is left to keep.
    if (!loaded_) {
        if (!journalBase_.empty()) mergeJournal(options_.busyTimeoutMs, false);
        return;
    }
    if (pending_.empty()) return;
    if (!db_) {
        Opened opened = openSave(path_, options_);
        if (opened.verdict == Verdict::Ok) db_ = std::move(opened.db);
    }
    Failure failure;
    if (db_ && writeRows(db_.get(), pending_, options_.busyTimeoutMs, failure)) {
        if (!reason_.empty())
            engine::Log::failure("save store: saving to " + path_ + " works again at exit; nothing was lost");
        return;
    }
    engine::Log::failure("save store: " + std::to_string(pending_.size()) + " values could not be saved to " + path_ +
                         " before the game ended" + (failure.detail.empty() ? "" : ": " + failure.detail));
}

int32_t SqliteStore::getInt(const std::string& key, int32_t defaultValue) {
    auto it = values_.find(key);
    if (it != values_.end()) return it->second;
    // What the game takes for an absent key is what its next write builds on.
    if (!loaded_) lastDefault_[key] = defaultValue;
    return defaultValue;
}

bool SqliteStore::hasKey(const std::string& key) { return values_.count(key) != 0; }

void SqliteStore::setInt(const std::string& key, int32_t value) { setInts({{key, value}}); }

void SqliteStore::setInts(const engine::KeyValues& values) {
    {
        std::lock_guard<std::mutex> lock(writer_->mutex);
        for (const engine::KeyValue& kv : values) {
            if (!loaded_ && !journalBase_.count(kv.key)) {
                auto seen = values_.find(kv.key);
                auto assumed = lastDefault_.find(kv.key);
                journalBase_[kv.key] = seen != values_.end()           ? seen->second
                                       : assumed != lastDefault_.end() ? assumed->second
                                                                       : 0;
            }
            values_[kv.key] = kv.value;
            pending_[kv.key] = kv.value;
        }
    }
    tryNow();
}

std::string SqliteStore::saveProblem() const {
    std::lock_guard<std::mutex> lock(writer_->mutex);
    return reason_.empty() ? std::string() : "Your progress can't be saved right now: " + reason_;
}

bool SqliteStore::saved() const {
    std::lock_guard<std::mutex> lock(writer_->mutex);
    return pending_.empty() && inflight_.empty();
}

size_t SqliteStore::unsavedCount() const {
    std::lock_guard<std::mutex> lock(writer_->mutex);
    size_t count = inflight_.size();
    for (const auto& entry : pending_) count += inflight_.count(entry.first) ? 0 : 1;
    return count;
}

bool SqliteStore::waitUntilSaved(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(writer_->mutex);
    return writer_->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return pending_.empty() && inflight_.empty(); });
}

void SqliteStore::setRules(engine::SaveRules rules) {
    rules_ = std::move(rules);
    bringIntoRange(values_, rules_);
}

// Called with the mutex held.
void SqliteStore::setProblem(const std::string& reason, const std::string& detail) {
    ++failedWrites_;
    if (reason == reason_ && detail == detail_) return;
    reason_ = reason;
    detail_ = detail;
    engine::Log::failure("save store: cannot save to " + path_ + ": " + detail + "; " +
                         std::to_string(pending_.size() + inflight_.size()) +
                         " values kept in memory and retried until they get through");
}

// Called with the mutex held, after a commit that left nothing unsaved.
void SqliteStore::clearProblem() {
    if (reason_.empty()) return;
    engine::Log::failure("save store: saving to " + path_ + " works again after " + std::to_string(failedWrites_) +
                         " failed attempts; nothing was lost");
    reason_.clear();
    detail_.clear();
    failedWrites_ = 0;
}

void SqliteStore::startWriter() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // One thread on the page: the next change and the page's own sync retry.
    return;
#else
    if (!writer_->thread.joinable()) writer_->thread = std::thread([this] { writerLoop(); });
#endif
}

void SqliteStore::tryNow() {
    if (!loaded_) {
        mergeJournal(0, true);
        return;
    }
    Rows batch;
    {
        std::lock_guard<std::mutex> lock(writer_->mutex);
        // The writer thread has it in hand; it takes what came since as soon as it is done.
        if (committing_ || pending_.empty()) return;
        batch.swap(pending_);
        inflight_ = batch;
        committing_ = true;
    }
    Options noWait = options_;
    noWait.busyTimeoutMs = 0;
    Failure failure;
    bool connected = db_ != nullptr;
    if (!connected) {
        Opened opened = openSave(path_, noWait);
        connected = opened.verdict == Verdict::Ok;
        if (connected) {
            db_ = std::move(opened.db);
        } else {
            failure.code = opened.verdict == Verdict::Unavailable ? opened.code : SQLITE_CANTOPEN;
            failure.detail = oneLine(opened.problem);
        }
    }
    // Never a wait on the game's thread: a lock held elsewhere fails at once.
    const bool ok = connected && writeRows(db_.get(), batch, 0, failure);
    if (db_) sqlite3_busy_timeout(db_.get(), options_.sharedBusyMs);
    if (!ok && connected && !keepsConnection(failure.code)) db_.reset();

    std::unique_lock<std::mutex> lock(writer_->mutex);
    committing_ = false;
    inflight_.clear();
    if (ok) {
        if (pending_.empty()) clearProblem();
        writer_->done.notify_all();
        lock.unlock();
        if (committed_) committed_();
        return;
    }
    for (auto& [key, value] : batch) pending_.emplace(key, value); // a newer value stays
    // A lock is normal for a moment: the writer thread waits it out, and only a
    // wait that fails there tells the player.
    if (isBusy(failure.code)) {
        writer_->retryAt = std::chrono::steady_clock::now();
    } else {
        setProblem(reasonFor(failure.code), failure.detail);
        writer_->retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.retryDelayMs);
    }
    startWriter();
    writer_->wake.notify_all();
}

void SqliteStore::writerLoop() {
    SaveDatabase connection; // the writer thread's own
    std::unique_lock<std::mutex> lock(writer_->mutex);
    for (;;) {
        if (writer_->stop) return;
        if (!loaded_ || committing_ || pending_.empty()) {
            writer_->wake.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < writer_->retryAt) {
            writer_->wake.wait_until(lock, writer_->retryAt);
            continue;
        }
        Rows batch;
        batch.swap(pending_);
        inflight_ = batch;
        committing_ = true;
        lock.unlock();

        Failure failure;
        if (!connection) {
            Opened opened = openSave(path_, options_);
            if (opened.verdict == Verdict::Ok) {
                connection = std::move(opened.db);
            } else {
                failure.code = opened.verdict == Verdict::Unavailable ? opened.code : SQLITE_CANTOPEN;
                failure.detail = oneLine(opened.problem);
            }
        }
        const bool ok = connection && writeRows(connection.get(), batch, options_.busyTimeoutMs, failure);
        if (!ok && connection && !keepsConnection(failure.code)) connection.reset();

        lock.lock();
        committing_ = false;
        inflight_.clear();
        if (ok) {
            if (pending_.empty()) clearProblem();
            writer_->done.notify_all();
            continue;
        }
        for (auto& [key, value] : batch) pending_.emplace(key, value);
        setProblem(reasonFor(failure.code), failure.detail);
        writer_->retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.retryDelayMs);
    }
}

// The session could not read the save at open. Once it can be read and
// written, what the session changed joins what the save holds, in the same
// transaction that reads it: by each key's rule, so that coins earned or spent
// are added to the stored balance, the higher level and every unlock are kept,
// and nothing stored is written over unseen.
bool SqliteStore::mergeJournal(int waitMs, bool tellGame) {
    Options options = options_;
    options.busyTimeoutMs = waitMs;
    if (!db_) {
        Opened opened = openSave(path_, options);
        if (opened.verdict != Verdict::Ok) {
            std::lock_guard<std::mutex> lock(writer_->mutex);
            setProblem(opened.verdict == Verdict::Unavailable ? reasonFor(opened.code) : reason_,
                       oneLine(opened.problem));
            return false;
        }
        db_ = std::move(opened.db);
    }
    sqlite3* db = db_.get();
    Failure failure;
    Opened read;
    Rows merged;
    bool ok = true;
    sqlite3_busy_timeout(db, waitMs);
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        failure = failureOf(db, rc);
        ok = false;
    }
    if (ok && !readRows(db, read)) {
        failure = failureOf(db, SQLITE_ERROR);
        if (failure.detail.empty()) failure.detail = oneLine(read.problem);
        ok = false;
    }
    if (ok && !rules_.merge && !read.rows.empty()) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        std::lock_guard<std::mutex> lock(writer_->mutex);
        setProblem(reason_, "the save became readable but holds progress this run did not load; left untouched");
        sqlite3_busy_timeout(db, options_.sharedBusyMs);
        return false;
    }
    if (ok) {
        for (auto& [key, value] : read.rows)
            if (rules_.valid) value = rules_.valid(key, value);
        for (const auto& [key, base] : journalBase_) {
            auto stored = read.rows.find(key);
            const engine::MergeRule rule = rules_.merge ? rules_.merge(key) : engine::MergeRule::Latest;
            int32_t value =
                mergedValue(rule, stored == read.rows.end() ? nullptr : &stored->second, base, values_.at(key));
            merged[key] = rules_.valid ? rules_.valid(key, value) : value;
        }
        ok = upsert(db, merged, failure);
    }
    if (ok) {
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        ok = rc == SQLITE_OK;
        if (!ok) failure = failureOf(db, rc);
    }
    sqlite3_busy_timeout(db, options_.sharedBusyMs);
    if (!ok) {
        if (!keepsConnection(failure.code)) db_.reset();
        std::lock_guard<std::mutex> lock(writer_->mutex);
        setProblem(reasonFor(failure.code), failure.detail);
        return false;
    }
    const size_t count = merged.size();
    {
        std::lock_guard<std::mutex> lock(writer_->mutex);
        values_ = std::move(read.rows);
        for (auto& [key, value] : merged) values_[key] = value;
        journalBase_.clear();
        lastDefault_.clear();
        pending_.clear();
        loaded_ = true;
        engine::Log::failure("save store: " + path_ + " can be read again; merged the " + std::to_string(count) +
                             " values this session changed into it");
        reason_.clear();
        detail_.clear();
        failedWrites_ = 0;
        writer_->done.notify_all();
    }
    if (tellGame && rules_.reloaded) rules_.reloaded();
    if (tellGame && committed_) committed_();
    return true;
}

} // namespace platform
