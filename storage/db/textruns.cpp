#include "storage/db/textruns.h"

#include <QThread>

#include <atomic>

namespace textruns {

namespace {
std::atomic<bool> g_singlePass{false};
std::atomic<int> g_runLength{0};
}

QVector<QPair<qint32, qint32>> cut(const QVector<qint32>& keys, int length)
{
    QVector<QPair<qint32, qint32>> runs;
    length = runLength(length, keys.size());
    for (int i = 0; i < keys.size(); i += length)
        runs.append(qMakePair(keys.at(i), keys.at(qMin(i + length, keys.size()) - 1)));
    return runs;
}

int threadCount()
{
    return singlePass() ? 1 : qMax(1, QThread::idealThreadCount());
}

int runLength(int length, int count)
{
    if (singlePass())
        return qMax(1, count);
    return qMax(1, g_runLength > 0 ? int(g_runLength) : length);
}

void setRunLength(int length)
{
    g_runLength = length;
}

void setSinglePass(bool on)
{
    g_singlePass = on;
}

bool singlePass()
{
    return g_singlePass;
}

} // namespace textruns
