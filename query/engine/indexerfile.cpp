#include "query/engine/indexerfile.h"

#include "core/checksumfile.h"
#include "core/filemodes.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {
void pin(QDataStream& stream)
{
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
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size() || !checksum::wholeMatches(fileName, bytes)) {
        s = IndexerFileStatus::Damaged;
        return Ref<Indexer>();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    pin(stream);
    Ref<Indexer> indexer = Indexer::read(stream);
    s = indexer.isNull() ? IndexerFileStatus::Damaged : IndexerFileStatus::Read;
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
        indexer->modified = true;
        return false;
    }
    filemodes::setFileMode(fileName);
    if (!checksum::sealWholeFile(fileName)) {
        if (error)
            *error = QStringLiteral("the checksum file could not be written");
        indexer->modified = true;
        return false;
    }
    return true;
}
