#include "updater/run/installjournal.h"

#include "core/log.h"
#include "updater/fs/treesnapshot.h"
#include "updater/install/updateinstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace installjournal {

namespace {
const char* const Header = "zvnu-journal 1";

void syncFolder(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

QString fileName()
{
    return QStringLiteral("zvnu-journal");
}

QString path(const QString& appDir)
{
    return QDir::cleanPath(appDir) + QLatin1Char('/') + fileName();
}

bool exists(const QString& appDir)
{
    return QFileInfo::exists(path(appDir));
}

bool write(const QString& appDir, const Entry& entry, const QString& workFolder)
{
    QByteArray text = QByteArray(Header) + '\n' + "snapshot=" + entry.snapshot.toUtf8() + '\n';
    for (const QString& e : entry.exclusions)
        text += "exclude=" + e.toUtf8() + '\n';
    text += "end\n";
    const QString target = path(appDir);
    // Written in the updater's own folder, so a kill here leaves nothing in
    // the program's tree; the rename is within one file system.
    const QString pending = QDir::cleanPath(workFolder) + QLatin1Char('/') + fileName() + TreeSnapshot::pendingSuffix();
    // The snapshot must be on disk before a journal points at it.
    ::sync();
    QFile file(pending);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(text) == text.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written || file.error() != QFileDevice::NoError
        || std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(pending);
        return false;
    }
    syncFolder(QDir::cleanPath(appDir));
    return true;
}

bool read(const QString& appDir, Entry& entry)
{
    QFile file(path(appDir));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 3 || lines.first() != Header)
        return false;
    Entry e;
    bool ended = false;
    for (int i = 1; i < lines.size() && !ended; ++i) {
        const QByteArray& l = lines.at(i);
        if (l.startsWith("snapshot="))
            e.snapshot = QString::fromUtf8(l.mid(9));
        else if (l.startsWith("exclude="))
            e.exclusions << QString::fromUtf8(l.mid(8));
        else if (l == "end")
            ended = true;
    }
    if (!ended || e.snapshot.isEmpty())
        return false;
    entry = e;
    return true;
}

bool remove(const QString& appDir)
{
    const QString p = path(appDir);
    if (!QFile::remove(p) && QFileInfo::exists(p))
        return false;
    syncFolder(QDir::cleanPath(appDir));
    return true;
}

bool restore(const QString& appDir, QString* snapshotFolder)
{
    if (!exists(appDir))
        return true;
    Entry entry;
    if (!read(appDir, entry)) {
        writeLog(QStringLiteral("[installjournal] the install journal cannot be read: %1").arg(path(appDir)));
        return false;
    }
    // The journal names a folder of the program folder, nothing else.
    const QString snapshot = UpdateInstaller::pathInside(appDir, entry.snapshot);
    if (snapshotFolder)
        *snapshotFolder = snapshot;
    if (snapshot.isEmpty() || !QFileInfo(snapshot).isDir()) {
        writeLog(QStringLiteral("[installjournal] the snapshot is missing: %1").arg(entry.snapshot));
        return false;
    }
    QStringList exclusions = entry.exclusions;
    exclusions << fileName();
    if (!TreeSnapshot::restore(snapshot, appDir, exclusions, QPointer<OperationProgress>()))
        return false;
    if (!remove(appDir))
        return false;
    // The snapshot served; it would only keep the disk full.
    TreeSnapshot::removeTree(QFileInfo(snapshot).absolutePath());
    return true;
}

} // namespace installjournal
