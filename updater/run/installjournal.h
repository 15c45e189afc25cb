#pragma once
// The install journal "zvnu-journal" in the program folder: written, synced
// and renamed into place after the backup snapshot is whole and before the
// first change, removed after the last. Whoever finds one knows the folder
// may be half updated and restores the snapshot it names first.
#include <QString>
#include <QStringList>

namespace installjournal {

// "zvnu-journal"; left out of the snapshot and of the restore.
QString fileName();
QString path(const QString& appDir);
bool exists(const QString& appDir);

struct Entry {
    QString snapshot;       // relative to the program folder: backup/<name>/<folder name>
    QStringList exclusions; // what the snapshot left out and the restore leaves alone
};

// workFolder: a folder of the program folder the snapshot leaves out (backup).
bool write(const QString& appDir, const Entry& entry, const QString& workFolder);
// False when there is none or it cannot be read whole.
bool read(const QString& appDir, Entry& entry);
bool remove(const QString& appDir);

enum class Outcome {
    Restored, // no journal, or the snapshot is back and journal and snapshot gone
    SetAside, // it cannot be honoured: moved into the backup folder
    Failed    // the restore failed; the journal stays for the next start
};

// Restores the snapshot a journal names and then removes journal and
// snapshot. Running it again after an interruption finishes the same
// restore. A journal that no start could ever honour (it cannot be read, or
// its snapshot is missing or unreadable) would keep the program closed for
// good: it goes into backupFolder at once, and `reason` says why.
Outcome restore(const QString& appDir, const QString& backupFolder, QString* snapshotFolder = nullptr,
                QString* reason = nullptr);

} // namespace installjournal
