#include "platform/sharedsegment.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

namespace {
// Attach and detach once; on Linux the last detach removes the segment.
void clearIfStale(const QString& key)
{
    QSharedMemory probe(key);
    if (probe.attach(QSharedMemory::ReadOnly))
        probe.detach();
}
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
    // Qt derives the System V key from the inode of a key file, so a new key
    // file can meet a leftover of some other program's killed run; clearing
    // one leftover can recreate the key file under a key that meets another.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (memory.create(size, mode))
            return true;
        if (memory.error() != QSharedMemory::AlreadyExists || segmentHeld(memory.key()))
            return false;
    }
    return false;
}

bool segmentHeld(const QString& key)
{
#ifdef Q_OS_UNIX
    // Ask the segment itself: attaching can meet another name's leftover
    // under the same System V key (see createSegment), which then passes for
    // held and keeps every later start out after a killed run.
    QSharedMemory named(key);
    const key_t systemKey = ::ftok(QFile::encodeName(named.nativeKey()).constData(), 'Q');
    if (systemKey != -1) {
        const int id = ::shmget(systemKey, 0, 0400);
        if (id == -1)
            return false;
        struct shmid_ds info;
        if (::shmctl(id, IPC_STAT, &info) == 0) {
            if (info.shm_nattch > 0)
                return true;
            ::shmctl(id, IPC_RMID, nullptr); // nobody holds it: a crashed holder's
            return false;
        }
    }
#endif
    clearIfStale(key);
    QSharedMemory probe(key);
    if (probe.attach(QSharedMemory::ReadOnly)) {
        probe.detach();
        return true;
    }
    return false;
}
