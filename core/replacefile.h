#pragma once
// A derived file written beside its target and renamed over it, without the
// sync that QSaveFile does: a derived file is rebuilt whenever it fails its
// checksum, so one cut short by a power loss costs a rebuild, not data, and
// the start-up does not wait on the disk for files it can make again.
#include <QString>
#include <QTemporaryFile>

class ReplaceFile : public QTemporaryFile {
public:
    explicit ReplaceFile(const QString& target);
    ~ReplaceFile() override; // discards the temporary file unless committed

    // Opens the temporary file for writing.
    bool open();
    // Flushes, closes and renames into place; false (nothing renamed) after
    // a failed write, cancelWriting() or a failed rename.
    bool commit();
    // Marks the content as not to be used: commit() then discards it.
    void cancelWriting() { m_cancelled = true; }
    QString target() const { return m_target; }

private:
    QString m_target;
    bool m_cancelled = false;
};
