#include "updater/fs/filesystemutils.h"

#include "core/log.h"
#include "storage/archive/operationprogress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QVector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QDir::Filters FolderFilter = QDir::Dirs | QDir::NoDotAndDotDot;
const QDir::Filters FileFilter = QDir::Files;

// Read-only files can go then. A link is left alone: setting permissions
// would reach through it to a file outside the tree.
void makeRemovable(const QString& path)
{
    if (!QFileInfo(path).isSymLink())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QString withSeparator(const QString& path)
{
    const QString sep = QDir::separator();
    return path.endsWith(sep) ? path : path + sep;
}

// The last component of a folder path that ends with a separator.
QString folderName(const QString& path)
{
    return QDir(path).dirName();
}

// Every entry but "." and "..", dangling links included; hidden ones are
// left out, as the copy leaves them out.
const QDir::Filters AnyEntry = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;

enum class Kind { Other, File, Folder, Link };

Kind kindOf(const QFileInfo& info)
{
    if (info.isSymLink())
        return Kind::Link;
    if (info.isDir())
        return Kind::Folder;
    if (info.isFile())
        return Kind::File;
    return Kind::Other;
}

// The link's own text, so a relative link stays relative in a copy.
QString linkText(const QString& path)
{
#ifdef Q_OS_UNIX
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
    if (n > 0 && n < buffer.size())
        return QFile::decodeName(buffer.left(int(n)));
#endif
    return QFileInfo(path).symLinkTarget();
}

bool pruneLevel(const QString& folder, const QString& reference, const QString& relative, const QStringList& exclusions)
{
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(AnyEntry)) {
        const QString rel = relative + entry.fileName();
        const Kind here = kindOf(entry);
        if (here == Kind::Other || exclusions.contains(rel))
            continue;
        const QString counterpart = reference + QLatin1Char('/') + entry.fileName();
        const QFileInfo there(counterpart);
        if (kindOf(there) == here) {
            if (here == Kind::Folder && !pruneLevel(entry.filePath(), counterpart, rel + QLatin1Char('/'), exclusions))
                return false;
            continue;
        }
        const bool removed = here == Kind::Folder ? FileSystemUtils::removeDir(entry.filePath())
                                                  : (makeRemovable(entry.filePath()), QFile::remove(entry.filePath()));
        if (!removed) {
            writeLog(QStringLiteral("[FileSystemUtils::pruneDirectory] failed to remove %1").arg(entry.filePath()));
            return false;
        }
    }
    return true;
}

} // namespace

bool FileSystemUtils::pruneDirectory(const QString& folder, const QString& reference, const QStringList& exclusions)
{
    if (!QFileInfo(reference).isDir() || !QFileInfo(folder).isDir())
        return false;
    return pruneLevel(QDir::cleanPath(folder), QDir::cleanPath(reference), QString(), exclusions);
}

