#pragma once
// Work over many rows split across the machine's cores: the keys (ascending)
// are cut into runs of consecutive keys, each run is worked on a thread of a
// pool of its own with that thread's own connection, and the results come back
// to the calling thread in key order, a bounded number ahead, so the caller
// writes or merges them as they come and the output is the one a single pass
// in key order gives. The pool's threads, and with them their connections, end
// when the call returns.
#include "storage/db/apphost.h"

#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QThreadPool>
#include <QVector>
#include <QtConcurrent>

#include <functional>
#include <memory>

namespace textruns {

// Runs of at most `length` keys: {first key, last key} of each.
QVector<QPair<qint32, qint32>> cut(const QVector<qint32>& keys, int length);

// Threads to use: the machine's cores, at least one.
int threadCount();

// `work(db, first, last, &result)` on the pool for every run; `consume(result)`
// on the calling thread, in run order. False as soon as either answers false
// (the runs already started are waited for), or a worker has no connection.
template <typename Result>
bool forRuns(IAppHost* host, const QVector<QPair<qint32, qint32>>& runs,
             const std::function<bool(QSqlDatabase& db, qint32 first, qint32 last, Result* out)>& work,
             const std::function<bool(Result& result)>& consume)
{
    struct Slot {
        bool ok = false;
        Result result;
    };
    QThreadPool pool;
    const int threads = threadCount();
    pool.setMaxThreadCount(threads);
    pool.setExpiryTimeout(-1);
    const int ahead = 2 * threads;
    QList<QFuture<std::shared_ptr<Slot>>> pending;
    int next = 0;
    auto submit = [&]() {
        const QPair<qint32, qint32> run = runs.at(next++);
        pending.append(QtConcurrent::run(&pool, [host, run, &work]() {
            auto slot = std::make_shared<Slot>();
            QSqlDatabase db = host ? host->database() : QSqlDatabase();
            slot->ok = db.isOpen() && work(db, run.first, run.second, &slot->result);
            return slot;
        }));
    };
    bool ok = true;
    while (ok && (next < runs.size() || !pending.isEmpty())) {
        while (next < runs.size() && pending.size() < ahead)
            submit();
        std::shared_ptr<Slot> slot = pending.takeFirst().result();
        ok = slot->ok && consume(slot->result);
    }
    for (QFuture<std::shared_ptr<Slot>>& f : pending)
        f.waitForFinished();
    pool.waitForDone();
    return ok;
}

} // namespace textruns
