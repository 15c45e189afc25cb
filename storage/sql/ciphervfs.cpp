#include "storage/sql/ciphervfs.h"

#include "storage/sql/pagecipher.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvn::sql {

namespace {

const char kVfsName[] = "zvn-cipher";
const char kRekeySuffix[] = "-zvnrekey";
const char kNewSuffix[] = "-zvnnew";       // an enciphered copy being written
const char kPlainSuffix[] = "-zvnplain";   // the plain file, kept until its enciphered copy is on disk
const char kRekeyMagic[8] = {'Z', 'V', 'N', 'R', 'E', 'K', 'E', 'Y'};
constexpr int kRekeyHeader = 32;
constexpr int kCopyChunk = 1 << 16;
constexpr int kStreamChunk = 1 << 20;   // a multiple of every page size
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
int settleBeforeWriting(CipherFile* f);
int ioLock(sqlite3_file* file, int lock)
{
    CipherFile* f = cf(file);
    if (lock >= SQLITE_LOCK_RESERVED && f->kind == Kind::Page && !f->path.empty()) {
        const int rc = settleBeforeWriting(f);
        if (rc != SQLITE_OK)
            return rc;
    }
    return f->real->pMethods->xLock(f->real, lock);
}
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

// Empty files too (the default VFS's access check takes them for missing).
bool pathExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether both names are one file (a kept plain file that was never replaced).
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

// Makes the names in the folder of path durable (a link, a rename).
int syncFolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return SQLITE_IOERR_DIR_FSYNC;
    const int rc = ::fsync(fd) == 0 ? SQLITE_OK : SQLITE_IOERR_DIR_FSYNC;
    ::close(fd);
    return rc;
}

// The default VFS moves at most 128 KiB a call: big runs go in pieces.
int readRun(sqlite3_file* f, unsigned char* buf, int n, sqlite3_int64 off)
{
    int rc = SQLITE_OK;
    for (int done = 0; rc == SQLITE_OK && done < n; done += kCopyChunk)
        rc = f->pMethods->xRead(f, buf + done, std::min(kCopyChunk, n - done), off + done);
    return rc;
}

int writeRun(sqlite3_file* f, const unsigned char* buf, int n, sqlite3_int64 off)
{
    int rc = SQLITE_OK;
    for (int done = 0; rc == SQLITE_OK && done < n; done += kCopyChunk)
        rc = f->pMethods->xWrite(f, buf + done, std::min(kCopyChunk, n - done), off + done);
    return rc;
}

int removeIfThere(const std::string& path)
{
    const int rc = removeFile(path);
    return rc == SQLITE_IOERR_DELETE_NOENT ? SQLITE_OK : rc;
}

// Puts the kept plain file back into db, in place so that the opener's handle
// stays good; the kept file goes once db holds it again. Redone from the start
// when interrupted.
int restorePlain(sqlite3_file* db, const std::string& dbPath, const std::string& plainPath)
{
    if (sameFile(dbPath, plainPath))
        return removeIfThere(plainPath);   // the rename never happened
    RawFile plain;
    int rc = plain.open(plainPath, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_JOURNAL);
    sqlite3_int64 size = 0;
    if (rc == SQLITE_OK)
        rc = plain.size(&size);
    std::vector<unsigned char> chunk(kStreamChunk);
    for (sqlite3_int64 pos = 0; rc == SQLITE_OK && pos < size; pos += kStreamChunk) {
        const int n = static_cast<int>(std::min<sqlite3_int64>(kStreamChunk, size - pos));
        rc = readRun(plain.file, chunk.data(), n, pos);
        if (rc == SQLITE_OK)
            rc = writeRun(db, chunk.data(), n, pos);
    }
    if (rc == SQLITE_OK)
        rc = db->pMethods->xTruncate(db, size);
    if (rc == SQLITE_OK)
        rc = db->pMethods->xSync(db, SQLITE_SYNC_NORMAL);
    plain.close();
    return rc == SQLITE_OK ? removeIfThere(plainPath) : rc;
}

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
// Files left by an interrupted re-key or encipherment, handled when nobody
// holds a lock on the database (a re-key in progress holds the exclusive one,
// an encipherment not yet on disk a shared one on its new file): the old file
// comes back and the unfinished new one goes.
void recoverInterruptedRekey(CipherFile* f)
{
    const std::string copyPath = f->path + kRekeySuffix;
    const std::string plainPath = f->path + kPlainSuffix;
    const std::string newPath = f->path + kNewSuffix;
    const bool copyLeft = pathExists(copyPath);
    const bool plainLeft = pathExists(plainPath);
    if (!copyLeft && !plainLeft && !pathExists(newPath))
        return;
    sqlite3_file* db = f->real;
    if (db->pMethods->xLock(db, SQLITE_LOCK_SHARED) != SQLITE_OK)
        return;
    if (db->pMethods->xLock(db, SQLITE_LOCK_EXCLUSIVE) == SQLITE_OK) {
        int rc = SQLITE_OK;
        if (copyLeft) {
            RawFile copy;
            if (copy.open(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_JOURNAL) == SQLITE_OK)
                rc = restoreFromCopy(db, copy, copyPath);
        }
        if (plainLeft && rc == SQLITE_OK)
            rc = restorePlain(db, f->path, plainPath);
        if (rc == SQLITE_OK)
            removeIfThere(newPath);
    }
    db->pMethods->xUnlock(db, SQLITE_LOCK_NONE);
}

