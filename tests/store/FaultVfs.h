/*
 * Puts a thin layer between SQLite and the platform's default VFS. A connection opened with the
 * name from install() gets a wrapper around each real file, and the wrapper's method table looks
 * at one process-wide fault setting before passing reads, writes, syncs and shared-memory growth
 * on. The setting is read at call time, so set() also changes how files already open behave. Call
 * install() before the first open that names this VFS, and set the fault back to None when a test
 * is done, since the whole process shares it.
 */
#pragma once
// A SQLite VFS over the default one that can make every write, sync or read
// fail the way a full disk or a failing drive does, for as long as a test says.
#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace storetest {

// DiskFull and WriteError hit writes, truncates, syncs and shared-memory growth; ReadError hits
// xRead alone, so writes still go through under it.
enum class Fault { None, DiskFull, WriteError, ReadError };

class FaultVfs {
public:
    static constexpr const char* kName = "pictolink-fault";

    // Registers the VFS once (not as the default); returns its name.
    static const char* install() {
        static bool done = [] {
            sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
            // The copy keeps the default's functions for paths, deletion, time and randomness; of
            // the function pointers, only xOpen is replaced below.
            vfs() = *real;
            vfs().zName = kName;
            vfs().pAppData = real;
            // SQLite allocates this many bytes per open file: the wrapper first, then the real
            // VFS's own file state right behind it, where open() places it.
            vfs().szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
            vfs().pNext = nullptr;
            vfs().xOpen = &open;
            return sqlite3_vfs_register(&vfs(), 0) == SQLITE_OK;
        }();
        (void)done;
        return kName;
    }
    static void set(Fault f) { fault().store(f); }

private:
    // SQLite hands back a sqlite3_file pointer, so base has to stay the first member for the casts
    // to and from File to hold.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static sqlite3_vfs& vfs() {
        static sqlite3_vfs v;
        return v;
    }
    static std::atomic<Fault>& fault() {
        static std::atomic<Fault> f{Fault::None};
        return f;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    // A nonzero result is the error to return; SQLITE_OK is 0, so callers can test it directly.
    // ReadError falls to the default.
    static int writeFault() {
        switch (fault().load()) {
        case Fault::DiskFull: return SQLITE_FULL;
        case Fault::WriteError: return SQLITE_IOERR_WRITE;
        default: return SQLITE_OK;
        }
    }

    static int close(sqlite3_file* f) { return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK; }
    static int read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
        if (fault().load() == Fault::ReadError) return SQLITE_IOERR_READ;
        return real(f)->pMethods->xRead(real(f), buf, n, off);
    }
    static int write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
        if (int rc = writeFault()) return rc;
        return real(f)->pMethods->xWrite(real(f), buf, n, off);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        if (int rc = writeFault()) return rc;
        return real(f)->pMethods->xTruncate(real(f), size);
    }
    static int sync(sqlite3_file* f, int flags) {
        // A sync reports its own I/O code rather than the write one, while a full disk stays
        // SQLITE_FULL.
        if (int rc = writeFault()) return rc == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_FSYNC;
        return real(f)->pMethods->xSync(real(f), flags);
    }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
    static int lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
    static int unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
    static int checkLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
    static int control(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
    static int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
    static int deviceChars(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
    static int shmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** out) {
        // A full or failing disk cannot grow the shared-memory file either, so
        // a save opened then cannot even be read.
        if (extend && writeFault()) return SQLITE_IOERR_SHMSIZE;
        return real(f)->pMethods->xShmMap(real(f), pg, sz, extend, out);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
    static int shmUnmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
    static int fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
        // No memory-mapped reads: they would pass the read fault by.
        (void)f;
        (void)off;
        (void)n;
        *out = nullptr;
        // A null pointer with SQLITE_OK tells SQLite there is no mapping, and it falls back to
        // xRead.
        return SQLITE_OK;
    }
    static int unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
        (void)f;
        (void)off;
        (void)p;
        return SQLITE_OK;
    }

    static const sqlite3_io_methods* methods() {
        // Version 3 promises the shared-memory and fetch entries too. The values are positional
        // and must follow the order of sqlite3_io_methods.
        static const sqlite3_io_methods m = {
            3,        &close,      &read,      &write,   &truncate,   &sync,        &fileSize,
            &lock,    &unlock,     &checkLock, &control, &sectorSize, &deviceChars, &shmMap,
            &shmLock, &shmBarrier, &shmUnmap,  &fetch,   &unfetch,
        };
        return &m;
    }

    static int open(sqlite3_vfs* self, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* realVfs = static_cast<sqlite3_vfs*>(self->pAppData);
        File* file = reinterpret_cast<File*>(f);
        std::memset(file, 0, sizeof(File));
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
        // SQLite calls xClose even after a failed open when pMethods is set.
        file->base.pMethods = file->real->pMethods ? methods() : nullptr;
        return rc;
    }
};

} // namespace storetest
