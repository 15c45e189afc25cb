#pragma once
// The phrase index streams read the plain way, into maps and lists: the form
// the lean in-memory index must answer as.
#include "query/ngram/streamcheck.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMap>
#include <QPair>
#include <QVector>

namespace testutil {

// The bytes an index (or its builder) writes to a cache file.
template <typename Index> QByteArray savedBytes(const Index& index)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    zvn::setCacheStreamFormat(out);
    index.save(out);
    return bytes;
}

using PlainKeys = QMap<QPair<qint32, qint32>, qint32>;

// n run keys (first, second, id); a key given twice keeps its later id.
inline void readPlainKeys(QDataStream& in, quint32 n, PlainKeys& keys)
{
    for (quint32 i = 0; i < n; ++i) {
        qint32 a = 0, b = 0, id = 0;
        in >> a >> b >> id;
        keys.insert(qMakePair(a, b), id);
    }
}

// n records of a count and a posting list.
inline void readPlainPostings(QDataStream& in, int n, QVector<qint32>& counts, QVector<QList<qint32>>& postings)
{
    for (int i = 0; i < n; ++i) {
        qint32 c = 0, p = 0;
        in >> c >> p;
        QList<qint32> list;
        for (int k = 0; k < p; ++k) {
            qint32 t = 0;
            in >> t;
            list.append(t);
        }
        counts.append(c);
        postings.append(list);
    }
}

} // namespace testutil
