#include "platform/sharedsegment.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
enum class Found {
    Nothing, // no segment under the key (any more)
    Stale,   // one nobody held; removed
    Named,   // a segment of this name, held (or not ours to remove)
    Other    // a live segment of another name on the same System V key
};

struct KeyFile {
    QByteArray path;
    bool existed = false; // before this process's create
};

// The id written into the key file; -1 when it holds none.
int stampedId(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const int id = file.read(32).trimmed().toInt(&ok);
    return ok ? id : -1;
}

bool stampEmpty(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) && file.read(32).trimmed().isEmpty();
}

void stamp(const QByteArray& path)
{
    const key_t key = ::ftok(path.constData(), 'Q');
    const int id = key == -1 ? -1 : ::shmget(key, 0, 0);
    if (id == -1)
        return;
    // A write that fails leaves no id, and the segment counts as named.
    QFile file(QFile::decodeName(path));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(id) + '\n');
}

// Whether the process that made a segment has ended. A segment lives on
// attached for a moment after its creator is gone (its memory is freed last,
// and later still while some reader of /proc holds it): that is no holder.
bool creatorGone(pid_t pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    // A zombie, or dying: its state letter follows the name in parentheses.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : '?';
    return state == 'Z' || state == 'X' || state == 'x';
}

Found inspect(const KeyFile& file)
{
    const key_t key = ::ftok(file.path.constData(), 'Q');
    if (key == -1)
        return Found::Nothing;
    const int id = ::shmget(key, 0, 0);
    if (id == -1)
        return Found::Nothing;
    struct shmid_ds info;
    const bool readable = ::shmctl(id, IPC_STAT, &info) == 0;
    const bool foreign = !readable && errno == EACCES;
    // A crashed holder's, whatever its name. Removed while still attached, it
    // gives up its key at once and goes when the last attachment does.
    if (readable && (info.shm_nattch == 0 || creatorGone(info.shm_cpid)) && ::shmctl(id, IPC_RMID, nullptr) == 0)
        return Found::Stale;
    struct stat st;
    if (::stat(file.path.constData(), &st) != 0 || st.st_uid != ::geteuid())
        return Found::Named; // another user's key file: not ours to make anew
    // A segment this process may not even read is another user's, whatever
    // the key file says: no holder of this name.
    if (foreign)
        return Found::Other;
    // Qt leaves an empty key file where a plain create met the key; only a
    // key file that was there before this process came can vouch for it.
    const int named = stampedId(file.path);
    if (named == id || (named == -1 && file.existed && stampEmpty(file.path)))
        return Found::Named;
    return Found::Other;
}

// Qt's create first takes a System V semaphore whose key comes from a key
// file of its own, and fails when that key belongs to a semaphore this
// process may not use: another user's, or root's, left by a killed process
// on an inode that ext4 gives out again. Nothing removes such a semaphore,
// and Qt's own key file, removed after the failure, takes the same inode
// again, so that name could never be created. The key file is made here
// and made anew (the old one moved aside, so its inode stays taken) until
// its key is free. True when the key can be used.
bool freeLockKey(const QSharedMemory& memory, QList<QByteArray>& movedAside)
{
    const QFileInfo segmentFile(memory.nativeKey());
    const QString prefix = QStringLiteral("qipc_sharedmemory_");
    if (memory.key().isEmpty() || !segmentFile.fileName().startsWith(prefix))
        return true; // a native key alone: Qt takes no lock
    const QByteArray path = QFile::encodeName(segmentFile.path() + QStringLiteral("/qipc_systemsem_")
                                              + segmentFile.fileName().mid(prefix.size()));
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0640);
        if (fd < 0)
            return true; // Qt meets the same and says why
        ::close(fd);
        const key_t key = ::ftok(path.constData(), 'Q');
        if (key == -1 || ::semget(key, 0, 0600) != -1 || errno != EACCES)
            return true;
        const QByteArray aside =
            path + ".met-" + QByteArray::number(qint64(::getpid())) + "-" + QByteArray::number(attempt);
        if (std::rename(path.constData(), aside.constData()) != 0)
            return false;
        movedAside << aside;
    }
    return false;
}
#else
// Attach and detach once; the last detach removes the segment.
void clearIfStale(const QString& key)
{
    QSharedMemory probe(key);
    if (probe.attach(QSharedMemory::ReadOnly))
        probe.detach();
}
#endif

} // namespace

QString segmentKey(const QString& builtInName)
{
    const QString suffix = qEnvironmentVariable("ZVN_SEGMENT_SUFFIX");
    if (suffix.isEmpty() || builtInName.isEmpty())
        return builtInName;
    return builtInName + QLatin1Char('-') + suffix;
}

bool createSegment(QSharedMemory& memory, int size, QSharedMemory::AccessMode mode)
{
#ifdef Q_OS_UNIX
    KeyFile file;
    file.path = QFile::encodeName(memory.nativeKey());
    // Key files moved aside stay until the new one exists, so the new one
    // cannot take the freed inode (and the same key) again.
    QList<QByteArray> movedAside;
    bool created = false;
    for (int attempt = 0; attempt < 8 && !created; ++attempt) {
        file.existed = QFileInfo::exists(QFile::decodeName(file.path));
        if (!freeLockKey(memory, movedAside))
            break;
        if (memory.create(size, mode)) {
            stamp(file.path);
            created = true;
            break;
        }
        // Only the lock denies a create (a taken segment key says it
        // exists): a failed create has Qt make its lock's key file anew, on
        // an inode whose key can be taken again; the next turn moves it.
        if (memory.error() == QSharedMemory::PermissionDenied)
            continue;
        if (memory.error() != QSharedMemory::AlreadyExists)
            break;
        const Found found = inspect(file);
        if (found == Found::Named)
            break;
        if (found == Found::Other) {
            const QByteArray aside =
                file.path + ".met-" + QByteArray::number(qint64(::getpid())) + "-" + QByteArray::number(attempt);
            if (std::rename(file.path.constData(), aside.constData()) != 0)
                break;
            movedAside << aside;
        }
    }
    for (const QByteArray& aside : movedAside)
        ::unlink(aside.constData());
    return created;
#else
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (memory.create(size, mode))
            return true;
        if (memory.error() != QSharedMemory::AlreadyExists || segmentHeld(memory.key()))
            return false;
    }
    return false;
#endif
}

bool segmentHeld(const QString& key)
{
#ifdef Q_OS_UNIX
    // Ask the segment itself: an attach would take a live segment of another
    // name on the same System V key for this one.
    QSharedMemory named(key);
    KeyFile file;
    file.path = QFile::encodeName(named.nativeKey());
    file.existed = QFileInfo::exists(named.nativeKey());
    if (!file.existed)
        return false;
    return inspect(file) == Found::Named;
#else
    clearIfStale(key);
    QSharedMemory probe(key);
    if (probe.attach(QSharedMemory::ReadOnly)) {
        probe.detach();
        return true;
    }
    return false;
#endif
}
