#pragma once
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
// Every write is committed and synced before setInt returns.
class SqliteStore : public engine::KeyValueStore {
public:
    // Opens (or creates) the save file at path, creating its parent folders.
    // A file that cannot be used as our save (not a database, damaged, wrong
    // tables, or not a file at all) is moved aside to "<path>.corrupt-<UTC time>"
    // together with its -wal, -shm and -journal companions, and a fresh save is
    // started; *note (if given) then receives one line saying so. Returns null,
    // with the reason in *note, only when no save can be created at path.
    static std::unique_ptr<SqliteStore> open(const std::string& path, std::string* note);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    using engine::KeyValueStore::getInt;
    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    bool hasKey(const std::string& key) override;

    const SaveDatabase& database() const { return db_; }
    const std::string& path() const { return path_; }

private:
    SqliteStore(SaveDatabase db, std::string path);

    SaveDatabase db_;
    std::string path_;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
};

} // namespace platform
