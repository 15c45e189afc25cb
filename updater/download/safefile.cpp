#include "updater/download/safefile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QList>

#include <climits>
#include <cstdio>

namespace {

const char* const JournalSuffix = ".rsm";
const char* const RewriteSuffix = ".tmp";

void setStreamFormat(QDataStream& stream)
{
    stream.setVersion(QDataStream::Qt_4_6);
    stream.setByteOrder(QDataStream::BigEndian);
}

struct ChunkRecord {
    qint32 length;
    QByteArray digest;
};

QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

void writeRecord(QDataStream& out, qint32 index, qint32 length, const QByteArray& digest)
{
    out << index << length << digest;
}

// Walks records against the file from its start and returns the proven
// length. A record must carry the expected index, a positive length, a
// digest, and match the file's next bytes; the first one that does not ends
// the walk. Each chunk is read on its own, never more than the file holds.
qint64 walkRecords(QDataStream& records, QFile& file, QList<ChunkRecord>* accepted, int* lastIndex)
{
    qint64 proven = 0;
    qint32 expected = 0;
    const qint64 fileSize = file.size();
    while (!records.atEnd()) {
        qint32 index = 0;
        qint32 length = 0;
        QByteArray digest;
        records >> index;
        if (records.status() != QDataStream::Ok || index != expected)
            break;
        records >> length;
        if (records.status() != QDataStream::Ok || length < 1)
            break;
        records >> digest;
        if (records.status() != QDataStream::Ok || digest.isEmpty())
            break;
        // A record running past the file's end cannot match.
        if (length > fileSize - proven || proven + length > INT_MAX)
            break;
        const QByteArray bytes = file.read(length);
        if (bytes.size() != length || md5(bytes) != digest)
            break;
        proven += length;
        if (accepted)
            accepted->append(ChunkRecord{length, digest});
        if (lastIndex)
            *lastIndex = index;
        ++expected;
    }
    return proven;
}

bool deleteFile(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return QFile::remove(path);
}

} // namespace

SafeFile::SafeFile(const QString& path, QObject* parent)
    : QObject(parent), filePath(path), journalPath(path + QLatin1String(JournalSuffix))
{
}

int SafeFile::verifyWithTable(const QString& path, const QByteArray& chunkTable)
{
    QDataStream table(chunkTable);
    setStreamFormat(table);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 proven = walkRecords(table, file, nullptr, nullptr);
    file.close();
    QFile::resize(path, proven);
    return int(proven);
}

int SafeFile::verifyWithJournal(const QString& path, int* lastIndex)
{
    const QString journalName = path + QLatin1String(JournalSuffix);
    QFile journal(journalName);
    if (!journal.open(QIODevice::ReadOnly))
        return -1;
    if (lastIndex)
        *lastIndex = -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;

    QDataStream records(&journal);
    setStreamFormat(records);
    QList<ChunkRecord> accepted;
    int last = -1;
    const qint64 proven = walkRecords(records, file, &accepted, &last);
    journal.close();
    file.close();
    QFile::resize(path, proven);
    if (lastIndex)
        *lastIndex = last;

    const QString rewriteName = journalName + QLatin1String(RewriteSuffix);
    QFile rewrite(rewriteName);
    if (rewrite.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QDataStream out(&rewrite);
        setStreamFormat(out);
        for (int i = 0; i < accepted.size(); ++i)
            writeRecord(out, i, accepted.at(i).length, accepted.at(i).digest);
        rewrite.flush();
        const bool written = out.status() == QDataStream::Ok && rewrite.error() == QFileDevice::NoError;
        rewrite.close();
        // Replaced in one step, so a crash leaves either journal whole;
        // a rewrite that failed to land keeps the old one.
        if (!written
            || std::rename(QFile::encodeName(rewriteName).constData(), QFile::encodeName(journalName).constData()) != 0)
            QFile::remove(rewriteName);
    }
    return int(proven);
}

QByteArray SafeFile::journalRecord(qint32 index, const QByteArray& chunk)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setStreamFormat(out);
    writeRecord(out, index, chunk.size(), md5(chunk));
    return bytes;
}

bool SafeFile::open()
{
    heldBytes = 0;
    nextChunkIndex = -1;
    if (QFile::exists(filePath)) {
        heldBytes = verifyWithJournal(filePath, &nextChunkIndex);
        if (heldBytes == -1) {
            // No journal vouches for it: start over.
            heldBytes = 0;
            if (!deleteFile(filePath))
                return false;
        }
    } else if (QFile::exists(journalPath)) {
        if (!deleteFile(journalPath))
            return false;
    }
    ++nextChunkIndex;
    active = true;
    return true;
}

int SafeFile::size() const
{
    return active ? heldBytes : -1;
}

bool SafeFile::appendChunk(const QByteArray& chunk)
{
    if (!active)
        return false;
    if (chunk.isEmpty() || qint64(heldBytes) + chunk.size() > INT_MAX)
        return false; // a record needs a length of at least 1; sizes stay 32-bit
    QFile file(filePath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // Every write is checked: on a full disk the download must end here,
    // not go on asking for chunks it cannot keep.
    const bool written = file.seek(heldBytes) && file.write(chunk) == chunk.size() && file.flush()
                         && file.error() == QFileDevice::NoError;
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::resize(filePath, heldBytes);
        return false;
    }

    QFile journal(journalPath);
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray record = journalRecord(nextChunkIndex, chunk);
    const bool recorded = journal.write(record) == record.size() && journal.flush();
    journal.close();
    if (!recorded || journal.error() != QFileDevice::NoError)
        return false; // the next open's check cuts back to what is vouched for

    ++nextChunkIndex;
    heldBytes += chunk.size();
    return true;
}

void SafeFile::close()
{
    if (!active)
        return;
    // Ordinary permissions: readable by all, writable by the owner only.
    QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                        | QFile::ReadGroup | QFile::ReadOther);
    heldBytes = -1;
    nextChunkIndex = -1;
    active = false;
}

void SafeFile::remove()
{
    if (!active)
        return;
    deleteFile(filePath);
    deleteFile(journalPath);
    nextChunkIndex = 0;
    heldBytes = 0;
}
