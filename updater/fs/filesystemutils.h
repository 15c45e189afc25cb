#pragma once
// Whole-tree copies and deletions for the backup, the restore and the
// package commands. Failures other than a cancel are logged; callers report.
#include <QPointer>
#include <QString>
#include <QStringList>

class OperationProgress;

class FileSystemUtils {
public:
    // Copies the folder `source` (S) under its own name into `destination`,
    // so destination/S/... holds its tree. Exclusions are paths relative to
    // S ("backup", "sub/name.ext"), compared exactly. Hidden and system
    // entries are not copied; links are copied as links, never followed, and
    // folders take their source's modes. Leaves S as the process's current folder once
    // files are copied. False at the first failure or on cancel; nothing
    // done before is undone.
    static bool copyDirectory(const QString& destination, const QString& source, const QStringList& exclusions,
                              QPointer<OperationProgress> progress);

    // Deletes from `folder` every entry that `reference` does not hold, or
    // holds as another kind (file, folder, link), so a copy of reference
    // over folder then leaves it as reference is. Excluded relative paths,
    // hidden entries and special files stay. Links are never followed.
    static bool pruneDirectory(const QString& folder, const QString& reference, const QStringList& exclusions);

    // Deletes the folder and everything in it; true when it is gone. A
    // missing folder, or one with hidden entries, fails at its last step.
    static bool removeDir(const QString& path);

    // Copies one file in 4096-byte blocks, the target taking the source's
    // permissions; label goes with each progress report. A cancel deletes
    // the partial target.
    static bool copyFile(const QString& label, const QString& from, const QString& to,
                         QPointer<OperationProgress> progress);
};
