/*
 * Wraps SQLite's default virtual file system in a layer registered as the new default, whose files
 * forward every I/O method to the system's file except writes, which return SQLITE_FULL while any
 * FullDisk lives. Each FullDisk raises a shared counter and its destructor lowers it, so
 * overlapping ones keep the disk full until the last goes. The layer is built and registered once
 * per process, on the first install or FullDisk. Each layer file is one block: its own head and a
 * pointer, then the system's file right after them.
 */
#include "support/full_disk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// How many FullDisk objects live now; atomic, as SQLite may write from any thread.
std::atomic<int> g_full{0};
// The default found before the layer is registered, so it is the system's own and not the layer.
sqlite3_vfs *g_system = nullptr;
// Static, as SQLite keeps pointers to the layer and its methods for as long as files are open.
sqlite3_vfs g_layer;
sqlite3_io_methods g_methods;

// A file of the layer: its own head, then the system's file.
struct LayerFile {
    sqlite3_file head;
    sqlite3_file *inner;
};

// Valid because SQLite passes back the block it allocated at the layer's szOsFile, whose start is
// a LayerFile.
sqlite3_file *innerOf(sqlite3_file *f) { return reinterpret_cast<LayerFile *>(f)->inner; }

int layerWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    // Checked on each call, so a database opened through the layer starts failing writes the
    // moment a FullDisk is made and writes again once the count is back to zero.
    if (g_full.load() > 0)
        return SQLITE_FULL;
    return innerOf(f)->pMethods->xWrite(innerOf(f), data, amount, offset);
}

int layerClose(sqlite3_file *f) { return innerOf(f)->pMethods->xClose(innerOf(f)); }
int layerRead(sqlite3_file *f, void *data, int amount, sqlite3_int64 offset)
{
    return innerOf(f)->pMethods->xRead(innerOf(f), data, amount, offset);
}
int layerTruncate(sqlite3_file *f, sqlite3_int64 size) { return innerOf(f)->pMethods->xTruncate(innerOf(f), size); }
int layerSync(sqlite3_file *f, int flags) { return innerOf(f)->pMethods->xSync(innerOf(f), flags); }
int layerFileSize(sqlite3_file *f, sqlite3_int64 *size) { return innerOf(f)->pMethods->xFileSize(innerOf(f), size); }
int layerLock(sqlite3_file *f, int level) { return innerOf(f)->pMethods->xLock(innerOf(f), level); }
int layerUnlock(sqlite3_file *f, int level) { return innerOf(f)->pMethods->xUnlock(innerOf(f), level); }
int layerCheckReservedLock(sqlite3_file *f, int *out)
{
    return innerOf(f)->pMethods->xCheckReservedLock(innerOf(f), out);
}
int layerFileControl(sqlite3_file *f, int op, void *arg)
{
    return innerOf(f)->pMethods->xFileControl(innerOf(f), op, arg);
}
int layerSectorSize(sqlite3_file *f) { return innerOf(f)->pMethods->xSectorSize(innerOf(f)); }
int layerDeviceCharacteristics(sqlite3_file *f) { return innerOf(f)->pMethods->xDeviceCharacteristics(innerOf(f)); }
int layerShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    return innerOf(f)->pMethods->xShmMap(innerOf(f), region, size, extend, out);
}
int layerShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return innerOf(f)->pMethods->xShmLock(innerOf(f), offset, n, flags);
}
// The barrier has no result to pass back.
void layerShmBarrier(sqlite3_file *f) { innerOf(f)->pMethods->xShmBarrier(innerOf(f)); }
int layerShmUnmap(sqlite3_file *f, int deleteFlag) { return innerOf(f)->pMethods->xShmUnmap(innerOf(f), deleteFlag); }
int layerFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    return innerOf(f)->pMethods->xFetch(innerOf(f), offset, amount, out);
}
int layerUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
{
    return innerOf(f)->pMethods->xUnfetch(innerOf(f), offset, page);
}

int layerOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<LayerFile *>(f);
    // The system's file sits just past the LayerFile inside the block sized at installation: with
    // a system szOsFile of N, the block is sizeof(LayerFile) + N bytes and the inner file starts
    // at byte sizeof(LayerFile).
    file->inner = reinterpret_cast<sqlite3_file *>(file + 1);
    const int rc = g_system->xOpen(g_system, name, file->inner, flags, outFlags);
    // SQLite closes a file only when it has methods.
    file->head.pMethods = file->inner->pMethods ? &g_methods : nullptr;
    return rc;
}

void installLayer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A null name asks SQLite for its current default; this must run before the layer becomes
        // the default.
        g_system = sqlite3_vfs_find(nullptr);
        // The copy keeps every method of the system's file system except open, so deleting, access
        // checks and paths go straight to the system.
        g_layer = *g_system;
        g_layer.zName = "bv-full-disk";
        g_layer.szOsFile = int(sizeof(LayerFile)) + g_system->szOsFile;
        g_layer.pAppData = nullptr;
        g_layer.xOpen = layerOpen;

        // Zeroes every method not set below.
        std::memset(&g_methods, 0, sizeof g_methods);
        // Version 3 tells SQLite the shared-memory and memory-map methods are present.
        g_methods.iVersion = 3;
        g_methods.xClose = layerClose;
        g_methods.xRead = layerRead;
        g_methods.xWrite = layerWrite;
        g_methods.xTruncate = layerTruncate;
        g_methods.xSync = layerSync;
        g_methods.xFileSize = layerFileSize;
        g_methods.xLock = layerLock;
        g_methods.xUnlock = layerUnlock;
        g_methods.xCheckReservedLock = layerCheckReservedLock;
        g_methods.xFileControl = layerFileControl;
        g_methods.xSectorSize = layerSectorSize;
        g_methods.xDeviceCharacteristics = layerDeviceCharacteristics;
        g_methods.xShmMap = layerShmMap;
        g_methods.xShmLock = layerShmLock;
        g_methods.xShmBarrier = layerShmBarrier;
        g_methods.xShmUnmap = layerShmUnmap;
        g_methods.xFetch = layerFetch;
        g_methods.xUnfetch = layerUnfetch;
        // Registered as the default, so connections opened later without a named file system go
        // through the layer; connections already open keep theirs.
        sqlite3_vfs_register(&g_layer, 1);
    });
}

} // namespace

// Registers the layer without raising the count, so writes still succeed.
void FullDisk::install() { installLayer(); }

FullDisk::FullDisk()
{
    installLayer();
    // The layer is in place before the count rises.
    ++g_full;
}

FullDisk::~FullDisk() { --g_full; }
