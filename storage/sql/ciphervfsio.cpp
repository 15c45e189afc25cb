// The I/O methods of the cipher VFS: reads and writes of a main database go
// through the page transform, of its journals and temporary files through the
// stream transform; the rest passes to the default VFS's file.
#include "storage/sql/ciphervfsinternal.h"

#include <algorithm>

namespace zvn::sql::ciphervfs {

sqlite3_io_methods g_io;

namespace {

bool validPageSize(int n)
{
    return n >= 512 && n <= 65536 && (n & (n - 1)) == 0;
}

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

int ioTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return cf(f)->real->pMethods->xTruncate(cf(f)->real, size);
}
int ioSync(sqlite3_file* f, int flags)
{
    return cf(f)->real->pMethods->xSync(cf(f)->real, flags);
}
int ioFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return cf(f)->real->pMethods->xFileSize(cf(f)->real, size);
}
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
int ioUnlock(sqlite3_file* f, int lock)
{
    return cf(f)->real->pMethods->xUnlock(cf(f)->real, lock);
}
int ioCheckReserved(sqlite3_file* f, int* out)
{
    return cf(f)->real->pMethods->xCheckReservedLock(cf(f)->real, out);
}
bool sameWord(const char* a, const char* b)
{
    return a && b && sqlite3_stricmp(a, b) == 0;
}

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
int ioSectorSize(sqlite3_file* f)
{
    return cf(f)->real->pMethods->xSectorSize(cf(f)->real);
}
int ioDeviceCharacteristics(sqlite3_file* f)
{
    return cf(f)->real->pMethods->xDeviceCharacteristics(cf(f)->real);
}

} // namespace

void initIoMethods()
{
    std::memset(&g_io, 0, sizeof g_io);
    g_io.iVersion = 1; // no shared memory, no mmap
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
}

} // namespace zvn::sql::ciphervfs
