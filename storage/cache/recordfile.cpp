/*
 * Opens the file on the first read, then serves all threads through one shared descriptor until a
 * Replacing or the destructor closes it. The gate keeps a rebuild apart from reading, and the
 * opening mutex only settles who opens.
 */
#include "storage/cache/recordfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cachefile {

RecordFile::RecordFile(const QString& path) : path(path) {}

RecordFile::~RecordFile()
{
    close();
}

RecordFile::Replacing::Replacing(RecordFile* file) : file(file)
{
    // Gate first: a descriptor closed before the readers have left could fail under a running
    // pread.
    file->gate.lockForWrite();
    file->close();
}

void RecordFile::close()
{
    const qintptr h = handle.exchange(kClosed, std::memory_order_acq_rel);
    if (h == kClosed)
        return;
    ::close(int(h));
}

qintptr RecordFile::openHandle() const
{
    qintptr h = handle.load(std::memory_order_acquire);
    if (h != kClosed)
        return h;
    QMutexLocker lock(&opening);
    // Looked up again, as another thread may have opened the file during the wait; a second
    // descriptor would overwrite the first and leak it.
    h = handle.load(std::memory_order_acquire);
    if (h != kClosed)
        return h;
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    h = fd < 0 ? kClosed : qintptr(fd);
    // A missing file is not remembered: a build may create it.
    if (h != kClosed)
        handle.store(h, std::memory_order_release);
    return h;
}

bool RecordFile::Reading::read(qint64 offset, qint64 length, QByteArray* bytes) const
{
    if (offset < 0 || length < 0 || length > 0x7fffffff)
        return false;
    const qintptr h = file->openHandle();
    if (h == kClosed)
        return false;
    QByteArray out(int(length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        // pread may return less than asked: 60 of 100 bytes, then 40 more from offset + 60.
        const ssize_t got = ::pread(int(h), out.data() + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file ends first
        done += got;
    }
    *bytes = out;
    return true;
}

} // namespace cachefile
