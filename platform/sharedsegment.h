#pragma once
// Single-instance and message segments. A System V segment outlives a crashed
// holder on Linux, which would block every later start; when create finds the
// segment, attaching and detaching once removes it if nobody holds it.
//
// Qt takes a segment's System V key from the inode of a key file (ftok keeps
// only 16 bits of it), so the key of one name can meet a live segment of
// another. The creator therefore writes its segment's id into the key file:
// a live segment the key file does not name belongs to another name, and the
// key file is made anew (a new inode, a new key) instead of keeping the start
// out. A key file without an id (a segment made by plain QSharedMemory) still
// counts as naming whatever lives under its key.
//
// The same holds for the semaphore Qt locks each create with (a key file of
// its own), and for segments and semaphores of other users, which this
// process may neither use nor remove: their key files are made anew too.
#include <QSharedMemory>
#include <QString>

// The key of a single-instance or message segment. The built-in name, unless
// ZVN_SEGMENT_SUFFIX is set: then the name, "-" and that text, so a test (or a
// second program folder) gets segments that meet no other run's.
QString segmentKey(const QString& builtInName);

// Creates the segment of `memory`'s key; a leftover segment nobody holds is
// cleared first. False when another process holds it (or creation fails).
bool createSegment(QSharedMemory& memory, int size, QSharedMemory::AccessMode mode = QSharedMemory::ReadWrite);

// True when some live process holds a segment under `key`. Clears a stale one.
bool segmentHeld(const QString& key);
