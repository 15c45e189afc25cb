/*
 * Moves an integer array through a QDataStream as a count and a raw run of elements, converting
 * the byte order in bulk. The writer converts in a scratch block, the reader in place in its fresh
 * array. Failures go into the stream's status, where callers have to look for them.
 */
#include "core/array.h"

#include <QDataStream>
#include <QIODevice>
#include <QVector>
#include <QtEndian>

#include <algorithm>

namespace {

// The stream's 32-bit integers in place, from or to its byte order.
void swapToStreamOrder(const QDataStream& stream, int* p, qint64 n)
{
    if (stream.byteOrder() == QDataStream::BigEndian)
        qToBigEndian<qint32>(p, n, p);
    else
        qToLittleEndian<qint32>(p, n, p);
}

const qint32 kBlock = 16384; // integers converted and written at a time

} // namespace

void writeIntArray(QDataStream& stream, const Array<int>& array)
{
    const qint32 n = array.size();
    stream << n;
    const int* p = array.data();
    // Copies of an array share their elements, so swapping in place would change the caller's
    // numbers.
    QVector<int> block(qMin(n, kBlock));
    for (qint32 at = 0; at < n; at += kBlock) {
        // 40000 integers go out as 16384, 16384 and 7232.
        const qint32 count = qMin(kBlock, n - at);
        std::copy(p + at, p + at + count, block.data());
        swapToStreamOrder(stream, block.data(), count);
        if (stream.writeRawData(reinterpret_cast<const char*>(block.constData()), count * 4) != count * 4) {
            stream.setStatus(QDataStream::WriteFailed);
            return;
        }
    }
}

Array<int> readIntArray(QDataStream& stream)
{
    qint32 n = 0;
    stream >> n;
    if (stream.status() != QDataStream::Ok)
        return Array<int>();
    QIODevice* device = stream.device();
    // A sequential device knows only the bytes that have arrived so far, so the count cannot be
    // held against it.
    const bool bounded = device && !device->isSequential();
    // Widened first: 1073741824 * 4 would not fit 32 bits.
    if (n < 0 || (bounded && qint64(n) * 4 > device->bytesAvailable())) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return Array<int>();
    }
    Array<int> result(n, Array<int>::Uninitialized());
    int* p = result.data();
    if (n > 0 && stream.readRawData(reinterpret_cast<char*>(p), n * 4) != n * 4) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return Array<int>();
    }
    swapToStreamOrder(stream, p, n);
    return result;
}
