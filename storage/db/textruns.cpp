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
    if (singlePass())
        length = keys.size();
    else if (g_runLength > 0)
        length = g_runLength;
    length = qMax(1, length);
    for (int i = 0; i < keys.size(); i += length)
        runs.append(qMakePair(keys.at(i), keys.at(qMin(i + length, keys.size()) - 1)));
    return runs;
}

int threadCount()
{
    return singlePass() ? 1 : qMax(1, QThread::idealThreadCount());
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
