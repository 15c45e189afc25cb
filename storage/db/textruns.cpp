#include "storage/db/textruns.h"

#include <QThread>

namespace textruns {

int runLength(const IAppHost* host, int length, int count)
{
    if (host && host->singlePass())
        return qMax(1, count);
    const int given = host ? host->runLength() : 0;
    return qMax(1, given > 0 ? given : length);
}

QVector<QPair<qint32, qint32>> cut(const IAppHost* host, const QVector<qint32>& keys, int length)
{
    QVector<QPair<qint32, qint32>> runs;
    length = runLength(host, length, keys.size());
    for (int i = 0; i < keys.size(); i += length)
        runs.append(qMakePair(keys.at(i), keys.at(qMin(i + length, keys.size()) - 1)));
    return runs;
}

int threadCount()
{
    return qMax(1, QThread::idealThreadCount());
}

bool parallel(const IAppHost* host)
{
    return host && host->threadSafe() && !host->singlePass();
}

} // namespace textruns
