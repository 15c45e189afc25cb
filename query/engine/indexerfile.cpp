/*
 * Loads and saves an Indexer as a file guarded by separately stored checksums. Reading parses the
 * file first, then accepts the result only if its length and crc agree with those sums. Saving
 * drops the old sums, replaces the file through QSaveFile and seals it last, so the sums describe
 * the finished content.
 */
#include "query/engine/indexerfile.h"

#include "core/checksumfile.h"
#include "core/filemodes.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QThread>

namespace {
void pin(QDataStream& stream)
{
    // Pinned because the default stream version changes between Qt releases.
    stream.setVersion(QDataStream::Qt_4_6);
    stream.setByteOrder(QDataStream::BigEndian);
}
} // namespace

Ref<Indexer> readIndexerFile(const QString& fileName, IndexerFileStatus* status)
{
    IndexerFileStatus dummy;
    IndexerFileStatus& s = status ? *status : dummy;
    QFile file(fileName);
    if (!file.exists()) {
        s = IndexerFileStatus::Missing;
        return Ref<Indexer>();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        s = IndexerFileStatus::Unreadable;
        return Ref<Indexer>();
    }
    // Read straight into the arrays, summed and converted on several cores;
    // what was parsed is taken only when the whole file matches its sum.
    file.close();
    checksum::Sums sums;
    // Sums that carry records are refused too, since only the head length and crc are compared
    // below.
    if (!checksum::readSums(fileName, &sums) || !sums.records.isEmpty()) {
        s = IndexerFileStatus::Damaged;
        return Ref<Indexer>();
    }
    quint32 crc = 0;
    qint64 size = -1;
    // With 16 cores this asks for 8 threads.
    Ref<Indexer> indexer = Indexer::read(fileName, qBound(1, QThread::idealThreadCount(), 8), &crc, &size);
    if (indexer.isNull() || size != sums.headLength || crc != sums.headCrc) {
        s = IndexerFileStatus::Damaged;
        return Ref<Indexer>();
    }
    s = IndexerFileStatus::Read;
    return indexer;
}

bool saveIndexerFile(const Ref<Indexer>& indexer, const QString& fileName, QString* error)
{
    checksum::removeSums(fileName);
    QSaveFile file(fileName);
    if (indexer.isNull() || !file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QDataStream stream(&file);
    pin(stream);
    indexer->write(stream);
    if (stream.status() != QDataStream::Ok || !file.commit()) {
        if (error)
            *error = file.errorString();
        // Keeps isModified() true, since the new content did not reach the target file.
        indexer->modified = true;
        return false;
    }
    filemodes::setFileMode(fileName);
    if (!checksum::sealWholeFile(fileName)) {
        if (error)
            *error = QStringLiteral("the checksum file could not be written");
        // The new file is already in place here, but without sums the save counts as failed.
        indexer->modified = true;
        return false;
    }
    return true;
}
