#pragma once
// File entry of an archive's tree. A new entry (state 1) takes its content from a
// file on disk until a save stores it; a stored entry (state 2) reads its chunk
// chain from the archive file.
#include "storage/archive/iarchive.h"

#include <QIODevice>
#include <QList>
#include <QPointer>

class ArchiveFolder;
struct ChunkWriter;

class ArchiveFile : public IArchiveFile {
public:
    enum State { New = 1, Stored = 2 };

    QString name() const override { return m_name; }
    QString path() const override;
    qint64 size() const override { return m_size; }
    bool extract(const QString& path, QPointer<OperationProgress> progress) override;
    bool extract(QIODevice* device, QPointer<OperationProgress> progress) override;
    virtual bool store(ChunkWriter& writer);

    // Adds an entry for a file on disk to the folder; null when the folder already
    // has a file of that name.
    static Ref<IArchiveFile> create(ArchiveFolder* folder, const QString& sourcePath, quint16 streamId);
    // An entry read from a manifest.
    static Ref<IArchiveFile> makeStored(ArchiveFolder* folder, const QString& name, int size, quint16 streamId,
                                        qint64 firstChunk, QIODevice* device);

    // For extraction in parallel: the raw chunk data of a stored entry, read with
    // the same checks as extract(); false on anything unexpected (the caller then
    // extracts the entry the ordinary way, which reports the failure).
    bool readStoredChunks(QList<QByteArray>* chunks) const;
    // Inflates chunks read above into a new file at path; -1 when all went well,
    // else the index of the chunk that failed (the chunk count when the file could
    // not be written). Touches nothing shared: safe on any thread.
    static int inflateToFile(const QList<QByteArray>& chunks, qint64 size, const QString& path);
    // The progress reports that extract() makes for an entry of that many chunks.
    void reportExtracted(QPointer<OperationProgress> progress, int chunkCount) const;

    quint16 streamID() const { return m_streamID; }
    qint64 firstChunk() const { return m_firstChunk; }
    int state() const { return m_state; }
    QString sourcePath() const { return m_sourcePath; }
    Ref<IArchiveFolder> parent() const { return m_parent; }
    void setParent(const Ref<IArchiveFolder>& parent) { m_parent = parent; }

private:
    ArchiveFile() = default;
    bool copySource(QIODevice* device, const QString& text, QPointer<OperationProgress> progress);
    bool extractStored(QIODevice* device, const QString& text, QPointer<OperationProgress> progress);

    quint16 m_streamID = 0;
    QString m_name;
    int m_size = 0;
    qint64 m_firstChunk = -1;
    Ref<IArchiveFolder> m_parent;
    int m_state = New;
    QString m_sourcePath;
    // Guarded: an entry may outlive the archive object that owns the file.
    QPointer<QIODevice> m_device;
};
