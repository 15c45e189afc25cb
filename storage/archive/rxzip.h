#pragma once
// RXZip: one file holding a tree of folders and files. Each file is a chain of
// separately compressed chunks; the tree is a compressed XML manifest in the last
// chunk. Saving never writes over anything the archive on disk still refers to:
// the new manifest is written last, and space is freed only after it is in place.
#include "core/array.h"
#include "core/ref.h"
#include "storage/archive/chunkwriter.h"
#include "storage/archive/iarchive.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

class QFile;
class OperationProgress;

class RXZip : public QObject {
    Q_OBJECT
public:
    enum OpenMode { ReadOnly, ReadWrite };

    explicit RXZip(QObject* parent = nullptr);
    ~RXZip() override;

    // Readers leave the file read-only; save needs ReadWrite.
    bool open(const QString& fileName, OpenMode mode = ReadOnly);
    bool create(const QString& fileName, bool overwrite);
    void close();
    // Stores pending additions, frees removed files, writes the counter and a new
    // manifest. A failure or a cancel leaves the archive as it was and returns false.
    bool save(QPointer<OperationProgress> progress = QPointer<OperationProgress>());

    Array<Ref<IArchiveFolder>> folders() const;
    Array<Ref<IArchiveFile>> files() const;
    Ref<IArchiveFile> find(const QString& name) const;
    Ref<IArchiveFolder> getFolder(const QString& name, const Ref<IArchiveFolder>& parent = Ref<IArchiveFolder>());
    // Null when the folder already has a file of that name, or stream ids ran out.
    Ref<IArchiveFile> addFile(const QString& sourcePath, const Ref<IArchiveFolder>& folder = Ref<IArchiveFolder>());
    void removeFile(const Ref<IArchiveFile>& file);
    void removeFolder(const Ref<IArchiveFolder>& folder);
    // Writes the root's files and folders into dir.
    bool extractAll(const QString& dir, QPointer<OperationProgress> progress = QPointer<OperationProgress>());

    // Why the last save failed, when it can say (the manifest over its limit); else empty.
    QString errorString() const { return m_error; }

    bool isOpen() const { return m_isOpen; }
    bool isWritable() const { return m_isOpen && m_writable; }
    QString fileName() const { return m_fileName; }
    qint32 entryCount() const { return m_entryCount; }
    quint16 nextStreamId() const { return m_nextStreamId; }
    Ref<IArchiveFolder> rootFolder() const;
    Ref<FreeChunkMaps> freeChunkMaps() const { return m_freeChunks; }
    int pendingAdditionCount() const { return m_pendingAdditions.size(); }
    int pendingDeletionCount() const { return m_pendingDeletions.size(); }
    // Offset of the manifest chunk on disk; -1 before the first save.
    qint64 manifestOffset() const { return m_manifestPos; }

private:
    struct Region {
        qint64 offset;
        int length;
    };
    QList<Region> chainOf(quint16 streamId, qint64 firstChunk) const;
    void freeRegion(qint64 offset, int length);
    void rollback(const FreeChunkMaps& before, qint64 oldEnd);
    void moveManifestBack(const QByteArray& manifest);
    int pendingStoredCount() const;
    static QString manifestLimitMessage(int bytes);

    quint16 m_nextStreamId = rxzip::kFirstStreamId;
    qint32 m_entryCount = 0;
    Ref<Ref<IArchiveFolder>> m_root;
    QFile* m_file;
    QString m_fileName;
    bool m_isOpen = false;
    QHash<QString, Ref<IArchiveFile>> m_pendingAdditions;
    QHash<QString, Ref<IArchiveFile>> m_pendingDeletions;
    Ref<FreeChunkMaps> m_freeChunks;

    bool m_writable = false;
    bool m_streamIdsExhausted = false;
    qint64 m_manifestPos = -1;
    int m_manifestLen = 0;
    // Manifests before the last one, left by a save cut off before its clean-up.
    QList<Region> m_staleManifests;
    QString m_error;
};
