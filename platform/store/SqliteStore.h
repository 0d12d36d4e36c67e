#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Services.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// The save database's connection, shared by the store and the analytics log so
// that neither can outlive the handle the other uses.
using SaveDatabase = std::shared_ptr<sqlite3>;

// The game's key-value store in the save database, table kv(key, value).
// The whole table is read at open and kept in memory; every write is committed
// and synced before it returns. When the save cannot be written (disk full, a
// read-only file or folder, another program holding a lock, an I/O error) the
// values stay in memory, every later write retries them all in one step, and
// saveProblem() says so until a write gets through.
class SqliteStore : public engine::KeyValueStore {
public:
    struct Options {
        int busyTimeoutMs = 2000; // how long a lock held by someone else is waited for
        std::string vfs;          // SQLite VFS by name; empty for the default (tests inject faults)
        int recheckDelayMs = 150; // a save that looks damaged is looked at again this much later
    };

    // Opens (or creates) the save file at path, creating its parent folders.
    // A file that SQLite shows is not our save (not a database, damaged, wrong
    // tables, or not a file at all) is moved aside to "<path>.corrupt-<UTC time>"
    // together with its -wal, -shm and -journal companions, and a fresh save is
    // started. A save that merely cannot be used right now is left exactly as it
    // is: the store plays on with what it could read. *note (if given) receives
    // one line about either. Never returns null.
    static std::unique_ptr<SqliteStore> open(const std::string& path, std::string* note);
    static std::unique_ptr<SqliteStore> open(const std::string& path, std::string* note, const Options& options);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    using engine::KeyValueStore::getInt;
    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    void setInts(const engine::KeyValues& values) override;
    bool hasKey(const std::string& key) override;
    std::string saveProblem() const override;

    // Null while the save cannot be opened.
    const SaveDatabase& database() const { return db_; }
    const std::string& path() const { return path_; }
    // Values written since the save last took a write.
    size_t unsavedCount() const { return pending_.size(); }
    // Called right after each write that reached the save file (a browser copies
    // the file to its own storage then, not a frame later).
    void onCommitted(std::function<void()> listener) { committed_ = std::move(listener); }

private:
    SqliteStore(std::string path, Options options);

    // Writes everything pending in one transaction; false (problem_ set) when it could not.
    bool flush();
    bool reconnect();
    void setProblem(const std::string& reason, const std::string& detail);

    SaveDatabase db_;
    std::string path_;
    Options options_;
    std::map<std::string, int32_t> values_;
    std::map<std::string, int32_t> pending_;
    // False when the save's contents could not be read: then nothing is ever
    // written over a save that holds progress this run has not seen.
    bool loaded_ = false;
    std::string reason_; // for the player, empty while saving works
    std::string detail_; // for the log
    int failedWrites_ = 0;
    std::function<void()> committed_;
};

} // namespace platform
