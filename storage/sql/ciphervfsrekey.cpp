// The re-key copy: a re-key saves the whole file to "<db>-zvnrekey" before it
// rewrites the pages in place, and an opener that finds the copy puts it back.
// The raw file helpers that the encipherment shares live here too.
#include "storage/sql/ciphervfs.h"

#include "storage/sql/ciphervfsinternal.h"

#include <algorithm>

#include <sys/stat.h>

namespace zvn::sql::ciphervfs {

int removeFile(const std::string& path)
{
    return g_root->xDelete(g_root, path.c_str(), 1);
}

bool pathExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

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

namespace {

const char kRekeyMagic[8] = {'Z', 'V', 'N', 'R', 'E', 'K', 'E', 'Y'};
constexpr int kRekeyHeader = 32;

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

// Puts the kept plain file back into db, in place so that the opener's handle
// stays good; the kept file goes once db holds it again. Redone from the start
// when interrupted.
int restorePlain(sqlite3_file* db, const std::string& dbPath, const std::string& plainPath)
{
    if (sameFile(dbPath, plainPath))
        return removeIfThere(plainPath); // the rename never happened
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
                    && copy.read(header, kRekeyHeader, 0) == SQLITE_OK && std::memcmp(header, kRekeyMagic, 8) == 0
                    && getU32(header + 12) == 1;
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

} // namespace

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

} // namespace zvn::sql::ciphervfs

namespace zvn::sql {

using namespace ciphervfs;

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

} // namespace zvn::sql
