/*
 * Packs a directory on disk into an archive, and finds, reads and lists archive entries by path.
 * createFromDir opens a new archive, lets addTree fill it recursively and then saves, deleting the
 * file if either step fails. Lookups split a path at slashes and walk down from the root one
 * folder per name, with null standing for a missing entry.
 */
#include "storage/archive/archivetree.h"

#include "storage/archive/rxzip.h"

#include <QBuffer>
#include <QFile>
#include <QDir>
#include <QFileInfo>

namespace rxzip {

bool addTree(RXZip& zip, const QString& dir, const Ref<IArchiveFolder>& folder, QString* error)
{
    const QFileInfoList entries = QDir(dir).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries) {
        // Tested before isDir and isFile, which follow links: a link to a parent folder would
        // otherwise send the recursion round in circles.
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            const Ref<IArchiveFolder> sub = zip.getFolder(info.fileName(), folder);
            if (sub.isNull() || !addTree(zip, info.filePath(), sub, error))
                return false;
        } else if (info.isFile()) {
            if (zip.addFile(info.filePath(), folder).isNull()) {
                if (error)
                    *error = QStringLiteral("cannot add %1").arg(info.filePath());
                return false;
            }
        }
    }
    return true;
}

bool createFromDir(const QString& archivePath, const QString& dir, QString* error, QPointer<OperationProgress> progress)
{
    // Checked before create, so a wrong dir leaves an existing archive at archivePath untouched.
    if (!QFileInfo(dir).isDir()) {
        if (error)
            *error = QStringLiteral("%1 is not a folder").arg(dir);
        return false;
    }
    RXZip zip;
    if (!zip.create(archivePath, true)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(archivePath);
        return false;
    }
    // A tree that cannot be stored leaves no half-made archive behind.
    const auto discard = [&zip, &archivePath]() {
        // Closed first, because Windows does not normally delete a file that is still open.
        zip.close();
        QFile::remove(archivePath);
    };
    if (!addTree(zip, dir, Ref<IArchiveFolder>(), error)) {
        discard();
        return false;
    }
    if (!zip.save(progress)) {
        if (error)
            *error = zip.errorString().isEmpty()
                         ? QStringLiteral("cannot save %1").arg(archivePath)
                         : QStringLiteral("cannot save %1: %2").arg(archivePath, zip.errorString());
        discard();
        return false;
    }
    zip.close();
    return true;
}

static QStringList components(const QString& path)
{
    // Empty parts are dropped: "/a//b/" gives a and b, and an empty path gives no names.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

static Ref<IArchiveFolder> subFolder(const Ref<IArchiveFolder>& folder, const QString& name)
{
    const Array<Ref<IArchiveFolder>> subs = folder->subFolders();
    for (int i = 0; i < subs.size(); ++i) {
        if (subs[i]->name() == name)
            return subs[i];
    }
    return Ref<IArchiveFolder>();
}

Ref<IArchiveFolder> findFolderPath(const RXZip& zip, const QString& path)
{
    Ref<IArchiveFolder> folder = zip.rootFolder();
    for (const QString& name : components(path)) {
        // If a has no sub-folder x, "a/x/b" makes folder null at x, and this test ends the walk
        // before subFolder would use it for b. An empty path returns the root.
        if (folder.isNull())
            break;
        folder = subFolder(folder, name);
    }
    return folder;
}

Ref<IArchiveFile> findPath(const RXZip& zip, const QString& path)
{
    QStringList parts = components(path);
    if (parts.isEmpty())
        return Ref<IArchiveFile>();
    // For "a/b/file" this leaves "a/b" for the folder search; for plain "file" nothing is left,
    // which finds the root.
    const QString name = parts.takeLast();
    const Ref<IArchiveFolder> folder = findFolderPath(zip, parts.join(QLatin1Char('/')));
    return folder.isNull() ? Ref<IArchiveFile>() : folder->find(name);
}

QByteArray readFile(const RXZip& zip, const QString& path, bool* ok)
{
    const Ref<IArchiveFile> file = findPath(zip, path);
    QByteArray bytes;
    bool done = false;
    if (!file.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        done = file->extract(&buffer, QPointer<OperationProgress>());
    }
    if (ok)
        *ok = done;
    // A failed extraction may have written part of the content, so those bytes are dropped. Only
    // ok tells a failure from an empty file.
    return done ? bytes : QByteArray();
}

static void collect(const Ref<IArchiveFolder>& folder, const QString& prefix,
                    QList<QPair<QString, Ref<IArchiveFile>>>* out)
{
    // prefix is either empty or ends in a slash: a file f in sub-folder a is reached with "a/" and
    // listed as "a/f".
    const Array<Ref<IArchiveFolder>> subs = folder->subFolders();
    for (int i = 0; i < subs.size(); ++i)
        collect(subs[i], prefix + subs[i]->name() + QLatin1Char('/'), out);
    const Array<Ref<IArchiveFile>> files = folder->files();
    for (int i = 0; i < files.size(); ++i)
        out->append(qMakePair(prefix + files[i]->name(), files[i]));
}

QList<QPair<QString, Ref<IArchiveFile>>> listFiles(const Ref<IArchiveFolder>& folder)
{
    QList<QPair<QString, Ref<IArchiveFile>>> out;
    if (!folder.isNull())
        collect(folder, QString(), &out);
    return out;
}

} // namespace rxzip
