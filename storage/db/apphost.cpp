/*
 * Gives a host its defaults: no calls from other threads, each build's own run length, the
 * program's log, Qt's global pool, and no reaction to progress, background jobs or rebuilt files.
 */
#include "storage/db/apphost.h"

#include "core/log.h"

#include <QThreadPool>

IAppHost::~IAppHost() = default;

bool IAppHost::threadSafe() const
{
    return false;
}

int IAppHost::runLength() const
{
    return 0;
}

bool IAppHost::singlePass() const
{
    return false;
}

// The leading :: picks the free function; without it the method would call itself.
void IAppHost::writeLog(const QString& line)
{
    ::writeLog(line);
}

void IAppHost::logMessage(const QString& where, const QString& message)
{
    ::logMessage(where, message);
}

void IAppHost::progress(const QString&, qint32, qint32) {}

void IAppHost::progress(qint32, qint32) {}

QThreadPool* IAppHost::jobPool()
{
    return QThreadPool::globalInstance();
}

void IAppHost::addBackgroundTask(const QString&, const QFuture<bool>&) {}

void IAppHost::rebuildingDerivedFile(const QString&) {}
