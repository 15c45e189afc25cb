#include "core/array.h"

#include <QDataStream>
#include <QIODevice>

void writeIntArray(QDataStream& stream, const Array<int>& array)
{
    const qint32 n = array.size();
    stream << n;
    const int* p = array.data();
    for (qint32 i = 0; i < n; ++i)
        stream << qint32(p[i]);
}

Array<int> readIntArray(QDataStream& stream)
{
    qint32 n = 0;
    stream >> n;
    if (stream.status() != QDataStream::Ok)
        return Array<int>();
    QIODevice* device = stream.device();
    const bool bounded = device && !device->isSequential();
    if (n < 0 || (bounded && qint64(n) * 4 > device->bytesAvailable())) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return Array<int>();
    }
    Array<int> result(n);
    int* p = result.data();
    for (qint32 i = 0; i < n; ++i) {
        qint32 v = 0;
        stream >> v;
        p[i] = v;
    }
    if (stream.status() != QDataStream::Ok)
        return Array<int>();
    return result;
}
