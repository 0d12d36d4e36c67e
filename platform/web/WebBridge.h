#pragma once
// Functions of the page (page/library.js) that the game calls.
extern "C" {
int pictolink_web_storage_kept();
void pictolink_web_sync();
int pictolink_web_sync_pending();
void pictolink_web_storage_refused();
// A step of the start, a performance mark "pictolink:NAME" on the page's clock.
void pictolink_web_mark(const char* name);
void pictolink_web_started();
void pictolink_web_failed(const char* text);
// The game failed after its first frame: the page shows why over it.
void pictolink_web_stopped(const char* text);
int pictolink_web_memory_mb();
int pictolink_web_online();
// The browser's own description (navigator.userAgent), cut to fit; empty when unknown.
void pictolink_web_user_agent(char* out, int size);
// A level was won: the page asks to keep the save for good and, on the next tap,
// for notifications.
void pictolink_web_won();
// The game left through its own leave prompt.
void pictolink_web_leave();
// 0 shown; 1 no Notification interface; 2 not allowed; 3 refused.
int pictolink_web_notify(const char* title, const char* text, const char* iconPath);
// Posts a batch of play events (JSON lines) to url; the page answers through
// pictolink_web_post_done(id, status), status 0 when no answer came.
void pictolink_web_post(int id, const char* url, const char* token, const char* body, int size);
// The files the page streams after the start, one path under the assets folder
// a line (malloc'd; the caller frees it), or null when it streams none.
char* pictolink_web_late_files();
// The game needs this file now: the page fetches it before the others.
void pictolink_web_want(const char* path);
}
