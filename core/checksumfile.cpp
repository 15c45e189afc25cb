/*
 * Keeps CRC-32 sums of a data file in a second file beside it and checks the data against them.
 * The sums cover a head, the first headLength bytes, and may list further values for records. A
 * file sealed whole has a head as long as itself and no records, and the whole-file checks refuse
 * anything else. Sealing goes through writeSums and whole-file checking through readSums, which
 * hands out nothing until the side file's own closing sum has matched.
 */
#include "core/checksumfile.h"

#include "core/filemodes.h"
#include "core/replacefile.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

namespace checksum {

namespace {

const char kMagic[4] = {'Z', 'C', 'R', 'C'};
const qint32 kVersion = 1;
// 24 bytes; the closing crc is not counted, so the smallest valid side file has 28.
const qint64 kFixedBytes = 4 + 4 + 8 + 4 + 4; // magic, version, head length, head crc, record count

void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

quint32 getU32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

} // namespace

// Passing the crc of earlier bytes as start continues it, so a file summed piece by piece gets the
// same value as in one call; 0 begins anew.
quint32 crcOf(const char* data, qint64 length, quint32 start)
{
    uLong crc = start;
    while (length > 0) {
        // zlib takes the length as a uInt, so longer data goes in pieces of at most 1 GiB.
        const uInt piece = uInt(qMin<qint64>(length, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), piece);
        data += piece;
        length -= piece;
    }
    return quint32(crc);
}

// Gives the crc of two adjoining runs from their separate crcs, without reading the bytes again;
// only the second run's length matters.
quint32 combine(quint32 first, quint32 second, qint64 secondLength)
{
    static_assert(sizeof(z_off_t) == 8, "64-bit lengths");
    return quint32(crc32_combine(first, second, z_off_t(secondLength)));
}

QString sumsPath(const QString& path)
{
    return path + QStringLiteral(".crc");
}

bool writeSums(const QString& path, const Sums& sums)
{
    QByteArray bytes(kMagic, 4);
    putU32(bytes, quint32(kVersion));
    putU32(bytes, quint32(quint64(sums.headLength) & 0xffffffffu));
    putU32(bytes, quint32(quint64(sums.headLength) >> 32));
    putU32(bytes, sums.headCrc);
    putU32(bytes, quint32(sums.records.size()));
    for (quint32 r : sums.records)
        putU32(bytes, r);
    // Covers everything appended so far, so it has to come last.
    putU32(bytes, crcOf(bytes));

    ReplaceFile file(sumsPath(path));
    if (!file.open() || file.write(bytes) != bytes.size())
        return false;
    if (!file.commit())
        return false;
    filemodes::setFileMode(sumsPath(path));
    return true;
}

bool readSums(const QString& path, Sums* sums)
{
    QFile file(sumsPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A record crc per text at most: a few megabytes even at scale.
    const qint64 size = file.size();
    // The lower bound keeps the fixed offsets below inside the buffer; the upper one, 256 MiB, is
    // tested before anything is loaded.
    if (size < kFixedBytes + 4 || size > (qint64(1) << 28))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size || !bytes.startsWith(QByteArray(kMagic, 4)))
        return false;
    const char* p = bytes.constData();
    if (getU32(p + 4) != quint32(kVersion))
        return false;
    // Held in 64 bits so that a damaged count cannot overflow the size test. Three records need 24
    // + 12 + 4 = 40 bytes exactly.
    const qint64 count = getU32(p + 20);
    if (kFixedBytes + 4 * count + 4 != size)
        return false;
    if (crcOf(p, size - 4) != getU32(p + size - 4))
        return false;
    // The caller's sums are first touched here, after every check has passed.
    sums->headLength = qint64(quint64(getU32(p + 8)) | quint64(getU32(p + 12)) << 32);
    sums->headCrc = getU32(p + 16);
    sums->records.resize(int(count));
    for (qint64 i = 0; i < count; ++i)
        sums->records[int(i)] = getU32(p + kFixedBytes + 4 * i);
    return true;
}

// Without its side file the data fails the whole-file checks until it is sealed again.
void removeSums(const QString& path)
{
    QFile::remove(sumsPath(path));
}

// Does not read path: the bytes given must be what the file holds.
bool sealWhole(const QString& path, const QByteArray& bytes)
{
    Sums sums;
    sums.headLength = bytes.size();
    sums.headCrc = crcOf(bytes);
    return writeSums(path, sums);
}

bool sealWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Summed in pieces: a large index is never held twice, once written.
    Sums sums;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(piece.data(), piece.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        sums.headCrc = crcOf(piece.constData(), n, sums.headCrc);
        sums.headLength += n;
    }
    // A file whose length no longer equals what was summed is not sealed.
    if (sums.headLength != file.size())
        return false;
    return writeSums(path, sums);
}

bool wholeMatches(const QString& path, const QByteArray& bytes)
{
    Sums sums;
    return readSums(path, &sums) && sums.records.isEmpty() && sums.headLength == bytes.size()
           && sums.headCrc == crcOf(bytes);
}

// Loads the whole file at once; SummingReader is the way to sum while reading.
bool wholeFileMatches(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return bytes.size() == file.size() && wholeMatches(path, bytes);
}

// Only the length is compared here. The crc builds up as the data is read, so it can be judged
// only after the last byte.
bool SummingReader::open(const QString& path)
{
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly) || !readSums(path, &sums) || !sums.records.isEmpty()
        || sums.headLength != file.size())
        return false;
    // Unbuffered keeps QIODevice from reading ahead, so the running sum follows what the consumer
    // asks for.
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 SummingReader::readData(char* data, qint64 maxSize)
{
    const qint64 n = file.read(data, maxSize);
    if (n > 0) {
        crc = crcOf(data, n, crc);
        summed += n;
    }
    return n;
}

// Bytes after the head are not looked at. An empty head matches a stored crc of 0.
bool headMatches(const QString& path, const Sums& sums)
{
    QFile file(path);
    if (sums.headLength < 0 || !file.open(QIODevice::ReadOnly) || file.size() < sums.headLength)
        return false;
    // Read a piece at a time: the heads of the large caches are tens of
    // megabytes, and are not held whole beside what their reader keeps.
    QByteArray piece(int(qMin<qint64>(sums.headLength, qint64(4) << 20)), Qt::Uninitialized);
    quint32 crc = 0;
    for (qint64 done = 0; done < sums.headLength;) {
        // The last read is trimmed to the head's end: 10 MiB is read as 4, 4 and 2.
        const qint64 n = file.read(piece.data(), qMin<qint64>(piece.size(), sums.headLength - done));
        if (n <= 0)
            return false;
        crc = crcOf(piece.constData(), n, crc);
        done += n;
    }
    return crc == sums.headCrc;
}

} // namespace checksum
