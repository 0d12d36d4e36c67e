#pragma once
// Functions of the page (page/library.js) that the game calls.
extern "C" {
int pictolink_web_storage_kept();
void pictolink_web_sync();
int pictolink_web_sync_pending();
void pictolink_web_storage_refused();
void pictolink_web_started();
void pictolink_web_failed(const char* text);
int pictolink_web_memory_mb();
int pictolink_web_online();
}
