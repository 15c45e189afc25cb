#pragma once
// Checksums of the derived files, kept in a small file beside each
// ("<file>.crc") so the derived file's own layout stays as it is. A derived
// file whose checksum file is missing or disagrees is damaged: it is rebuilt.
// zlib's crc32, which runs at gigabytes a second.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QVector>

namespace checksum {

quint32 crcOf(const char* data, qint64 length, quint32 start = 0);
inline quint32 crcOf(const QByteArray& bytes, quint32 start = 0)
{
    return crcOf(bytes.constData(), bytes.size(), start);
}

// The crc of two runs back to back, from their crcs and the second's length.
quint32 combine(quint32 first, quint32 second, qint64 secondLength);

QString sumsPath(const QString& path);

// What the checksum file holds: the crc of the file's first `headLength`
// bytes (the whole file for the small ones) and, for the files read a record
// at a time, one crc per record.
struct Sums {
    qint64 headLength = 0;
    quint32 headCrc = 0;
    QVector<quint32> records;
};

// Written through a temporary file and renamed into place (not synced: see
// ReplaceFile).
bool writeSums(const QString& path, const Sums& sums);
// False when the checksum file is missing, cut or damaged itself.
bool readSums(const QString& path, Sums* sums);
void removeSums(const QString& path);

// The whole-file form: sums of `bytes`, the file's content as written.
bool sealWhole(const QString& path, const QByteArray& bytes);
// Reads the file back and seals it.
bool sealWholeFile(const QString& path);
// True when `bytes` (the file's content as read) match the file's sums.
bool wholeMatches(const QString& path, const QByteArray& bytes);
// Reads the file and checks it.
bool wholeFileMatches(const QString& path);

// A whole-form file read forward with a running checksum, so that it can be
// parsed as it comes instead of held whole; what was parsed is trusted only
// when matches() holds once the parse is done.
class SummingReader : public QIODevice {
public:
    // Opens `path`; false when it cannot be read or its sums are missing,
    // of another form or of another length.
    bool open(const QString& path);
    bool isSequential() const override { return false; }
    qint64 size() const override { return file.size(); }
    bool seek(qint64) override { return false; } // forward only: the sum follows the reads
    // Every byte read, and their sum is the file's.
    bool matches() const { return summed == sums.headLength && crc == sums.headCrc; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    using QIODevice::open;
    QFile file;
    Sums sums;
    quint32 crc = 0;
    qint64 summed = 0;
};

// The head form: true when the file's first sums.headLength bytes match.
bool headMatches(const QString& path, const Sums& sums);

} // namespace checksum
