/*
 * Sets permissions through the process umask, Qt's permission flags and, on Unix, chmod.
 */
#include "core/filemodes.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace filemodes {

void useOrdinaryModes()
{
#ifdef Q_OS_UNIX
    ::umask(022);
#endif
}

bool setFileMode(const QString& path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                           | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

bool setFolderMode(const QString& path)
{
#ifdef Q_OS_UNIX
    // encodeName gives the path in the 8-bit form chmod takes.
    return ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
#else
    // Elsewhere the folder is left alone and this counts as success.
    Q_UNUSED(path);
    return true;
#endif
}

} // namespace filemodes
