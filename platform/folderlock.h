#pragma once
// A lock on one entry of a program folder that every process on the machine
// sees alike, whatever its user, temporary folder or runtime folder: flock
// on the entry opened read-only (which works where the user cannot write
// the folder). The kernel drops it with its holder's last descriptor, so a
// killed holder never keeps the next start out; children do not inherit it.
#include <QString>

class FolderLock {
public:
    enum Outcome {
        Taken,      // this process holds it until release or its end
        Busy,       // another process holds it
        Unavailable // the entry cannot be opened or locked: nothing to hold
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // One try, no waiting.
    Outcome take(const QString& path);
    void release();
    bool held() const { return fd >= 0; }

    // What each program locks. At most one controller per folder: its key
    // file, which only the installation writes. The viewer and the updater,
    // the writers of the folder, lock the folder itself, so neither runs
    // beside the other and no two updaters run at once.
    static QString controllerPath(const QString& programFolder);
    static QString writerPath(const QString& programFolder);

private:
    int fd = -1;
};
