#include "updater/run/installjournal.h"

#include "core/log.h"
#include "updater/fs/treesnapshot.h"
#include "updater/install/updateinstaller.h"

#include <QDateTime>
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
// Every entry below root can be read as a restore reads it: folders
// listed, files opened; links are copied as links.
bool readableTree(const QString& root, QString* unreadable)
{
    const QFileInfo info(root);
    if (info.isSymLink())
        return true;
    if (info.isDir()) {
        QDir dir(root);
        if (!info.isReadable() || !info.isExecutable() || !dir.exists()) {
            *unreadable = root;
            return false;
        }
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : entries)
            if (!readableTree(e.filePath(), unreadable))
                return false;
        return true;
    }
    if (!info.isFile())
        return true; // pipes and sockets: the restore leaves them out, and opening one could wait
    QFile file(root);
    if (!file.open(QIODevice::ReadOnly)) {
        *unreadable = root;
        return false;
    }
    return true;
}

// Moves the journal out of the program root into the backup folder, under
// a name of its own, so it is kept for whoever looks into what happened.
bool setAside(const QString& appDir, const QString& backupFolder)
{
    const QString target = QDir::cleanPath(backupFolder) + QLatin1Char('/') + fileName() + QLatin1Char('-')
                           + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    if (!QDir().mkpath(backupFolder)
        || std::rename(QFile::encodeName(path(appDir)).constData(), QFile::encodeName(target).constData()) != 0) {
        writeLog(QStringLiteral("[installjournal] the install journal cannot be set aside into %1").arg(backupFolder));
        return false;
    }
    syncFolder(QDir::cleanPath(appDir));
    writeLog(QStringLiteral("[installjournal] the install journal was set aside as %1").arg(target));
    return true;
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

Outcome restore(const QString& appDir, const QString& backupFolder, QString* snapshotFolder, QString* reason)
{
    if (!exists(appDir))
        return Outcome::Restored;
    QString why;
    Entry entry;
    QString snapshot;
    if (!read(appDir, entry)) {
        why = QStringLiteral("the install journal cannot be read: %1").arg(path(appDir));
    } else {
        // The journal names a folder of the program folder, nothing else.
        snapshot = UpdateInstaller::pathInside(appDir, entry.snapshot);
        if (snapshotFolder)
            *snapshotFolder = snapshot;
        QString unreadable;
        if (snapshot.isEmpty() || !QFileInfo(snapshot).isDir())
            why = QStringLiteral("the snapshot is missing: %1").arg(entry.snapshot);
        else if (!readableTree(snapshot, &unreadable))
            why = QStringLiteral("the snapshot cannot be read: %1").arg(unreadable);
    }
    if (!why.isEmpty()) {
        if (reason)
            *reason = why;
        writeLog(QStringLiteral("[installjournal] ") + why);
        return setAside(appDir, backupFolder) ? Outcome::SetAside : Outcome::Failed;
    }
    QStringList exclusions = entry.exclusions;
    exclusions << fileName();
    if (!TreeSnapshot::restore(snapshot, appDir, exclusions, QPointer<OperationProgress>()))
        return Outcome::Failed;
    if (!remove(appDir))
        return Outcome::Failed;
    // The snapshot served; it would only keep the disk full.
    TreeSnapshot::removeTree(QFileInfo(snapshot).absolutePath());
    return Outcome::Restored;
}

} // namespace installjournal
