#include "query/engine/indexerfile.h"

#include "core/checksumfile.h"
#include "core/filemodes.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <thread>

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
    // Mapped, summed and converted on several cores; what was parsed is taken
    // only when the whole file matches its sum.
    const qint64 size = file.size();
    const int threads = qBound(1, QThread::idealThreadCount(), 8);
    if (uchar* bytes = size > 0 ? file.map(0, size) : nullptr) {
        const char* data = reinterpret_cast<const char*>(bytes);
        bool summed = false;
        std::thread sum([&]() { summed = checksum::wholeMatches(fileName, data, size, qMax(1, threads / 2)); });
        Ref<Indexer> indexer = Indexer::read(data, size, qMax(1, threads - threads / 2));
        sum.join();
        file.unmap(bytes);
        if (indexer.isNull() || !summed) {
            s = IndexerFileStatus::Damaged;
            return Ref<Indexer>();
        }
        s = IndexerFileStatus::Read;
        return indexer;
    }
    file.close();
    checksum::SummingReader reader;
    if (!reader.open(fileName)) {
        s = IndexerFileStatus::Damaged;
        return Ref<Indexer>();
    }
    QDataStream stream(&reader);
    pin(stream);
    Ref<Indexer> indexer = Indexer::read(stream);
    // A read that stopped early (refused) has not summed the whole file.
    if (indexer.isNull() || !reader.matches()) {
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