// The size of a database file and its page size, read from its header
// (deciphered with key unless that is null). SQLITE_NOTADB for a file shorter
// than the header or one naming no valid page size.
int readFileLayout(sqlite3_file* file, const KeyPtr& key, sqlite3_int64* size, int* pageSize)
{
    int rc = file->pMethods->xFileSize(file, size);
    if (rc != SQLITE_OK)
        return rc;
    if (*size < 100)
        return SQLITE_NOTADB;
    unsigned char header[100];
    rc = file->pMethods->xRead(file, header, 100, 0);
    if (rc != SQLITE_OK)
        return rc;
    if (key)
        key->transformPages(header, header, 100, 0, 65536);
    *pageSize = headerPageSize(header);
    return *pageSize ? SQLITE_OK : SQLITE_NOTADB;
}

// Rewrites every page of the main database from oldKey to newKey (either may
// be null: plain). The caller holds the exclusive lock.
int rewritePages(CipherFile* f, const KeyPtr& oldKey, const KeyPtr& newKey)
{
    sqlite3_file* db = f->real;
    sqlite3_int64 size = 0;
    int pageSize = 0;
    int rc = readFileLayout(db, oldKey, &size, &pageSize);
    if (rc != SQLITE_OK)
        return rc == SQLITE_NOTADB && size == 0 ? SQLITE_OK : rc; // an empty database: nothing to rewrite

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

// ---- one-pass encipherment of a plain file ----
//
// The enciphered pages go to "<db>-zvnnew", which is renamed over the plain
// file: a crash before the rename leaves the plain file, after it the whole
// enciphered one. The rename may reach the disk before the new file's pages
// do, so the plain file is kept as "<db>-zvnplain" (a second name of it)
// until the new file has been synced; an opener that finds it puts it back.
// The sync can wait: the new file holds a shared lock until then, which
// keeps other openers from putting the plain file back, and the first write
// to the database syncs first, so nothing written later can be undone.

// New files not yet synced, by their database's full path, each holding its
// shared lock.
std::mutex g_pendingLock;
std::unordered_map<std::string, std::unique_ptr<RawFile>> g_pending;

std::string fullPath(const char* path)
{
    std::vector<char> out(static_cast<std::size_t>(g_root->mxPathname) + 1);
    if (g_root->xFullPathname(g_root, path, g_root->mxPathname + 1, out.data()) != SQLITE_OK)
        return path;
    return out.data();
}

// The registry's key: one file reached through links has one name.
std::string canonical(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out(real);
    std::free(real);
    return out;
}

// Syncs the enciphered file (through `via` when this process has no pending
// entry for it) and drops the kept plain file. The caller holds g_pendingLock.
int settleLocked(const std::string& path, sqlite3_file* via)
{
    const std::string plainPath = path + kPlainSuffix;
    auto it = g_pending.empty() ? g_pending.end() : g_pending.find(canonical(path));
    if (it == g_pending.end() && !pathExists(plainPath))
        return SQLITE_OK;
    sqlite3_file* file = it != g_pending.end() ? it->second->file : via;
    int rc = SQLITE_OK;
    if (!sameFile(path, plainPath)) {
        RawFile own;
        if (!file) {
            rc = own.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_JOURNAL);
            file = own.file;
        }
        if (rc == SQLITE_OK)
            rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
    }
    if (rc == SQLITE_OK)
        rc = removeIfThere(plainPath);
    if (rc == SQLITE_OK && it != g_pending.end()) {
        it->second->file->pMethods->xUnlock(it->second->file, SQLITE_LOCK_NONE);
        g_pending.erase(it);
    }
    return rc;
}

