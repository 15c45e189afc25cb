/*
 * Holds one lock per object by keeping an open descriptor in fd: take() stores it only once flock
 * has succeeded, and release(), which the destructor also runs, closes it and so drops the lock.
 */
#include "platform/folderlock.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

FolderLock::~FolderLock()
{
    release();
}

FolderLock::Outcome FolderLock::take(const QString& path)
{
    // Any earlier lock goes first, even if the new try then fails.
    release();
#ifdef Q_OS_UNIX
    if (path.isEmpty())
        return Unavailable;
    // O_CLOEXEC: a child the holder starts must not keep the lock alive
    // after the holder has died.
    const int d = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (d < 0)
        return Unavailable;
    int r;
    do
        r = ::flock(d, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0) {
        fd = d;
        return Taken;
    }
    // errno is read before close, which may overwrite it.
    const bool busy = errno == EWOULDBLOCK;
    ::close(d);
    return busy ? Busy : Unavailable;
#else
    Q_UNUSED(path);
    return Unavailable;
#endif
}

void FolderLock::release()
{
#ifdef Q_OS_UNIX
    if (fd >= 0)
        ::close(fd);
#endif
    fd = -1;
}

QString FolderLock::controllerPath(const QString& programFolder)
{
    return programFolder.isEmpty() ? QString() : programFolder + QStringLiteral("/zvnc-k");
}

QString FolderLock::writerPath(const QString& programFolder)
{
    return programFolder;
}
