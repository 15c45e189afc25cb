#pragma once
// Fixtures for the archive tests: scratch folders, raw archive files built by hand,
// and a walk over the chunk headers of a file on disk.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class OperationProgress;

namespace archivetest {

QByteArray pseudoRandom(int size, quint32 seed); // incompressible
QByteArray textLike(int size, quint32 seed);     // compresses like prose
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

struct RawChunk {
    quint16 type;
    QByteArray data;
    qint32 next = -1;
    qint32 length = -2; // -2: the data's size
};
// magic, counter, then the chunks as given.
QByteArray rawArchive(const QList<RawChunk>& chunks, qint32 counter = 1, quint16 magic = 0xFACE);
// Compressed manifest data for the given text.
QByteArray manifestData(const QString& text);
// A manifest chunk of the given text.
RawChunk manifestChunk(const QString& text);

struct Chunk {
    qint64 offset;
    quint16 type;
    qint32 length;
    qint32 next;
};
// The chunk sequence of a file; ok false when it is not a gapless run to the end.
QList<Chunk> walkChunks(const QString& path, bool* ok);

// The file with the data of free chunks left out: what a reader can see.
QByteArray liveBytes(const QString& path);

// Every report of a progress object, one string per signal, in order.
class ProgressLog {
public:
    explicit ProgressLog(OperationProgress* progress);
    QStringList events;
};

} // namespace archivetest
