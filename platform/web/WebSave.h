#pragma once
// The save on a web page: the SQLite file lives in /save, a folder the page
// keeps in the browser's storage (see page/pre.js). Right after each committed
// step of the store, and after a frame that wrote anything else to the save
// database, the folder is synced; the frame loop holds the game until it is.
#include <cstdint>
#include <memory>

struct sqlite3;

namespace platform::web {

// The folder of the save file.
inline constexpr const char* kSaveDir = "/save";

// True when the browser keeps the save folder between visits.
bool storageKept();

// Starts writing the save folder to the browser's storage (queued behind a
// sync already under way).
void requestSync();

// True while a sync is under way or queued.
bool syncPending();

// Tells the player, once a visit, that progress cannot be kept.
void noteStorageRefused();

// Watches the save database for writes of any kind (the store, the analytics
// log, the notification schedule) and asks for a sync after each frame that
// made some.
class SaveSync {
public:
    // The database to watch from now on (a first visit's save is made late);
    // what it holds already counts as synced.
    void watch(std::shared_ptr<sqlite3> db);
    // Called after every frame. Returns true when it asked for a sync.
    bool afterFrame();
    // Called right after the store committed a step: the sync starts at once.
    void afterCommit();

private:
    std::shared_ptr<sqlite3> db_;
    int64_t synced_ = 0;
};

} // namespace platform::web
