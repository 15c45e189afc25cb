#include "storage/sql/ciphervfs.h"

#include "storage/sql/pagecipher.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace zvn::sql {

namespace {

const char kVfsName[] = "zvn-cipher";
const char kRekeySuffix[] = "-zvnrekey";
const char kRekeyMagic[8] = {'Z', 'V', 'N', 'R', 'E', 'K', 'E', 'Y'};
constexpr int kRekeyHeader = 32;
constexpr int kCopyChunk = 1 << 16;
constexpr sqlite3_int64 kPendingByte = 0x40000000;

using KeyPtr = std::shared_ptr<const CipherKey>;

// The key of one database file as one connection sees it. Journals of that
// database hold the same slot, so they follow a change of key.
struct KeySlot
{
    KeyPtr key;                     // null: plain
    std::atomic<int> pageSize{0};   // learnt from plain header bytes, 0 unknown

    KeyPtr load() const { return std::atomic_load(&key); }
    void store(KeyPtr k)
    {
        std::atomic_store(&key, std::move(k));
        pageSize = 0;
    }
};

enum class Kind { Plain, Page, Stream };

struct CipherFile
{
    sqlite3_file base;
    sqlite3_file* real = nullptr;
    Kind kind = Kind::Plain;
    std::shared_ptr<KeySlot> slot;
    const char* dbName = nullptr;   // registry key while this is a main database
    std::string path;
    std::vector<unsigned char> buffer;   // enciphered copy of a write; grows, never shrinks
};

constexpr int kHeadSize = (sizeof(CipherFile) + 15) & ~15;

sqlite3_vfs* g_root = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_io;

// The main databases open through the VFS, by the pager's file name pointer,
// which is also what sqlite3_filename_database() of their journals returns.
std::mutex g_mainsLock;
std::unordered_map<const char*, std::shared_ptr<KeySlot>> g_mains;

CipherFile* cf(sqlite3_file* f) { return reinterpret_cast<CipherFile*>(f); }

bool validPageSize(int n) { return n >= 512 && n <= 65536 && (n & (n - 1)) == 0; }

// Page-relative positions need the page size. It is learnt from the header;
// until then a whole aligned page tells it, and below offset 512 it does not
// matter.
int pageSizeFor(const CipherFile* f, int amt, sqlite3_int64 off)
{
    const int known = f->slot->pageSize;
    if (known > 0)
        return known;
    if (validPageSize(amt) && off % amt == 0)
        return amt;
    return 65536;
}

void learnPageSize(CipherFile* f, const unsigned char* header, int n, sqlite3_int64 off)
{
    if (off != 0 || n < 18)
        return;
    const int size = headerPageSize(header);
    if (size > 0)
        f->slot->pageSize = size;
}

void putU32(unsigned char* p, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
unsigned getU32(const unsigned char* p)
{
    unsigned v = 0;
    for (int i = 0; i < 4; ++i)
        v |= unsigned(p[i]) << (8 * i);
    return v;
}
void putU64(unsigned char* p, sqlite3_uint64 v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
sqlite3_uint64 getU64(const unsigned char* p)
{
    sqlite3_uint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v |= sqlite3_uint64(p[i]) << (8 * i);
    return v;
}

// ---- I/O methods ----

int ioClose(sqlite3_file* file)
{
    CipherFile* f = cf(file);
    int rc = SQLITE_OK;
    if (f->dbName) {
        std::lock_guard<std::mutex> lock(g_mainsLock);
        auto it = g_mains.find(f->dbName);
        if (it != g_mains.end() && it->second == f->slot)
            g_mains.erase(it);
    }
    if (f->real->pMethods)
        rc = f->real->pMethods->xClose(f->real);
    f->~CipherFile();
    file->pMethods = nullptr;
    return rc;
}

int ioRead(sqlite3_file* file, void* buf, int amt, sqlite3_int64 off)
{
    CipherFile* f = cf(file);
    const int rc = f->real->pMethods->xRead(f->real, buf, amt, off);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return rc;
    int n = amt;
    if (rc == SQLITE_IOERR_SHORT_READ) {
        // Short means past the end, where SQLite takes the zero fill for
        // what is not there. A short read of bytes the file holds is a
        // failed read: passed up, SQLite would take the zeros (or their
        // decipherment) for data and could write them back.
        sqlite3_int64 size = off;
        if (f->real->pMethods->xFileSize(f->real, &size) != SQLITE_OK || size >= off + amt)
            return SQLITE_IOERR_READ;
        n = static_cast<int>(std::clamp<sqlite3_int64>(size - off, 0, amt));
    }
    if (f->kind == Kind::Plain)
        return rc;
    const KeyPtr key = f->slot->load();
    if (!key)
        return rc;
    auto* p = static_cast<unsigned char*>(buf);
    if (f->kind == Kind::Page) {
        key->transformPages(p, p, n, off, pageSizeFor(f, amt, off));
        learnPageSize(f, p, n, off);
    } else {
        key->transformStream(p, p, n, off);
    }
    return rc;
}

int ioWrite(sqlite3_file* file, const void* buf, int amt, sqlite3_int64 off)
{
    CipherFile* f = cf(file);
    const auto* p = static_cast<const unsigned char*>(buf);
    if (f->kind == Kind::Page)
        learnPageSize(f, p, amt, off);
    const KeyPtr key = f->kind == Kind::Plain ? nullptr : f->slot->load();
    if (!key)
        return f->real->pMethods->xWrite(f->real, buf, amt, off);
    if (f->buffer.size() < static_cast<std::size_t>(amt))
        f->buffer.resize(std::max<std::size_t>(amt, 4096));
    if (f->kind == Kind::Page)
        key->transformPages(f->buffer.data(), p, amt, off, pageSizeFor(f, amt, off));
    else
        key->transformStream(f->buffer.data(), p, amt, off);
    return f->real->pMethods->xWrite(f->real, f->buffer.data(), amt, off);
}

int ioTruncate(sqlite3_file* f, sqlite3_int64 size) { return cf(f)->real->pMethods->xTruncate(cf(f)->real, size); }
int ioSync(sqlite3_file* f, int flags) { return cf(f)->real->pMethods->xSync(cf(f)->real, flags); }
int ioFileSize(sqlite3_file* f, sqlite3_int64* size) { return cf(f)->real->pMethods->xFileSize(cf(f)->real, size); }
int ioLock(sqlite3_file* f, int lock) { return cf(f)->real->pMethods->xLock(cf(f)->real, lock); }
int ioUnlock(sqlite3_file* f, int lock) { return cf(f)->real->pMethods->xUnlock(cf(f)->real, lock); }
int ioCheckReserved(sqlite3_file* f, int* out) { return cf(f)->real->pMethods->xCheckReservedLock(cf(f)->real, out); }
bool sameWord(const char* a, const char* b) { return a && b && sqlite3_stricmp(a, b) == 0; }

// "PRAGMA key" and "hexkey" key the database file like sqlite3_key; a re-key
// needs a transaction of its own, so its pragmas are refused rather than
// ignored, and so is WAL, whose index would need shared memory.
int pragmaControl(CipherFile* f, char** args)
{
    const char* name = args[1];
    const char* value = args[2];
    auto refuse = [args](const char* message) {
        args[0] = sqlite3_mprintf("%s", message);
        return SQLITE_ERROR;
    };
    if (sameWord(name, "key") || sameWord(name, "hexkey")) {
        std::string bytes = value ? value : "";
        if (sameWord(name, "hexkey")) {
            if (bytes.size() % 2 != 0 || bytes.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return refuse("hexkey needs an even number of hex digits");
            std::string raw;
            for (std::size_t i = 0; i < bytes.size(); i += 2)
                raw.push_back(static_cast<char>(std::stoi(bytes.substr(i, 2), nullptr, 16)));
            bytes.swap(raw);
        }
        if (!bytes.empty())
            f->slot->store(std::make_shared<const CipherKey>(bytes.data(), int(bytes.size())));
        return SQLITE_OK;
    }
    if (sameWord(name, "activate_extensions"))
        return SQLITE_OK;
    if (sameWord(name, "rekey") || sameWord(name, "hexrekey"))
        return refuse("re-key through the driver, not by pragma");
    if (sameWord(name, "journal_mode") && sameWord(value, "wal"))
        return refuse("WAL is not available with the page cipher");
    return SQLITE_NOTFOUND;
}

int ioFileControl(sqlite3_file* file, int op, void* arg)
{
    CipherFile* f = cf(file);
    if (op == SQLITE_FCNTL_PRAGMA && f->kind == Kind::Page) {
        const int rc = pragmaControl(f, static_cast<char**>(arg));
        if (rc != SQLITE_NOTFOUND)
            return rc;
    }
    return f->real->pMethods->xFileControl(f->real, op, arg);
}
int ioSectorSize(sqlite3_file* f) { return cf(f)->real->pMethods->xSectorSize(cf(f)->real); }
int ioDeviceCharacteristics(sqlite3_file* f) { return cf(f)->real->pMethods->xDeviceCharacteristics(cf(f)->real); }

// ---- the re-key copy ----

struct RawFile
{
    sqlite3_file* file = nullptr;
    ~RawFile() { close(); }
    int open(const std::string& path, int flags)
    {
        file = static_cast<sqlite3_file*>(sqlite3_malloc(g_root->szOsFile));
        if (!file)
            return SQLITE_NOMEM;
        std::memset(file, 0, g_root->szOsFile);
        int out = 0;
        const int rc = g_root->xOpen(g_root, path.c_str(), file, flags, &out);
        if (rc != SQLITE_OK)
            close();
        return rc;
    }
    void close()
    {
        if (!file)
            return;
        if (file->pMethods)
            file->pMethods->xClose(file);
        sqlite3_free(file);
        file = nullptr;
    }
    int read(void* b, int n, sqlite3_int64 off) { return file->pMethods->xRead(file, b, n, off); }
    int write(const void* b, int n, sqlite3_int64 off) { return file->pMethods->xWrite(file, b, n, off); }
    int sync() { return file->pMethods->xSync(file, SQLITE_SYNC_NORMAL); }
    int size(sqlite3_int64* s) { return file->pMethods->xFileSize(file, s); }
};

int removeFile(const std::string& path) { return g_root->xDelete(g_root, path.c_str(), 1); }

// Puts the saved bytes back into db when the copy is complete. A copy that
// was never completed means db was not touched yet. Either way the copy goes
// once db is sound again.
int restoreFromCopy(sqlite3_file* db, RawFile& copy, const std::string& copyPath)
{
    unsigned char header[kRekeyHeader];
    sqlite3_int64 copySize = 0;
    bool complete = copy.size(&copySize) == SQLITE_OK && copySize >= kRekeyHeader
                    && copy.read(header, kRekeyHeader, 0) == SQLITE_OK
                    && std::memcmp(header, kRekeyMagic, 8) == 0 && getU32(header + 12) == 1;
    if (complete) {
        const sqlite3_int64 size = static_cast<sqlite3_int64>(getU64(header + 24));
        if (copySize != kRekeyHeader + size)
            complete = false;
        else {
            std::vector<unsigned char> chunk(kCopyChunk);
            for (sqlite3_int64 pos = 0; pos < size; pos += kCopyChunk) {
                const int n = static_cast<int>(std::min<sqlite3_int64>(kCopyChunk, size - pos));
                int rc = copy.read(chunk.data(), n, kRekeyHeader + pos);
                if (rc == SQLITE_OK)
                    rc = db->pMethods->xWrite(db, chunk.data(), n, pos);
                if (rc != SQLITE_OK)
                    return rc;
            }
            int rc = db->pMethods->xTruncate(db, size);
            if (rc == SQLITE_OK)
                rc = db->pMethods->xSync(db, SQLITE_SYNC_NORMAL);
            if (rc != SQLITE_OK)
                return rc;
        }
    }
    copy.close();
    return removeFile(copyPath);
}

// A copy left by an interrupted re-key, handled when nobody holds a lock on
// the database (a re-key in progress holds the exclusive one).
void recoverInterruptedRekey(CipherFile* f)
{
    const std::string copyPath = f->path + kRekeySuffix;
    int exists = 0;
    if (g_root->xAccess(g_root, copyPath.c_str(), SQLITE_ACCESS_EXISTS, &exists) != SQLITE_OK || !exists)
        return;
    sqlite3_file* db = f->real;
    if (db->pMethods->xLock(db, SQLITE_LOCK_SHARED) != SQLITE_OK)
        return;
    if (db->pMethods->xLock(db, SQLITE_LOCK_EXCLUSIVE) == SQLITE_OK) {
        RawFile copy;
        if (copy.open(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_JOURNAL) == SQLITE_OK)
            restoreFromCopy(db, copy, copyPath);
    }
    db->pMethods->xUnlock(db, SQLITE_LOCK_NONE);
}

// Rewrites every page of the main database from oldKey to newKey (either may
// be null: plain). The caller holds the exclusive lock.
int rewritePages(CipherFile* f, const KeyPtr& oldKey, const KeyPtr& newKey)
{
    sqlite3_file* db = f->real;
    sqlite3_int64 size = 0;
    int rc = db->pMethods->xFileSize(db, &size);
    if (rc != SQLITE_OK || size == 0)
        return rc;
    unsigned char header[100];
    if (size < 100)
        return SQLITE_NOTADB;
    rc = db->pMethods->xRead(db, header, 100, 0);
    if (rc != SQLITE_OK)
        return rc;
    if (oldKey)
        oldKey->transformPages(header, header, 100, 0, 65536);
    const int pageSize = headerPageSize(header);
    if (!pageSize)
        return SQLITE_NOTADB;

    const std::string copyPath = f->path + kRekeySuffix;
    RawFile copy;
    int exists = 0;
    if (g_root->xAccess(g_root, copyPath.c_str(), SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK && exists) {
        // Left by a crash whose recovery had to wait: put it back first; the
        // connection's view is stale then, so this re-key does not go on.
        if (copy.open(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_JOURNAL) == SQLITE_OK)
            restoreFromCopy(db, copy, copyPath);
        return SQLITE_BUSY;
    }

    // 1. The whole file as it is, then the mark that the copy is complete.
    rc = copy.open(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_JOURNAL);
    if (rc != SQLITE_OK)
        return rc;
    unsigned char h[kRekeyHeader] = {};
    std::memcpy(h, kRekeyMagic, 8);
    putU32(h + 8, 1);
    putU32(h + 12, 0);
    putU32(h + 16, static_cast<unsigned>(pageSize));
    putU64(h + 24, static_cast<sqlite3_uint64>(size));
    std::vector<unsigned char> chunk(std::max(kCopyChunk, pageSize));
    rc = copy.write(h, kRekeyHeader, 0);
    for (sqlite3_int64 pos = 0; rc == SQLITE_OK && pos < size; pos += kCopyChunk) {
        const int n = static_cast<int>(std::min<sqlite3_int64>(kCopyChunk, size - pos));
        rc = db->pMethods->xRead(db, chunk.data(), n, pos);
        if (rc == SQLITE_OK)
            rc = copy.write(chunk.data(), n, kRekeyHeader + pos);
    }
    if (rc == SQLITE_OK)
        rc = copy.sync();
    if (rc == SQLITE_OK) {
        unsigned char one[4];
        putU32(one, 1);
        rc = copy.write(one, 4, 12);
    }
    if (rc == SQLITE_OK)
        rc = copy.sync();
    if (rc != SQLITE_OK) {
        copy.close();
        removeFile(copyPath);
        return rc;
    }

    // 2. Every page in place under the new key.
    const sqlite3_int64 pages = (size + pageSize - 1) / pageSize;
    const sqlite3_int64 lockPage = kPendingByte / pageSize + 1;
    for (sqlite3_int64 pg = 1; rc == SQLITE_OK && pg <= pages; ++pg) {
        if (pg == lockPage)
            continue;
        const sqlite3_int64 off = (pg - 1) * pageSize;
        const int n = static_cast<int>(std::min<sqlite3_int64>(pageSize, size - off));
        rc = db->pMethods->xRead(db, chunk.data(), n, off);
        if (rc != SQLITE_OK)
            break;
        if (oldKey)
            oldKey->transformPages(chunk.data(), chunk.data(), n, off, pageSize);
        if (newKey)
            newKey->transformPages(chunk.data(), chunk.data(), n, off, pageSize);
        rc = db->pMethods->xWrite(db, chunk.data(), n, off);
    }
    if (rc == SQLITE_OK)
        rc = db->pMethods->xSync(db, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK) {
        // Put the old file back; when even that fails, the copy stays for
        // the next open.
        restoreFromCopy(db, copy, copyPath);
        return rc;
    }
    f->slot->pageSize = pageSize;
    copy.close();
    return removeFile(copyPath);
}

// ---- VFS methods ----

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
    } else if (flags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB
                        | SQLITE_OPEN_SUBJOURNAL)) {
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

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_root->xDelete(g_root, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_root->xAccess(g_root, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_root->xFullPathname(g_root, name, n, out); }
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return g_root->xDlOpen(g_root, name); }
void vfsDlError(sqlite3_vfs*, int n, char* msg) { g_root->xDlError(g_root, n, msg); }
void (*vfsDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_root->xDlSym(g_root, h, sym); }
void vfsDlClose(sqlite3_vfs*, void* h) { g_root->xDlClose(g_root, h); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return g_root->xRandomness(g_root, n, out); }
int vfsSleep(sqlite3_vfs*, int us) { return g_root->xSleep(g_root, us); }
int vfsCurrentTime(sqlite3_vfs*, double* t) { return g_root->xCurrentTime(g_root, t); }
int vfsGetLastError(sqlite3_vfs*, int n, char* msg) { return g_root->xGetLastError ? g_root->xGetLastError(g_root, n, msg) : 0; }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_root->xCurrentTimeInt64(g_root, t); }

void registerVfs()
{
    // Memory statistics take one process-wide lock on every allocation, which
    // serialises the start-up builds that read on several threads; nothing
    // reads them. Only possible before SQLite is first initialised.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    g_root = sqlite3_vfs_find(nullptr);
    std::memset(&g_io, 0, sizeof g_io);
    g_io.iVersion = 1;   // no shared memory, no mmap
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

}  // namespace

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

bool recoverInterruptedRekey(const char* path)
{
    cipherVfsName();
    const std::string copyPath = std::string(path) + kRekeySuffix;
    int exists = 0;
    if (g_root->xAccess(g_root, copyPath.c_str(), SQLITE_ACCESS_EXISTS, &exists) != SQLITE_OK || !exists)
        return true;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, kVfsName);
    sqlite3_close(db);
    exists = 0;
    g_root->xAccess(g_root, copyPath.c_str(), SQLITE_ACCESS_EXISTS, &exists);
    return !exists;
}

bool hasKey(sqlite3* db)
{
    CipherFile* f = fileOf(db, "main");
    return f && f->slot->load() != nullptr;
}

int sqlite3_rekey(sqlite3* db, const void* key, int length)
{
    CipherFile* f = fileOf(db, "main");
    if (!f)
        return SQLITE_MISUSE;
    const KeyPtr newKey = key && length > 0 ? std::make_shared<const CipherKey>(key, length) : nullptr;
    const KeyPtr oldKey = f->slot->load();
    if (!newKey && !oldKey)
        return SQLITE_OK;

    // Other threads on this connection wait until the file is whole again.
    sqlite3_mutex* mutex = sqlite3_db_mutex(db);
    sqlite3_mutex_enter(mutex);
    int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        // Reads page 1: a wrong current key fails here, before anything is written.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = rewritePages(f, oldKey, newKey);
        if (rc == SQLITE_OK) {
            const int keptSize = f->slot->pageSize;
            f->slot->store(newKey);
            f->slot->pageSize = keptSize;
        }
        sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_mutex_leave(mutex);
    return rc;
}

}  // namespace zvn::sql
