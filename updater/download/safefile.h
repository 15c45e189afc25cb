#pragma once
// A package being downloaded, with a journal beside it (P.rsm) that records
// every appended chunk: index, length and MD5 digest. Before a download goes
// on, the package is checked against the journal and cut back to the part
// that is proven good, so it resumes from the last good chunk and never
// builds on bytes nobody vouches for.
#include <QByteArray>
#include <QObject>
#include <QString>

class SafeFile : public QObject {
    Q_OBJECT
public:
    explicit SafeFile(const QString& path, QObject* parent = nullptr);

    // Checks the package against its journal and gets ready to append;
    // false only when a file that has to go cannot be deleted.
    bool open();
    // The proven length, where the next chunk goes; -1 while closed.
    int size() const;
    bool appendChunk(const QByteArray& chunk);
    // Package and journal stay on disk for a later resume.
    void close();
    // Deletes package and journal and starts again at 0; stays open.
    void remove();

    bool isActive() const { return active; }
    QString packagePath() const { return filePath; }
    QString journalFilePath() const { return journalPath; }

    // Length of the file's prefix proven by a chunk table (records of the
    // journal's form); the file is cut to it. -1 when the file cannot be
    // opened (nothing is created then).
    static int verifyWithTable(const QString& path, const QByteArray& chunkTable);
    // Length of the prefix proven by the file's journal; the file is cut to
    // it and the journal rewritten with the accepted records. lastIndex gets
    // the last accepted record's index (-1 for none). -1 when the journal or
    // the package cannot be read (lastIndex untouched when the journal can't).
    static int verifyWithJournal(const QString& path, int* lastIndex = nullptr);

    // One journal record: index, length, digest, as a big-endian data stream.
    static QByteArray journalRecord(qint32 index, const QByteArray& chunk);

private:
    QString filePath;
    QString journalPath;
    qint32 nextChunkIndex = -1;
    qint32 heldBytes = -1;
    bool active = false;
};
