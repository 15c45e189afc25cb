#include "storage/cache/recordfile.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QDir>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cachefile {

RecordFile::RecordFile(const QString& path) : path(path) {}

RecordFile::~RecordFile()
{
    close();
}

RecordFile::Replacing::Replacing(RecordFile* file) : file(file)
{
    file->gate.lockForWrite();
    file->close();
}

void RecordFile::close()
{
    const qintptr h = handle.exchange(kClosed, std::memory_order_acq_rel);
    if (h == kClosed)
        return;
#ifdef Q_OS_WIN
    CloseHandle(reinterpret_cast<HANDLE>(h));
#else
    ::close(int(h));
#endif
}

qintptr RecordFile::openHandle() const
{
    qintptr h = handle.load(std::memory_order_acquire);
    if (h != kClosed)
        return h;
    QMutexLocker lock(&opening);
    h = handle.load(std::memory_order_acquire);
    if (h != kClosed)
        return h;
#ifdef Q_OS_WIN
    // Shared for deletion too, so that nothing else is kept from replacing
    // or removing the file while it is open here.
    const QString native = QDir::toNativeSeparators(path);
    HANDLE opened = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    h = reinterpret_cast<qintptr>(opened);
#else
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    h = fd < 0 ? kClosed : qintptr(fd);
#endif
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
#ifdef Q_OS_WIN
        OVERLAPPED at = {};
        const quint64 position = quint64(offset + done);
        at.Offset = DWORD(position & 0xffffffffu);
        at.OffsetHigh = DWORD(position >> 32);
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(h), out.data() + done, DWORD(length - done), &got, &at) || got == 0)
            return false;
#else
        const ssize_t got = ::pread(int(h), out.data() + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file ends first
#endif
        done += got;
    }
    *bytes = out;
    return true;
}

} // namespace cachefile
