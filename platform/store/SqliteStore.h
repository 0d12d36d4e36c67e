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
// The whole table is read at open and kept in memory. A write is committed and
// synced before it returns when the save is free; the game's thread never waits
// for a lock. When the save cannot be written right now (disk full, a
// read-only file or folder, another program holding a lock, an I/O error) the
// values stay in memory, a writer thread of the store retries them all in one
// step until they get through, and saveProblem() says so meanwhile. A save
// whose contents could not be read at open is never written over: what the
// session changes is kept as a journal and merged into the save, by the rules
// the game gives, once the save can be read and written. See docs/SAVES.md.
class SqliteStore : public engine::KeyValueStore {
public:
    struct Options {
        int busyTimeoutMs = 2000; // how long the writer thread waits for a lock held by someone else, per try
        std::string vfs;          // SQLite VFS by name; empty for the default (tests inject faults)
        int recheckDelayMs = 150; // a save that looks damaged is looked at again this much later
        int retryDelayMs = 500;   // a write that failed is tried again in the background this much later
        // How long the game's thread waits for a lock on the connection that
        // database() hands out (the analytics log, the reminders): a moment,
        // never a frame's worth. The store's own tries there never wait.
        int sharedBusyMs = 5;
    };

    // Opens (or creates) the save file at path, creating its parent folders.
    // A file that SQLite shows is not our save (not a database, damaged, no
    // usable kv table, or not a file at all) is moved aside to
    // "<path>.corrupt-<UTC time>" together with its -wal, -shm and -journal
    // companions, and a fresh save is started. Extra tables and columns of a
    // newer version are kept and left alone. A save that merely cannot be used
    // right now is left exactly as it is: the store plays on with what it could
    // read. *note (if given) receives one line about either. Never returns null.
    static std::unique_ptr<SqliteStore> open(const std::string& path, std::string* note);
    static std::unique_ptr<SqliteStore> open(const std::string& path, std::string* note, const Options& options);
    // True when neither a save nor any log of one is at path: open() would
    // start a fresh save there, with nothing to check or read.
    static bool freshAt(const std::string& path);

    // Stops the writer thread and makes a last try, waiting for a lock up to
    // busyTimeoutMs, so that a normal exit stores everything that can be.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    using engine::KeyValueStore::getInt;
    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    void setInts(const engine::KeyValues& values) override;
    bool hasKey(const std::string& key) override;
    std::string saveProblem() const override;
    bool saved() const override;
    // Brings the values read into range (one log line per key changed) and
    // keeps the merge rules for a save that could not be read at open.
    void setRules(engine::SaveRules rules) override;

    // Null while the save cannot be opened.
    const SaveDatabase& database() const { return db_; }
    const std::string& path() const { return path_; }
    // Values written since the save last took a write.
    size_t unsavedCount() const;
    // Waits up to timeoutMs for the writer thread to store everything; true
    // when nothing is left unsaved. For tests and tools; the game never waits.
    bool waitUntilSaved(int timeoutMs) const;
    // Called on the game's thread right after a write made there reached the
    // save file (a browser copies the file to its own storage then, not a frame
    // later). What the writer thread stores later is not told (a page has none).
    void onCommitted(std::function<void()> listener) { committed_ = std::move(listener); }

private:
    struct Writer;
    SqliteStore(std::string path, Options options);

    // One try on the game's thread, without waiting for a lock; hands what is
    // left to the writer thread.
    void tryNow();
    // The journal of a session that could not read the save, merged into it.
    bool mergeJournal(int waitMs, bool tellGame);
    void startWriter();
    void writerLoop();
    void setProblem(const std::string& reason, const std::string& detail);
    void clearProblem();

    SaveDatabase db_;
    std::string path_;
    Options options_;
    engine::SaveRules rules_;
    // The game's view, touched only on the game's thread.
    std::map<std::string, int32_t> values_;
    // Journal of a session that could not read the save: each key's value when
    // the session first changed it, and the default the game last read for a
    // key the session has not seen.
    std::map<std::string, int32_t> journalBase_;
    std::map<std::string, int32_t> lastDefault_;

    // Shared with the writer thread, under writer_->mutex.
    std::unique_ptr<Writer> writer_;
    std::map<std::string, int32_t> pending_;  // not yet handed to a commit
    std::map<std::string, int32_t> inflight_; // in a commit right now
    bool committing_ = false;
    // False when the save's contents could not be read: then nothing is ever
    // written over a save that holds progress this run has not seen.
    bool loaded_ = false;
    std::string reason_; // for the player, empty while saving works
    std::string detail_; // for the log
    int failedWrites_ = 0;
    std::function<void()> committed_;
};

} // namespace platform
