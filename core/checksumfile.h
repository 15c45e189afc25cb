#pragma once
// Checksums of the derived files, kept in a small file beside each
// ("<file>.crc") so the derived file's own layout stays as it is. A derived
// file whose checksum file is missing or disagrees is damaged: it is rebuilt.
// zlib's crc32, which runs at gigabytes a second.
#include <QByteArray>
#include <QString>
#include <QVector>

namespace checksum {

quint32 crcOf(const char* data, qint64 length, quint32 start = 0);
inline quint32 crcOf(const QByteArray& bytes, quint32 start = 0)
{
    return crcOf(bytes.constData(), bytes.size(), start);
}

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

// The head form: true when the file's first sums.headLength bytes match.
bool headMatches(const QString& path, const Sums& sums);

} // namespace checksum
