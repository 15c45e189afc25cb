#pragma once
// Guards for the readers of our derived files: a count read from a file is
// trusted only when the bytes left can hold that many records, so a damaged
// file is refused instead of allocating or looping on garbage.
#include "core/bindatastream.h"

#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QList>
#include <QMap>

namespace zvn {

inline qint64 streamBytesLeft(const QDataStream& stream)
{
    const QIODevice* device = stream.device();
    return device ? device->bytesAvailable() : 0;
}

// False (and the stream marked corrupt) unless `count` records of at least
// `minBytes` each fit in what is left.
inline bool countFits(QDataStream& stream, qint64 count, qint64 minBytes)
{
    if (stream.status() != QDataStream::Ok)
        return false;
    if (count < 0 || count * minBytes > streamBytesLeft(stream)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return true;
}

inline void writeStringList(QDataStream& out, const QStringList& list)
{
    out << quint32(list.size());
    for (const QString& s : list)
        out << s;
}

inline bool readStringList(QDataStream& in, QStringList& list)
{
    list.clear();
    quint32 n = 0;
    in >> n;
    if (!countFits(in, n, 4))
        return false;
    list.reserve(int(n));
    for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        QString s;
        in >> s;
        list.append(s);
    }
    return in.status() == QDataStream::Ok;
}

// A map by id as QDataStream writes a map (largest key first), each value in
// the form that `put` writes.
template <typename V, typename Put> void writeById(QDataStream& out, const QMap<int, V>& map, Put put)
{
    out << quint32(map.size());
    for (auto it = map.end(); it != map.begin();) {
        --it;
        out << qint32(it.key());
        put(out, it.value());
    }
}

// Reads what writeById wrote; `get` reads one value and answers false on a
// damaged stream.
template <typename V, typename Get> bool readById(QDataStream& in, QMap<int, V>& map, Get get)
{
    map.clear();
    quint32 n = 0;
    in >> n;
    if (!countFits(in, n, 8))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        qint32 id = 0;
        V value;
        in >> id;
        if (!get(in, value))
            return false;
        map.insert(id, value);
    }
    return in.status() == QDataStream::Ok;
}

inline void writeValuesById(QDataStream& out, const QMap<int, QStringList>& map)
{
    writeById(out, map, [](QDataStream& o, const QStringList& row) { writeStringList(o, row); });
}

inline bool readValuesById(QDataStream& in, QMap<int, QStringList>& map)
{
    return readById(in, map, [](QDataStream& i, QStringList& row) { return readStringList(i, row); });
}

inline void writeRows(QDataStream& out, const QList<QStringList>& rows)
{
    out << quint32(rows.size());
    for (const QStringList& row : rows)
        writeStringList(out, row);
}

inline bool readRows(QDataStream& in, QList<QStringList>& rows)
{
    rows.clear();
    quint32 n = 0;
    in >> n;
    if (!countFits(in, n, 4))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        QStringList row;
        if (!readStringList(in, row))
            return false;
        rows.append(row);
    }
    return true;
}

inline void writeFormsById(QDataStream& out, const QMap<int, QList<QStringList>>& map)
{
    writeById(out, map, [](QDataStream& o, const QList<QStringList>& rows) { writeRows(o, rows); });
}

inline bool readFormsById(QDataStream& in, QMap<int, QList<QStringList>>& map)
{
    return readById(in, map, [](QDataStream& i, QList<QStringList>& rows) { return readRows(i, rows); });
}

} // namespace zvn
