#include "storage/db/textruns.h"

#include <QThread>

namespace textruns {

QVector<QPair<qint32, qint32>> cut(const QVector<qint32>& keys, int length)
{
    QVector<QPair<qint32, qint32>> runs;
    length = qMax(1, length);
    for (int i = 0; i < keys.size(); i += length)
        runs.append(qMakePair(keys.at(i), keys.at(qMin(i + length, keys.size()) - 1)));
    return runs;
}

int threadCount()
{
    return qMax(1, QThread::idealThreadCount());
}

} // namespace textruns
