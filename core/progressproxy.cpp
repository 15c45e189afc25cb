/*
 * Turns a worker's counts into a percent signal and keeps the cancel flag it polls; nothing here
 * clears that flag once set.
 */
#include "core/progressproxy.h"

#include "core/log.h"

ProgressProxy::ProgressProxy(QObject* parent) : QObject(parent), canceled(false) {}

bool ProgressProxy::wasCanceled()
{
    return canceled;
}

double ProgressProxy::percentExact(qint32 done, qint32 total)
{
    if (total <= 0)
        return 0.0;
    // Computed in double, so 100 * done cannot overflow; 2 of 3 gives 66.67, which percent() cuts
    // to 66.
    return double(100.0f) * double(done) / double(total);
}

int ProgressProxy::percent(qint32 done, qint32 total)
{
    return int(percentExact(done, total));
}

void ProgressProxy::updateProgress(qint32 done, qint32 total)
{
    emit progress(percent(done, total));
    writeLog(QStringLiteral("ProgressProxy::updateProgress()"));
}

void ProgressProxy::cancel()
{
    canceled = true;
}
