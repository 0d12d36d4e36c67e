/* Loaded with LD_PRELOAD into any SDL2 program: notes when its first window
   exists, counts the frames it puts on screen (renderer presents, window
   surface updates, OpenGL swaps, and a renderer flush that no present
   follows, which is how rects shown without a swap reach the screen) and the
   heap calls of every library and thread (malloc, calloc, realloc, the
   aligned allocations), in the file named by FRAME_PROBE_FILE as
   "frames window_ns first_frame_ns heap_calls" (CLOCK_MONOTONIC). Each frame
   that follows a mouse press or release the program read adds its time to
   FRAME_PROBE_FILE.taps, one line each: the present that shows it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Rect SDL_Rect;

static long long frames, windowNs, firstFrameNs;
static unsigned long long heapCalls;
static int pressPending;

static long long nowNs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* The counts live in the file itself, mapped shared and rewritten in place at
   each frame: one fixed-width line, so a frame costs no system call. (Writing a
   file aside and renaming it over the last, each frame, cost more than the
   frame it counted: ext4 flushes the data of a file renamed over another.) A
   reader takes two equal reads in a row as a whole line. */
#define PROBE_LINE 84 /* four fields of 20 digits, their spaces and a newline */
static char* probeMap;
static int probeFailed;

static void save(void) {
    if (!probeMap) {
        if (probeFailed) return;
        probeFailed = 1;
        const char* path = getenv("FRAME_PROBE_FILE");
        if (!path) return;
        int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return;
        if (ftruncate(fd, PROBE_LINE) != 0) {
            close(fd);
            return;
        }
        void* map = mmap(NULL, PROBE_LINE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED) return;
        probeMap = map;
        probeFailed = 0;
    }
    char line[PROBE_LINE + 1];
    int n = snprintf(line, sizeof line, "%20lld %20lld %20lld %20llu\n", frames, windowNs, firstFrameNs,
                     __atomic_load_n(&heapCalls, __ATOMIC_RELAXED));
    if (n == PROBE_LINE) memcpy(probeMap, line, PROBE_LINE);
}

static void noteTap(long long ns) {
    const char* path = getenv("FRAME_PROBE_FILE");
    if (!path) return;
    char taps[4096];
    if (snprintf(taps, sizeof taps, "%s.taps", path) >= (int)sizeof taps) return;
    int fd = open(taps, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    char line[32];
    int n = snprintf(line, sizeof line, "%lld\n", ns);
    if (n > 0) (void)!write(fd, line, (size_t)n);
    close(fd);
}

static int flushPending; /* a flush since the last present */

static void frame(void) {
    const long long now = nowNs();
    flushPending = 0;
    if (frames++ == 0) firstFrameNs = now;
    if (pressPending) {
        pressPending = 0;
        noteTap(now);
    }
    save();
}

/* Heap calls, counted and passed on to glibc's own allocator. */
extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
static void counted(void) { __atomic_add_fetch(&heapCalls, 1, __ATOMIC_RELAXED); }
void* malloc(size_t n) {
    counted();
    return __libc_malloc(n);
}
void* calloc(size_t k, size_t n) {
    counted();
    return __libc_calloc(k, n);
}
void* realloc(void* p, size_t n) {
    counted();
    return __libc_realloc(p, n);
}
void* memalign(size_t a, size_t n) {
    counted();
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) {
    counted();
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
    counted();
    void* p = __libc_memalign(a, n);
    if (!p && n) return 12; /* ENOMEM */
    *out = p;
    return 0;
}

/* A press the program has read: the next frame is the one that shows it. */
typedef union SDL_Event SDL_Event;
#define PROBE_MOUSEBUTTONDOWN 0x401
#define PROBE_MOUSEBUTTONUP 0x402
#define PROBE_FINGERDOWN 0x700
#define PROBE_FINGERUP 0x701
static void sawEvent(int got, const SDL_Event* e) {
    if (!got || !e) return;
    const unsigned type = *(const unsigned*)(const void*)e;
    if (type == PROBE_MOUSEBUTTONDOWN || type == PROBE_MOUSEBUTTONUP || type == PROBE_FINGERDOWN ||
        type == PROBE_FINGERUP)
        pressPending = 1;
}


#define NEXT(name) ((name##_fn)dlsym(RTLD_NEXT, #name))

typedef int (*SDL_PollEvent_fn)(SDL_Event*);
int SDL_PollEvent(SDL_Event* e) {
    int got = NEXT(SDL_PollEvent)(e);
    sawEvent(got, e);
    return got;
}

typedef int (*SDL_WaitEventTimeout_fn)(SDL_Event*, int);
int SDL_WaitEventTimeout(SDL_Event* e, int ms) {
    int got = NEXT(SDL_WaitEventTimeout)(e, ms);
    sawEvent(got, e);
    return got;
}

typedef int (*SDL_WaitEvent_fn)(SDL_Event*);
int SDL_WaitEvent(SDL_Event* e) {
    int got = NEXT(SDL_WaitEvent)(e);
    sawEvent(got, e);
    return got;
}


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
