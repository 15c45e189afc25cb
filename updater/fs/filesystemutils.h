#pragma once
// Whole-tree copies and deletions for the backup, the restore and the
// package commands. Failures other than a cancel are logged; callers report.
#include <QPointer>
#include <QString>
#include <QStringList>

class OperationProgress;

class FileSystemUtils
{
public:
    // Copies the folder `source` (S) under its own name into `destination`,
    // so destination/S/... holds its tree. Exclusions are paths relative to
    // S ("backup", "sub/name.ext"), compared exactly. Hidden and system
    // entries are not copied. Leaves S as the process's current folder once
    // files are copied. False at the first failure or on cancel; nothing
    // done before is undone.
    static bool copyDirectory(const QString& destination, const QString& source, const QStringList& exclusions,
                              QPointer<OperationProgress> progress);

    // Deletes the folder and everything in it; true when it is gone. A
    // missing folder, or one with hidden entries, fails at its last step.
    static bool removeDir(const QString& path);

    // Copies one file in 4096-byte blocks, the target taking the source's
    // permissions; label goes with each progress report. A cancel deletes
    // the partial target.
    static bool copyFile(const QString& label, const QString& from, const QString& to,
                         QPointer<OperationProgress> progress);
};
