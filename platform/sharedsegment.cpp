#include "platform/sharedsegment.h"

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
    clearIfStale(key);
    QSharedMemory probe(key);
    if (probe.attach(QSharedMemory::ReadOnly)) {
        probe.detach();
        return true;
    }
    return false;
}
