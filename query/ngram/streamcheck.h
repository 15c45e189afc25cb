#pragma once
// Guards for the readers of our derived files: a count read from a file is
// trusted only when the bytes left can hold that many records, so a damaged
// file is refused instead of allocating or looping on garbage.
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QList>
#include <QMap>

namespace zvn {

// Pins the stream to the form the files were written in.
inline void setCacheStreamFormat(QDataStream& stream)
{
    stream.setVersion(QDataStream::Qt_4_6);
    stream.setByteOrder(QDataStream::BigEndian);
}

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

// QMap<int, QStringList> as QDataStream writes a map: largest key first.
inline void writeValuesById(QDataStream& out, const QMap<int, QStringList>& map)
{
    out << quint32(map.size());
    for (auto it = map.end(); it != map.begin();) {
        --it;
        out << qint32(it.key());
        writeStringList(out, it.value());
    }
}

inline bool readValuesById(QDataStream& in, QMap<int, QStringList>& map)
{
    map.clear();
    quint32 n = 0;
    in >> n;
    if (!countFits(in, n, 8))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        qint32 id = 0;
        QStringList row;
        in >> id;
        if (!readStringList(in, row))
            return false;
        map.insert(id, row);
    }
    return in.status() == QDataStream::Ok;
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
    out << quint32(map.size());
    for (auto it = map.end(); it != map.begin();) {
        --it;
        out << qint32(it.key());
        writeRows(out, it.value());
    }
}

inline bool readFormsById(QDataStream& in, QMap<int, QList<QStringList>>& map)
{
    map.clear();
    quint32 n = 0;
    in >> n;
    if (!countFits(in, n, 8))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        qint32 id = 0;
        QList<QStringList> rows;
        in >> id;
        if (!readRows(in, rows))
            return false;
        map.insert(id, rows);
    }
    return in.status() == QDataStream::Ok;
}

}  // namespace zvn
