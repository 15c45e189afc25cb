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
    if (memory.create(size, mode))
        return true;
    if (memory.error() != QSharedMemory::AlreadyExists)
        return false;
    clearIfStale(memory.key());
    return memory.create(size, mode);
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
