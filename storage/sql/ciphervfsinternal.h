#pragma once
// What the parts of the cipher VFS share: the file object, the key slots, the
// registry of open main databases and the raw file helpers over the default
// VFS. Only storage/sql/ciphervfs*.cpp include it.
#include "storage/sql/pagecipher.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

namespace zvn::sql::ciphervfs {

inline const char kVfsName[] = "zvn-cipher";
inline const char kRekeySuffix[] = "-zvnrekey";
inline const char kNewSuffix[] = "-zvnnew";     // an enciphered copy being written
inline const char kPlainSuffix[] = "-zvnplain"; // the plain file, kept until its enciphered copy is on disk
constexpr int kCopyChunk = 1 << 16;
constexpr int kStreamChunk = 1 << 20; // a multiple of every page size
constexpr sqlite3_int64 kPendingByte = 0x40000000;

using KeyPtr = std::shared_ptr<const CipherKey>;

// The key of one database file as one connection sees it. Journals of that
// database hold the same slot, so they follow a change of key.
struct KeySlot {
    KeyPtr key;                   // null: plain
    std::atomic<int> pageSize{0}; // learnt from plain header bytes, 0 unknown

    KeyPtr load() const { return std::atomic_load(&key); }
    void store(KeyPtr k)
    {
        std::atomic_store(&key, std::move(k));
        pageSize = 0;
    }
};

enum class Kind { Plain, Page, Stream };

struct CipherFile {
    sqlite3_file base;
    sqlite3_file* real = nullptr;
    Kind kind = Kind::Plain;
    std::shared_ptr<KeySlot> slot;
    const char* dbName = nullptr; // registry key while this is a main database
    std::string path;
    std::vector<unsigned char> buffer; // enciphered copy of a write; grows, never shrinks
};

inline CipherFile* cf(sqlite3_file* f)
{
    return reinterpret_cast<CipherFile*>(f);
}

// The default VFS, set at registration.
extern sqlite3_vfs* g_root;

// The main databases open through the VFS, by the pager's file name pointer,
// which is also what sqlite3_filename_database() of their journals returns.
extern std::mutex g_mainsLock;
extern std::unordered_map<const char*, std::shared_ptr<KeySlot>> g_mains;

// ---- I/O methods (ciphervfsio.cpp) ----

extern sqlite3_io_methods g_io;
// Fills g_io; called once, at registration.
void initIoMethods();

// ---- registration (ciphervfs.cpp) ----

// The main database of schema on db when it is opened through the VFS.
CipherFile* fileOf(sqlite3* db, const char* schema);

// ---- the re-key copy (ciphervfsrekey.cpp) ----

// A file opened through the default VFS, closed with the object.
struct RawFile {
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

int removeFile(const std::string& path);
int removeIfThere(const std::string& path);
// Empty files too (the default VFS's access check takes them for missing).
bool pathExists(const std::string& path);
// Whether both names are one file (a kept plain file that was never replaced).
bool sameFile(const std::string& a, const std::string& b);
// The default VFS moves at most 128 KiB a call: big runs go in pieces.
int readRun(sqlite3_file* f, unsigned char* buf, int n, sqlite3_int64 off);
int writeRun(sqlite3_file* f, const unsigned char* buf, int n, sqlite3_int64 off);
// The size of a database file and its page size, read from its header
// (deciphered with key unless that is null). SQLITE_NOTADB for a file shorter
// than the header or one naming no valid page size.
int readFileLayout(sqlite3_file* file, const KeyPtr& key, sqlite3_int64* size, int* pageSize);
// Puts back what an interrupted re-key or encipherment left beside the main
// database f, when nobody holds a lock on it.
void recoverInterruptedRekey(CipherFile* f);

// ---- one-pass encipherment (ciphervfsencipher.cpp) ----

// The name the default VFS gives path in full.
std::string fullPath(const char* path);
// Syncs a pending encipherment of f's file before its first write.
int settleBeforeWriting(CipherFile* f);

} // namespace zvn::sql::ciphervfs
