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