bool FileSystemUtils::copyDirectory(const QString& destination, const QString& source, const QStringList& exclusions,
                                    QPointer<OperationProgress> progress)
{
    progress::caption(progress, QStringLiteral("التحضير"));
    progress::update(progress, 0, QString());

    const QString dest = withSeparator(destination);
    const QString src = withSeparator(source);
    const QDir sourceDir(src);

    // List everything first, so folder creation reports against a known count.
    QStringList folderList;
    QStringList fileList;
    QStringList linkList;
    QVector<QPair<QString, int>> folderStack{qMakePair(src, 1)};
    QVector<QPair<QString, int>> pathStack{qMakePair(QString(), 0)};
    while (!folderStack.isEmpty()) {
        const QPair<QString, int> entry = folderStack.takeLast();
        const QString& path = entry.first;
        const int depth = entry.second;
        while (pathStack.size() > 1 && pathStack.last().second >= depth)
            pathStack.removeLast();
        const QString relative = pathStack.last().first + folderName(path) + QLatin1Char('/');
        folderList.append(relative);
        pathStack.append(qMakePair(relative, depth));

        const QDir dir(path);
        // Links are copied as links: following one would copy, and on a
        // restore write, a tree outside the folder.
        for (const QString& name : dir.entryList(FolderFilter | QDir::NoSymLinks)) {
            const QString child = path + name + QLatin1Char('/');
            if (!exclusions.contains(sourceDir.relativeFilePath(child)))
                folderStack.append(qMakePair(child, depth + 1));
        }
        for (const QString& name : dir.entryList(FileFilter | QDir::NoSymLinks)) {
            if (!exclusions.contains(sourceDir.relativeFilePath(path + name)))
                fileList.append(relative + name);
        }
        for (const QFileInfo& link : dir.entryInfoList(AnyEntry)) {
            if (link.isSymLink() && !exclusions.contains(sourceDir.relativeFilePath(path + link.fileName())))
                linkList.append(relative + link.fileName());
        }
    }

    progress::caption(progress, QStringLiteral("إنشاء المجلدات"));
    progress::update(progress, 0, QString());
    const int folderCount = folderList.size();
    for (int i = 0; i < folderCount; ++i) {
        const QString full = dest + folderList.at(i);
        // A link where a folder goes would carry the copy out of the target.
        if (QFileInfo(QDir::cleanPath(full)).isSymLink() && !QFile::remove(QDir::cleanPath(full))) {
            writeLog(QStringLiteral("[FileSystemUtils::copyDirectory] failed to remove link: %1").arg(full));
            return false;
        }
        if (!QFileInfo::exists(full) && !QDir().mkpath(full)) {
            writeLog(QStringLiteral("[FileSystemUtils::copyDirectory] failed to make directory: %1").arg(full));
            return false;
        }
        progress::update(progress, int(100.0 * (i + 1) / folderCount), folderList.at(i));
    }

    progress::caption(progress, QStringLiteral("نسخ الملفات"));
    progress::update(progress, 0, QString());
    // The parent is taken from the path as given, before the folder change,
    // so a source reached through a link still names its own files.
    const QString base = QFileInfo(QDir::cleanPath(source)).absolutePath();
    QDir::setCurrent(src);
    for (const QString& entry : fileList) {
        const QString from = base + QLatin1Char('/') + entry;
        const QString to = dest + entry;
        if (progress::cancelled(progress))
            return false;
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
            makeRemovable(to);
            if (!QFile::remove(to)) {
                writeLog(QStringLiteral("[FileSystemUtils::copyDirectory] failed to remove file: %1").arg(to));
                return false;
            }
        }
        if (!copyFile(entry, from, to, progress)) {
            writeLog(
                QStringLiteral("[FileSystemUtils::copyDirectory] failed to copy file from %1 to: %2").arg(from, to));
            return false;
        }
    }
    for (const QString& entry : linkList) {
        const QString from = base + QLatin1Char('/') + entry;
        const QString to = dest + entry;
        const QFileInfo existing(to);
        bool cleared = !existing.exists() && !existing.isSymLink();
        if (!cleared && (existing.isSymLink() || existing.isFile())) {
            makeRemovable(to);
            cleared = QFile::remove(to);
        }
        if (!cleared) {
            writeLog(QStringLiteral("[FileSystemUtils::copyDirectory] failed to remove file: %1").arg(to));
            return false;
        }
        if (!QFile::link(linkText(from), to)) {
            writeLog(
                QStringLiteral("[FileSystemUtils::copyDirectory] failed to copy link from %1 to: %2").arg(from, to));
            return false;
        }
    }
    // Folder modes last, deepest first, so a read-only folder is filled
    // before it becomes read-only.
    for (int i = folderCount - 1; i >= 0; --i)
        QFile::setPermissions(dest + folderList.at(i),
                              QFileInfo(base + QLatin1Char('/') + folderList.at(i)).permissions());

    progress::update(progress, 100, QString());
    return true;
}

bool FileSystemUtils::copyFile(const QString& label, const QString& from, const QString& to,
                               QPointer<OperationProgress> progress)
{
    progress::update(progress, 0, label);
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The copy keeps the execute bits, never a write bit for others.
    const QFile::Permissions permissions = in.permissions() & ~(QFile::WriteGroup | QFile::WriteOther);
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        in.close();
        return false;
    }

    const qint64 size = in.size();
    qint64 copied = 0;
    bool writeFailed = false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(4096);
        if (block.isEmpty())
            break;
        if (out.write(block) != block.size()) {
            writeFailed = true;
            break;
        }
        copied += block.size();
        progress::update(progress, int(100.0f * float(copied) / float(size)), label);
        if (progress::cancelled(progress)) {
            in.close();
            out.close();
            QFile::remove(to);
            return false;
        }
    }
    in.close();
    out.close();
    // A close that could not flush the last bytes is a failed write too.
    if (out.error() != QFileDevice::NoError)
        writeFailed = true;
    QFile::setPermissions(to, permissions);
    return !writeFailed && copied == size;
}

bool FileSystemUtils::removeDir(const QString& path)
{
    if (QFileInfo(path).isSymLink()) {
        // The link goes, never what it points to.
        if (QFile::remove(path))
            return true;
        writeLog(QStringLiteral("[FileSystemUtils::removeDir] failed to remove file %1").arg(path));
        return false;
    }
    const QDir dir(path);
    // A link to a folder goes as a link: following it would empty a tree
    // outside the one being deleted.
    for (const QString& name : dir.entryList(FolderFilter | QDir::NoSymLinks)) {
        if (!removeDir(path + QLatin1Char('/') + name))
            return false;
    }
    QStringList files = dir.entryList(FileFilter);
    for (const QFileInfo& link : dir.entryInfoList(FolderFilter)) {
        if (link.isSymLink())
            files.append(link.fileName());
    }
    for (const QString& name : files) {
        const QString full = path + QLatin1Char('/') + name;
        makeRemovable(full);
        if (!QFile::remove(full)) {
            writeLog(QStringLiteral("[FileSystemUtils::removeDir] failed to remove file %1").arg(full));
            return false;
        }
    }
    if (!QDir().rmdir(path)) {
        writeLog(QStringLiteral("[FileSystemUtils::removeDir] failed to remove directory %1").arg(path));
        return false;
    }
    return true;
}