int settleBeforeWriting(CipherFile* f)
{
    std::lock_guard<std::mutex> lock(g_pendingLock);
    return settleLocked(f->path, f->real);
}

// Puts `from` in the place of `to` by exchanging the two names rather than
// renaming over `to`: ext4 starts writing out the whole of a file renamed over
// another, which would keep the caller waiting on the disk. The old file,
// left under `from`, goes (the caller keeps a second name of it).
bool putInPlace(const std::string& from, const std::string& to)
{
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Writes the chunks handed to it on a thread of its own, so that reading and
// enciphering the next chunk goes on while this one is written.
class ChunkWriter
{
public:
    explicit ChunkWriter(sqlite3_file* out) : m_out(out)
    {
        for (auto& b : m_buffers) {
            b.resize(kStreamChunk);
            m_free.push_back(&b);
        }
        m_thread = std::thread([this]() { run(); });
    }
    ~ChunkWriter() { finish(); }

    // A buffer to fill; null once a write has failed.
    unsigned char* take()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this]() { return !m_free.empty() || m_rc != SQLITE_OK; });
        if (m_rc != SQLITE_OK)
            return nullptr;
        std::vector<unsigned char>* b = m_free.back();
        m_free.pop_back();
        return b->data();
    }
    void put(unsigned char* data, int n, sqlite3_int64 off)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back({data, n, off});
        m_changed.notify_all();
    }
    // Waits for the queued writes: the first failure, or SQLITE_OK.
    int finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_done = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        return m_rc;
    }

private:
    struct Job { unsigned char* data; int n; sqlite3_int64 off; };
    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_changed.wait(lock, [this]() { return !m_queue.empty() || m_done; });
            if (m_queue.empty())
                return;
            const Job job = m_queue.front();
            m_queue.pop_front();
            const bool failed = m_rc != SQLITE_OK;
            lock.unlock();
            const int rc = failed ? SQLITE_OK : writeRun(m_out, job.data, job.n, job.off);
            lock.lock();
            if (rc != SQLITE_OK && m_rc == SQLITE_OK)
                m_rc = rc;
            for (auto& b : m_buffers)
                if (b.data() == job.data)
                    m_free.push_back(&b);
            m_changed.notify_all();
        }
    }

    sqlite3_file* m_out;
    std::vector<unsigned char> m_buffers[4];
    std::vector<std::vector<unsigned char>*> m_free;
    std::deque<Job> m_queue;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    int m_rc = SQLITE_OK;
    std::thread m_thread;
};

