#pragma once
// The backup copy of the program folder and its restore. Unlike the package
// commands' copies, both take every entry: hidden ones, links as links, and
// the exact mode of each file and folder, so a restore gives back the folder
// as it was. The restore never writes over a live file: each file is written
// beside its target and renamed into place, so it can be interrupted at any
// point and run again.
#include <QPointer>
#include <QString>
#include <QStringList>

class OperationProgress;

class TreeSnapshot {
public:
    // Copies the tree of source into snapshot (made, with its parents);
    // exclusions are paths relative to source, compared exactly. False on
    // the first failure or on cancel.
    static bool take(const QString& source, const QString& snapshot, const QStringList& exclusions,
                     QPointer<OperationProgress> progress);

    // Makes target hold what snapshot holds, bytes and modes, and nothing
    // else; excluded relative paths are left alone. Files already equal are
    // not touched. Not cancellable.
    static bool restore(const QString& snapshot, const QString& target, const QStringList& exclusions,
                        QPointer<OperationProgress> progress);

    // Deletes a tree, hidden entries and read-only folders included; links
    // are removed, never followed. True when nothing is left at path.
    static bool removeTree(const QString& path);

    // The name a file is written under beside its target before the rename.
    static QString pendingSuffix();
};
