#include "platform/web/WebSave.h"

#include <sqlite3.h>

#include <utility>

#include "platform/web/WebBridge.h"

namespace platform::web {

bool storageKept() { return pictolink_web_storage_kept() != 0; }

void requestSync() { pictolink_web_sync(); }

bool syncPending() { return pictolink_web_sync_pending() != 0; }

void noteStorageRefused() { pictolink_web_storage_refused(); }

void SaveSync::watch(std::shared_ptr<sqlite3> db) {
    db_ = std::move(db);
    synced_ = db_ ? sqlite3_total_changes64(db_.get()) : 0;
}

bool SaveSync::afterFrame() {
    if (!db_) return false;
    const int64_t changes = sqlite3_total_changes64(db_.get());
    if (changes == synced_) return false;
    synced_ = changes;
    requestSync();
    return true;
}

void SaveSync::afterCommit() {
    if (!db_) return;
    synced_ = sqlite3_total_changes64(db_.get());
    requestSync();
}

} // namespace platform::web
