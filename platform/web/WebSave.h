#pragma once
// The save on a web page: the SQLite file lives in /save, a folder the page
// keeps in the browser's storage (see page/pre.js). Every write is followed by a
// sync of that folder, and the frame loop holds the game until it is done.
#include <string>

#include "engine/Services.h"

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

// A store whose writes reach the browser's storage: each write goes to the
// inner store, then the save folder is synced.
class SyncedStore : public engine::KeyValueStore {
public:
    explicit SyncedStore(engine::KeyValueStore& inner) : inner_(inner) {}
    using engine::KeyValueStore::getInt;
    int32_t getInt(const std::string& key, int32_t defaultValue) override { return inner_.getInt(key, defaultValue); }
    void setInt(const std::string& key, int32_t value) override;
    bool hasKey(const std::string& key) override { return inner_.hasKey(key); }

private:
    engine::KeyValueStore& inner_;
};

} // namespace platform::web
