#include "storage/sql/ciphervfs.h"

#include "storage/sql/ciphervfsinternal.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// One-pass encipherment of a plain file.
//
// The enciphered pages go to "<db>-zvnnew", which is renamed over the plain
// file: a crash before the rename leaves the plain file, after it the whole
// enciphered one. The rename may reach the disk before the new file's pages
// do, so the plain file is kept as "<db>-zvnplain" (a second name of it)
// until the new file has been synced; an opener that finds it puts it back.
// The sync can wait: the new file holds a shared lock until then, which
// keeps other openers from putting the plain file back, and the first write
// to the database syncs first, so nothing written later can be undone.

namespace zvn::sql::ciphervfs {

namespace {

// New files not yet synced, by their database's full path, each holding its
// shared lock.
std::mutex g_pendingLock;
std::unordered_map<std::string, std::unique_ptr<RawFile>> g_pending;

} // namespace

std::string fullPath(const char* path)
{
    std::vector<char> out(static_cast<std::size_t>(g_root->mxPathname) + 1);
    if (g_root->xFullPathname(g_root, path, g_root->mxPathname + 1, out.data()) != SQLITE_OK)
        return path;
    return out.data();
}

namespace {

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

} // namespace

int settleBeforeWriting(CipherFile* f)
{
    std::lock_guard<std::mutex> lock(g_pendingLock);
    return settleLocked(f->path, f->real);
}

namespace {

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
class ChunkWriter {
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
    struct Job {
        unsigned char* data;
        int n;
        sqlite3_int64 off;
    };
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
        return SQLITE_BUSY; // another process's encipherment is not on disk yet
    removeIfThere(newPath);
    auto out = std::make_unique<RawFile>();
    rc = out->open(newPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_DB);
    if (rc != SQLITE_OK)
        return rc;

    // Not hot (the read above would have rolled it back): nothing of it may
    // meet the enciphered file. Gone before the folder's sync below, which
    // makes its removal durable with the second name.
    rc = removeIfThere(path + "-journal");
    if (rc != SQLITE_OK) {
        out->close();
        removeIfThere(newPath);
        return rc;
    }
    // The plain file's second name, made durable while the pages are
    // written: the folder's sync waits on the disk for a second or more,
    // and the name is only needed from the rename on. A crash before the
    // rename finds both names on one file and drops the second.
    bool kept = false;
    std::thread keeping([&path, &plainPath, &kept]() {
        kept = ::link(path.c_str(), plainPath.c_str()) == 0;
        if (kept && syncFolderOf(path) != SQLITE_OK) {
            ::unlink(plainPath.c_str());
            kept = false;
        }
    });

    // The lock-byte page is never read or written by SQLite: it stays as it is.
    const sqlite3_int64 lockStart = kPendingByte / pageSize * pageSize;
    const sqlite3_int64 lockEnd = lockStart + pageSize;
    // A plain file whose pages the page cache has already let go (a large
    // copy just written out) is asked for well ahead of the reads, so the
    // disk always has the next pieces queued; cached pages cost nothing here.
    constexpr sqlite3_int64 kReadAhead = sqlite3_int64(64) << 20;
    const int ahead = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    {
        ChunkWriter writer(out->file);
        for (sqlite3_int64 pos = 0; rc == SQLITE_OK && pos < size; pos += kStreamChunk) {
            if (ahead >= 0 && pos % kReadAhead == 0)
                ::posix_fadvise(ahead, pos == 0 ? 0 : pos + kReadAhead, pos == 0 ? 2 * kReadAhead : kReadAhead,
                                POSIX_FADV_WILLNEED);
            const int n = static_cast<int>(std::min<sqlite3_int64>(kStreamChunk, size - pos));
            unsigned char* chunk = writer.take();
            if (!chunk)
                break; // the writer's failure comes from finish()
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
    if (ahead >= 0)
        ::close(ahead);
    keeping.join();
    struct stat mode {};
    if (rc == SQLITE_OK && ::stat(path.c_str(), &mode) == 0)
        ::chmod(newPath.c_str(), mode.st_mode & 07777);
    // Held from before the rename, so the new file is never without it.
    if (rc == SQLITE_OK)
        rc = out->file->pMethods->xLock(out->file, SQLITE_LOCK_SHARED);
    if (rc == SQLITE_OK && !kept)
        rc = out->sync(); // no second name: on disk before the rename
    if (rc == SQLITE_OK && !putInPlace(newPath, path))
        rc = SQLITE_IOERR;
    if (rc != SQLITE_OK) {
        out->close();
        removeIfThere(newPath);
        if (kept)
            ::unlink(plainPath.c_str()); // still the plain file's second name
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

} // namespace

} // namespace zvn::sql::ciphervfs

namespace zvn::sql {

using namespace ciphervfs;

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

} // namespace zvn::sql
