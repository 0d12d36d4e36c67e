#include "platform/web/WebSave.h"

#include "platform/web/WebBridge.h"

namespace platform::web {

bool storageKept() { return pictolink_web_storage_kept() != 0; }

void requestSync() { pictolink_web_sync(); }

bool syncPending() { return pictolink_web_sync_pending() != 0; }

void noteStorageRefused() { pictolink_web_storage_refused(); }

void SyncedStore::setInt(const std::string& key, int32_t value) {
    inner_.setInt(key, value);
    requestSync();
}

} // namespace platform::web