// Runs under the exclusive lock of the plain database f, whose pages have
// been read once (so a hot journal has been rolled back).
int writeEnciphered(CipherFile* f, const CipherKey& key)
{
    sqlite3_file* in = f->real;
    sqlite3_int64 size = 0;
    int pageSize = 0;
    int rc = readFileLayout(in, nullptr, &size, &pageSize);
    if (rc != SQLITE_OK)
        return rc;

    const std::string& path = f->path;
    const std::string newPath = path + kNewSuffix;
    const std::string plainPath = path + kPlainSuffix;
    if (pathExists(plainPath) || pathExists(path + kRekeySuffix))
        return SQLITE_BUSY;   // another process's encipherment is not on disk yet
    removeIfThere(newPath);
    auto out = std::make_unique<RawFile>();
    rc = out->open(newPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_DB);
    if (rc != SQLITE_OK)
        return rc;

    // The lock-byte page is never read or written by SQLite: it stays as it is.
    const sqlite3_int64 lockStart = kPendingByte / pageSize * pageSize;
    const sqlite3_int64 lockEnd = lockStart + pageSize;
    {
        ChunkWriter writer(out->file);
        for (sqlite3_int64 pos = 0; rc == SQLITE_OK && pos < size; pos += kStreamChunk) {
            const int n = static_cast<int>(std::min<sqlite3_int64>(kStreamChunk, size - pos));
            unsigned char* chunk = writer.take();
            if (!chunk)
                break;   // the writer's failure comes from finish()
            rc = readRun(in, chunk, n, pos);
            if (rc != SQLITE_OK)
                break;
            const sqlite3_int64 end = pos + n;
            const sqlite3_int64 cut = std::clamp(lockStart, pos, end);
            const sqlite3_int64 resume = std::clamp(lockEnd, pos, end);
            key.transformPages(chunk, chunk, std::size_t(cut - pos), pos, pageSize);
            key.transformPages(chunk + (resume - pos), chunk + (resume - pos), std::size_t(end - resume), resume,
                               pageSize);
            writer.put(chunk, n, pos);
        }
        const int written = writer.finish();
        if (rc == SQLITE_OK)
            rc = written;
    }
    struct stat mode {};
    if (rc == SQLITE_OK && ::stat(path.c_str(), &mode) == 0)
        ::chmod(newPath.c_str(), mode.st_mode & 07777);
    // Held from before the rename, so the new file is never without it.
    if (rc == SQLITE_OK)
        rc = out->file->pMethods->xLock(out->file, SQLITE_LOCK_SHARED);
    // Not hot (the read above would have rolled it back): nothing of it may
    // meet the enciphered file.
    if (rc == SQLITE_OK)
        rc = removeIfThere(path + "-journal");
    bool kept = false;
    if (rc == SQLITE_OK) {
        kept = ::link(path.c_str(), plainPath.c_str()) == 0;
        if (kept && syncFolderOf(path) != SQLITE_OK) {
            ::unlink(plainPath.c_str());
            kept = false;
        }
        if (!kept)
            rc = out->sync();   // no second name: on disk before the rename
    }
    if (rc == SQLITE_OK && !putInPlace(newPath, path))
        rc = SQLITE_IOERR;
    if (rc != SQLITE_OK) {
        out->close();
        removeIfThere(newPath);
        if (kept)
            ::unlink(plainPath.c_str());   // still the plain file's second name
        return rc;
    }
    if (!kept) {
        syncFolderOf(path);
        return SQLITE_OK;
    }
    std::lock_guard<std::mutex> lock(g_pendingLock);
    g_pending[canonical(path)] = std::move(out);
    return SQLITE_OK;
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
    const std::string full = fullPath(path);
    auto anyLeft = [&full]() {
        return pathExists(full + kRekeySuffix) || pathExists(full + kPlainSuffix) || pathExists(full + kNewSuffix);
    };
    if (!anyLeft())
        return true;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, kVfsName);
    sqlite3_close(db);
    return !pathExists(full + kRekeySuffix);
}

int encipherPlainDatabase(const char* path, const void* key, int length, bool settleLater)
{
    if (!key || length <= 0)
        return SQLITE_MISUSE;
    cipherVfsName();
    const CipherKey newKey(key, length);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, kVfsName);
    std::string full;
    if (rc == SQLITE_OK) {
        CipherFile* f = fileOf(db, "main");
        if (!f || f->path.empty() || f->slot->load())
            rc = SQLITE_MISUSE;
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            // Reads page 1 (a file that is not a plain database fails here)
            // and rolls back a hot journal.
            rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                rc = writeEnciphered(f, newKey);
            // Nothing was written through the connection: this only unlocks
            // the old file.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            full = f->path;
        }
    }
    sqlite3_close(db);
    if (rc == SQLITE_OK && !settleLater)
        rc = settleEncipherment(full.c_str());
    return rc;
}

int settleEncipherment(const char* path)
{
    cipherVfsName();
    std::lock_guard<std::mutex> lock(g_pendingLock);
    return settleLocked(fullPath(path), nullptr);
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
