#include "query/engine/indexerfile.h"

#include "core/checksumfile.h"
#include "core/filemodes.h"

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

namespace {

// The file read forward with a running checksum, so the records are parsed as
// they come and the whole file is never held; nothing read is kept unless the
// sum at the end matches.
class SummingReader : public QIODevice {
public:
    explicit SummingReader(QFile& file) : file(file) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return file.size(); }
    bool seek(qint64) override { return false; } // forward only: the sum follows the reads
    quint32 crc = 0;
    qint64 summed = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = file.read(data, maxSize);
        if (n > 0) {
            crc = checksum::crcOf(data, n, crc);
            summed += n;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& file;
};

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
    checksum::Sums sums;
    if (!checksum::readSums(fileName, &sums) || !sums.records.isEmpty() || sums.headLength != file.size()) {
        s = IndexerFileStatus::Damaged;
        return Ref<Indexer>();
    }
    SummingReader reader(file);
    reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QDataStream stream(&reader);
    pin(stream);
    Ref<Indexer> indexer = Indexer::read(stream);
    // A read that stopped early (refused) has not summed the whole file.
    if (indexer.isNull() || reader.summed != sums.headLength || reader.crc != sums.headCrc) {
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
