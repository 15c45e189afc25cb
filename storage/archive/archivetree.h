#pragma once
// Whole-tree helpers over RXZip for generators, the updater and zvn-tool.
// Paths inside an archive are relative to its root, with "/" between names.
#include "storage/archive/iarchive.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

class RXZip;
class OperationProgress;

namespace rxzip {
// Adds the files under dir (recursively, sorted by name) to folder, the root when
// null. Links and special files are skipped. False when an entry cannot be added.
bool addTree(RXZip& zip, const QString& dir, const Ref<IArchiveFolder>& folder = Ref<IArchiveFolder>(),
             QString* error = nullptr);
// Writes a new archive holding the contents of dir under its root (replacing an
// existing file), saved and closed.
bool createFromDir(const QString& archivePath, const QString& dir, QString* error = nullptr,
                   QPointer<OperationProgress> progress = QPointer<OperationProgress>());
// The entry at "a/b/file", or null.
Ref<IArchiveFile> findPath(const RXZip& zip, const QString& path);
Ref<IArchiveFolder> findFolderPath(const RXZip& zip, const QString& path);
// The content of the entry at path; ok is false when it is missing or unreadable.
QByteArray readFile(const RXZip& zip, const QString& path, bool* ok = nullptr);
// Every file entry below folder with its path from that folder, depth first,
// sub-folders before files.
QList<QPair<QString, Ref<IArchiveFile>>> listFiles(const Ref<IArchiveFolder>& folder);
} // namespace rxzip
