/* Loaded with LD_PRELOAD into any SDL2 program: notes when its first window
   exists and counts the frames it puts on screen (renderer presents, window
   surface updates, OpenGL swaps, and a renderer flush that no present
   follows, which is how rects shown without a swap reach the screen), in
   the file named by FRAME_PROBE_FILE as
   "frames window_ns first_frame_ns" (CLOCK_MONOTONIC). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Rect SDL_Rect;

static long long frames, windowNs, firstFrameNs;

static long long nowNs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void save(void) {
    const char* path = getenv("FRAME_PROBE_FILE");
    if (!path) return;
    /* Written aside and renamed, so a reader never sees a half-written file. */
    char aside[4096];
    if (snprintf(aside, sizeof aside, "%s.part", path) >= (int)sizeof aside) return;
    int fd = open(aside, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    char line[96];
    int n = snprintf(line, sizeof line, "%lld %lld %lld\n", frames, windowNs, firstFrameNs);
    if (n > 0) (void)!write(fd, line, (size_t)n);
    close(fd);
    rename(aside, path);
}

static int flushPending; /* a flush since the last present */

static void frame(void) {
    flushPending = 0;
    if (frames++ == 0) firstFrameNs = nowNs();
    save();
}

#define NEXT(name) ((name##_fn)dlsym(RTLD_NEXT, #name))

typedef SDL_Window* (*SDL_CreateWindow_fn)(const char*, int, int, int, int, unsigned);
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, unsigned flags) {
    SDL_Window* win = NEXT(SDL_CreateWindow)(title, x, y, w, h, flags);
    if (win && windowNs == 0) {
        windowNs = nowNs();
        save();
    }
    return win;
}

typedef void (*SDL_RenderPresent_fn)(SDL_Renderer*);
void SDL_RenderPresent(SDL_Renderer* r) {
    NEXT(SDL_RenderPresent)(r);
    frame();
}

typedef int (*SDL_UpdateWindowSurface_fn)(SDL_Window*);
int SDL_UpdateWindowSurface(SDL_Window* w) {
    int rc = NEXT(SDL_UpdateWindowSurface)(w);
    frame();
    return rc;
}

typedef int (*SDL_UpdateWindowSurfaceRects_fn)(SDL_Window*, const SDL_Rect*, int);
int SDL_UpdateWindowSurfaceRects(SDL_Window* w, const SDL_Rect* rects, int n) {
    int rc = NEXT(SDL_UpdateWindowSurfaceRects)(w, rects, n);
    frame();
    return rc;
}

typedef void (*SDL_GL_SwapWindow_fn)(SDL_Window*);
void SDL_GL_SwapWindow(SDL_Window* w) {
    NEXT(SDL_GL_SwapWindow)(w);
    frame();
}

/* A flush followed by another flush with no present between showed a frame of
   its own (counted one flush late). */
typedef int (*SDL_RenderFlush_fn)(SDL_Renderer*);
int SDL_RenderFlush(SDL_Renderer* r) {
    int rc = NEXT(SDL_RenderFlush)(r);
    if (flushPending) frame();
    flushPending = 1;
    return rc;
}
