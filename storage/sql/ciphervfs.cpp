// The cipher VFS's registration and its key functions. The I/O methods are in
// ciphervfsio.cpp, the re-key in ciphervfsrekey.cpp, the one-pass
// encipherment in ciphervfsencipher.cpp.
#include "storage/sql/ciphervfs.h"

#include "storage/sql/ciphervfsinternal.h"

#include <algorithm>
#include <new>

namespace zvn::sql::ciphervfs {

sqlite3_vfs* g_root = nullptr;
std::mutex g_mainsLock;
std::unordered_map<const char*, std::shared_ptr<KeySlot>> g_mains;

namespace {

constexpr int kHeadSize = (sizeof(CipherFile) + 15) & ~15;

sqlite3_vfs g_vfs;

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* f = new (file) CipherFile();
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kHeadSize);
    std::memset(f->real, 0, g_root->szOsFile);
    const int rc = g_root->xOpen(g_root, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        f->~CipherFile();
        file->pMethods = nullptr;
        return rc;
    }
    if (flags & SQLITE_OPEN_MAIN_DB) {
        f->kind = Kind::Page;
        f->slot = std::make_shared<KeySlot>();
        if (name) {
            f->path = name;
            f->dbName = name;
            std::lock_guard<std::mutex> lock(g_mainsLock);
            g_mains[name] = f->slot;
        }
        if (name && (flags & SQLITE_OPEN_READWRITE))
            recoverInterruptedRekey(f);
    } else if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) {
        f->kind = Kind::Stream;
        if (name) {
            std::lock_guard<std::mutex> lock(g_mainsLock);
            auto it = g_mains.find(sqlite3_filename_database(name));
            if (it != g_mains.end())
                f->slot = it->second;
        }
        if (!f->slot)
            f->slot = std::make_shared<KeySlot>();
    } else if (flags
               & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL)) {
        // Nobody reads these after us: a random key of their own.
        unsigned char key[16];
        sqlite3_randomness(sizeof key, key);
        f->kind = Kind::Stream;
        f->slot = std::make_shared<KeySlot>();
        f->slot->store(std::make_shared<const CipherKey>(key, int(sizeof key)));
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

void registerVfs()
{
    // Memory statistics take one process-wide lock on every allocation, which
    // serialises the start-up builds that read on several threads; nothing
    // reads them. Only possible before SQLite is first initialised.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    g_root = sqlite3_vfs_find(nullptr);
    initIoMethods();

    std::memset(&g_vfs, 0, sizeof g_vfs);
    g_vfs.iVersion = std::min(2, g_root->iVersion);
    g_vfs.szOsFile = kHeadSize + g_root->szOsFile;
    g_vfs.mxPathname = g_root->mxPathname;
    g_vfs.zName = kVfsName;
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
    sqlite3_vfs_register(&g_vfs, 0);
}

} // namespace

CipherFile* fileOf(sqlite3* db, const char* schema)
{
    if (!db || !schema)
        return nullptr;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || file->pMethods != &g_io)
        return nullptr;
    CipherFile* f = cf(file);
    return f->kind == Kind::Page ? f : nullptr;
}

} // namespace zvn::sql::ciphervfs

namespace zvn::sql {

using namespace ciphervfs;

const char* cipherVfsName()
{
    static std::once_flag once;
    std::call_once(once, registerVfs);
    return kVfsName;
}

int sqlite3_key(sqlite3* db, const void* key, int length)
{
    return sqlite3CodecAttach(db, 0, key, length);
}

int sqlite3CodecAttach(sqlite3* db, int index, const void* key, int length)
{
    CipherFile* f = fileOf(db, sqlite3_db_name(db, index));
    if (!f)
        return SQLITE_OK;
    if (key && length > 0) {
        f->slot->store(std::make_shared<const CipherKey>(key, length));
        return SQLITE_OK;
    }
    if (index == 0 || length >= 0)
        return SQLITE_OK;
    // An attached database given no key takes the main database's.
    CipherFile* mainFile = fileOf(db, "main");
    if (mainFile) {
        if (KeyPtr k = mainFile->slot->load())
            f->slot->store(k);
    }
    return SQLITE_OK;
}

void sqlite3CodecGetKey(sqlite3*, int, void** key, int* length)
{
    if (key)
        *key = nullptr;
    if (length)
        *length = -1;
}

void sqlite3_activate_see(const char*) {}

bool hasKey(sqlite3* db)
{
    CipherFile* f = fileOf(db, "main");
    return f && f->slot->load() != nullptr;
}

} // namespace zvn::sql
