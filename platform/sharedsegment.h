#pragma once
// Single-instance and message segments. A System V segment outlives a crashed
// holder on Linux, which would block every later start; when create finds the
// segment, attaching and detaching once removes it if nobody holds it.
#include <QSharedMemory>

// Creates the segment of `memory`'s key; a leftover segment nobody holds is
// cleared first. False when another process holds it (or creation fails).
bool createSegment(QSharedMemory& memory, int size,
                   QSharedMemory::AccessMode mode = QSharedMemory::ReadWrite);

// True when some live process holds a segment under `key`. Clears a stale one.
bool segmentHeld(const QString& key);
