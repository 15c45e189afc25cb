/*
 * Holds back the progress reports of a build running ahead and replays them through the
 * ApplicationHost versions. Each report is offered to keep(), which stores it or, once holding is
 * off, leaves the caller to send it.
 */
#include "app/buildsahead.h"

#include <QMutexLocker>

bool AheadHost::keep(const Report& report)
{
    QMutexLocker lock(&mutex);
    if (!holding)
        return false;
    kept.append(report);
    return true;
}

void AheadHost::progress(const QString& text, qint32 value, qint32 maximum)
{
    if (!keep({Kind::Titled, text, value, maximum}))
        ApplicationHost::progress(text, value, maximum);
}

void AheadHost::progress(qint32 value, qint32 maximum)
{
    if (!keep({Kind::Plain, QString(), value, maximum}))
        ApplicationHost::progress(value, maximum);
}

void AheadHost::indexProgress(qint32 value)
{
    if (!keep({Kind::Index, QString(), value, 0}))
        ApplicationHost::indexProgress(value);
}

void AheadHost::sendKept()
{
    // Swapped out under the lock and sent without it, so a slot that reports again cannot deadlock
    // on the mutex.
    QVector<Report> reports;
    {
        QMutexLocker lock(&mutex);
        reports.swap(kept);
    }
    for (const Report& r : qAsConst(reports)) {
        switch (r.kind) {
        case Kind::Titled:
            ApplicationHost::progress(r.text, r.value, r.maximum);
            break;
        case Kind::Plain:
            ApplicationHost::progress(r.value, r.maximum);
            break;
        case Kind::Index:
            ApplicationHost::indexProgress(r.value);
            break;
        }
    }
}

void AheadHost::passOn()
{
    // The build has answered: nothing reports between these two.
    sendKept();
    // Cleared after the sending; the other way round, a new report could overtake the kept ones.
    QMutexLocker lock(&mutex);
    holding = false;
}
