#pragma once
// A controller's message segment for a test that starts a program without
// its controller. Its System V key comes from the inode of a key file made
// for the name (only 16 bits of it): a fresh name can meet the segment of
// another run under another name, which the test cannot take over.
#include <QSharedMemory>
#include <QString>

#include <memory>

namespace testutil {

// Creates the segment (100 bytes, as the controller's) under a fresh name
// beginning with `prefix`, clearing a leftover nobody holds; a name whose key
// meets a segment that someone holds is given up for another. The name goes
// to *key; null when no name would do.
std::unique_ptr<QSharedMemory> makeControllerSegment(const QString& prefix, QString* key);

} // namespace testutil
