/*
 * Stacks a SQLite VFS on the default one and forwards its calls, except that an armed fault makes
 * chosen reads, writes or syncs go wrong. install() runs during static initialisation, fills the
 * two method tables and registers the layer. From then on vfsOpen gives opened files the g_io
 * table, whose read, write and sync entries ask hit() whether to fail. arm(), disarm() and fired()
 * share the fault state with hit() under g_lock, so one counter spans all open files.
 */
#include "faultvfs.h"

#include "storage/sql/ciphervfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unistd.h>

namespace faultvfs {

namespace {

// SQLite sees this memory as a plain sqlite3_file, so base must stay the first member for the cast
// in ff() to hold. real points into the same allocation, just behind this header.
struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDb;
};

// Rounded up to a multiple of 16 so that the root's file object behind the header is aligned: a
// size of 24 gives (24 + 15) & ~15 = 32.
constexpr int kHeadSize = (sizeof(FaultFile) + 15) & ~15;

sqlite3_vfs* g_root = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_io;

std::mutex g_lock;
bool g_armed = false;
Fault g_fault = Fault::WriteError;
Target g_target = Target::AnyFile;
int g_n = 0;
int g_calls = 0;
bool g_fired = false;

enum class Call { Read, Write, Sync };

// The default branch takes WriteError, ShortWrite, DiskFull and Crash, which all count writes.
bool counts(Call call, Fault fault)
{
    switch (fault) {
    case Fault::ShortRead:
    case Fault::ReadError:
        return call == Call::Read;
    case Fault::SyncError:
        return call == Call::Sync;
    default:
        return call == Call::Write;
    }
}

// Whether this call fails, and as what fault.
bool hit(FaultFile* f, Call call, Fault* fault)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Calls of another kind or on another file leave the counter alone, so n counts matching calls
    // only.
    if (!g_armed || !counts(call, g_fault) || (g_target == Target::MainDatabase && !f->mainDb))
        return false;
    ++g_calls;
    *fault = g_fault;
    // With n = 3, calls 1 and 2 pass, call 3 fails and call 4 passes again. Under DiskFull, call 4
    // and later ones are hits too.
    if (g_calls == g_n) {
        g_fired = true;
        return true;
    }
    return g_fault == Fault::DiskFull && g_calls > g_n;
}

FaultFile* ff(sqlite3_file* f)
{
    return reinterpret_cast<FaultFile*>(f);
}
sqlite3_file* real(sqlite3_file* f)
{
    return ff(f)->real;
}

int ioClose(sqlite3_file* file)
{
    int rc = SQLITE_OK;
    if (real(file)->pMethods)
        rc = real(file)->pMethods->xClose(real(file));
    // SQLite takes a null pMethods to mean that the file is not open.
    file->pMethods = nullptr;
    return rc;
}

int ioRead(sqlite3_file* file, void* buf, int amt, sqlite3_int64 off)
{
    Fault fault;
    if (!hit(ff(file), Call::Read, &fault))
        return real(file)->pMethods->xRead(real(file), buf, amt, off);
    if (fault == Fault::ReadError)
        return SQLITE_IOERR_READ;
    // The real read fills the buffer first, so the front half holds true data. For amt = 4096,
    // bytes 2048 to 4095 are then zeroed; an odd amt of 5 keeps 2 bytes and zeroes 3.
    real(file)->pMethods->xRead(real(file), buf, amt, off);
    std::memset(static_cast<char*>(buf) + amt / 2, 0, amt - amt / 2);
    return SQLITE_IOERR_SHORT_READ;
}

int ioWrite(sqlite3_file* file, const void* buf, int amt, sqlite3_int64 off)
{
    Fault fault;
    if (!hit(ff(file), Call::Write, &fault))
        return real(file)->pMethods->xWrite(real(file), buf, amt, off);
    switch (fault) {
    case Fault::Crash:
        // _exit runs no destructors or exit handlers, so the files stay as the earlier writes left
        // them. The n-th write itself is not done.
        _exit(42);
    case Fault::ShortWrite:
        // A write of 4096 bytes stores the first 2048; a write of one byte halves to 0 and stores
        // nothing.
        if (amt / 2 > 0)
            real(file)->pMethods->xWrite(real(file), buf, amt / 2, off);
        return SQLITE_FULL;
    // A full disk still takes overwrites. In a file of 8192 bytes, 4096 bytes at offset 4096 are
    // written, while the same at offset 8192 would grow the file and fail. The hit counts for
    // fired() either way.
    case Fault::DiskFull: {
        sqlite3_int64 size = 0;
        real(file)->pMethods->xFileSize(real(file), &size);
        if (off + amt <= size) // space already held by the file
            return real(file)->pMethods->xWrite(real(file), buf, amt, off);
        return SQLITE_FULL;
    }
    default:
        return SQLITE_IOERR_WRITE;
    }
}

int ioSync(sqlite3_file* file, int flags)
{
    Fault fault;
    if (hit(ff(file), Call::Sync, &fault))
        return SQLITE_IOERR_FSYNC;
    return real(file)->pMethods->xSync(real(file), flags);
}

int ioTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int ioFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int ioLock(sqlite3_file* f, int lock)
{
    return real(f)->pMethods->xLock(real(f), lock);
}
int ioUnlock(sqlite3_file* f, int lock)
{
    return real(f)->pMethods->xUnlock(real(f), lock);
}
int ioCheckReserved(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int ioFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int ioSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int ioDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

// Shared memory passes straight through, so plain WAL databases of other
// tests keep working over the layer.
int ioShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), pg, sz, extend, out);
}
int ioShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void ioShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int ioShmUnmap(sqlite3_file* f, int del)
{
    return real(f)->pMethods->xShmUnmap(real(f), del);
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* f = new (file) FaultFile();
    // Stays null until the root's open succeeds. SQLite calls xClose even after a failed open if
    // pMethods is set, so a failure must leave it null and the root's file is closed here instead.
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kHeadSize);
    // Journals and temporary files are opened with other flags, which is how Target::MainDatabase
    // leaves them out.
    f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    // Zeroed so that the pMethods test after a failed open sees null unless the root has set it.
    std::memset(f->real, 0, g_root->szOsFile);
    const int rc = g_root->xOpen(g_root, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        return rc;
    }
    f->base.pMethods = &g_io;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return g_root->xDelete(g_root, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_root->xAccess(g_root, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g_root->xFullPathname(g_root, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name)
{
    return g_root->xDlOpen(g_root, name);
}
void vfsDlError(sqlite3_vfs*, int n, char* msg)
{
    g_root->xDlError(g_root, n, msg);
}
void (*vfsDlSym(sqlite3_vfs*, void* h, const char* sym))(void)
{
    return g_root->xDlSym(g_root, h, sym);
}
void vfsDlClose(sqlite3_vfs*, void* h)
{
    g_root->xDlClose(g_root, h);
}
int vfsRandomness(sqlite3_vfs*, int n, char* out)
{
    return g_root->xRandomness(g_root, n, out);
}
int vfsSleep(sqlite3_vfs*, int us)
{
    return g_root->xSleep(g_root, us);
}
int vfsCurrentTime(sqlite3_vfs*, double* t)
{
    return g_root->xCurrentTime(g_root, t);
}
int vfsGetLastError(sqlite3_vfs*, int n, char* msg)
{
    return g_root->xGetLastError ? g_root->xGetLastError(g_root, n, msg) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t)
{
    return g_root->xCurrentTimeInt64(g_root, t);
}

bool install()
{
    // Too late once the cipher VFS has taken the default one as its base.
    if (sqlite3_vfs_find("zvn-cipher"))
        return false;
    // Must be looked up before g_vfs is registered; afterwards the default would be this layer,
    // and each forwarded call would recurse into itself.
    g_root = sqlite3_vfs_find(nullptr);
    std::memset(&g_io, 0, sizeof g_io);
    // Version 2 brings in the shared-memory methods. Version 3 would add xFetch, whose mapped
    // pages would bypass ioRead and its count.
    g_io.iVersion = 2;
    g_io.xClose = ioClose;
    g_io.xRead = ioRead;
    g_io.xWrite = ioWrite;
    g_io.xTruncate = ioTruncate;
    g_io.xSync = ioSync;
    g_io.xFileSize = ioFileSize;
    g_io.xLock = ioLock;
    g_io.xUnlock = ioUnlock;
    g_io.xCheckReservedLock = ioCheckReserved;
    g_io.xFileControl = ioFileControl;
    g_io.xSectorSize = ioSectorSize;
    g_io.xDeviceCharacteristics = ioDeviceCharacteristics;
    g_io.xShmMap = ioShmMap;
    g_io.xShmLock = ioShmLock;
    g_io.xShmBarrier = ioShmBarrier;
    g_io.xShmUnmap = ioShmUnmap;

    std::memset(&g_vfs, 0, sizeof g_vfs);
    // A version 1 root has no xCurrentTimeInt64 to forward to, and the system call methods of
    // version 3 are not wrapped here.
    g_vfs.iVersion = std::min(2, g_root->iVersion);
    // SQLite allocates this many bytes per file; the sum must match the layout vfsOpen builds,
    // header first and the root's object behind it.
    g_vfs.szOsFile = kHeadSize + g_root->szOsFile;
    g_vfs.mxPathname = g_root->mxPathname;
    g_vfs.zName = "zvn-fault";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    if (g_vfs.iVersion >= 2)
        g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    if (sqlite3_vfs_register(&g_vfs, 1) != SQLITE_OK)
        return false;
    // Has to follow the registration, so that this layer is already the default when the cipher
    // VFS looks for its base. The returned name is not needed.
    zvn::sql::cipherVfsName();
    return true;
}

// Before main, so that no test of the program reaches the cipher VFS first.
const bool g_installed = install();

} // namespace

bool installed()
{
    return g_installed;
}

// Restarts the count and clears the fired mark, so a new fault can be armed without a disarm() in
// between.
void arm(Fault fault, int n, Target target)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_armed = true;
    g_fault = fault;
    g_target = target;
    g_n = n;
    g_calls = 0;
    g_fired = false;
}

// Leaves g_fired as it is, so fired() still answers for the last armed fault.
void disarm()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_armed = false;
}

bool fired()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_fired;
}

const char* name(Fault fault)
{
    switch (fault) {
    case Fault::ShortRead:
        return "short read";
    case Fault::ShortWrite:
        return "short write";
    case Fault::ReadError:
        return "read error";
    case Fault::WriteError:
        return "write error";
    case Fault::SyncError:
        return "sync error";
    case Fault::DiskFull:
        return "disk full";
    case Fault::Crash:
        return "crash";
    }
    // Reached only by a value outside the enum.
    return "?";
}

} // namespace faultvfs
