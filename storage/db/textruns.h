#pragma once
// Work split across the machine's cores whose results are taken in order:
// item i is worked on a thread of a pool of its own, and the results come back
// to the calling thread in item order, a bounded number ahead, so the caller
// writes or merges them as they come and the output is the one a single pass
// in order gives. The pool's threads (and the connections they opened) end
// when the call returns. Not core/workparts: its threads are kept for the
// process, so the connections would outlive the call and be closed from
// another thread, and its caller is held in a share of the work until every
// part is done, so it could not take results as they come.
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

// The run length to use for `count` items where the caller would use
// `length`: the host's when it gives one, all items when it wants one pass.
int runLength(const IAppHost* host, int length, int count);
// Runs of keys, {first key, last key} of each, as long as runLength gives.
QVector<QPair<qint32, qint32>> cut(const IAppHost* host, const QVector<qint32>& keys, int length);

// Threads to use: the machine's cores, at least one.
int threadCount();
// Whether the host's builds may run on the pool: it is thread-safe and does
// not ask for one pass.
bool parallel(const IAppHost* host);

// `work(i, &result)` for i in [0, count), `consume(i, result)` on the calling
// thread in order of i; `work` runs on the pool unless `parallel` is false.
// False as soon as either answers false (the items already started are waited
// for).
template <typename Result>
bool inOrder(int count, const std::function<bool(int i, Result* out)>& work,
             const std::function<bool(int i, Result& result)>& consume, bool parallel = true)
{
    if (!parallel) {
        for (int i = 0; i < count; ++i) {
            Result r;
            if (!work(i, &r) || !consume(i, r))
                return false;
        }
        return true;
    }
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
    int next = 0, taken = 0;
    bool ok = true;
    while (ok && taken < count) {
        while (next < count && pending.size() < ahead) {
            const int i = next++;
            pending.append(QtConcurrent::run(&pool, [i, &work]() {
                auto slot = std::make_shared<Slot>();
                slot->ok = work(i, &slot->result);
                return slot;
            }));
        }
        std::shared_ptr<Slot> slot = pending.takeFirst().result();
        ok = slot->ok && consume(taken++, slot->result);
    }
    for (QFuture<std::shared_ptr<Slot>>& f : pending)
        f.waitForFinished();
    pool.waitForDone();
    return ok;
}

// `work(db, first, last, &result)` for every run with the worker thread's own
// connection, `consume(result)` in run order, as inOrder; on the calling
// thread alone unless the host is thread-safe. A run whose worker gets no
// connection is read on the calling thread.
template <typename Result>
bool forRuns(IAppHost* host, const QVector<QPair<qint32, qint32>>& runs,
             const std::function<bool(QSqlDatabase& db, qint32 first, qint32 last, Result* out)>& work,
             const std::function<bool(Result& result)>& consume)
{
    struct Read {
        bool connected = false;
        Result result;
    };
    return inOrder<Read>(
        runs.size(),
        [&](int i, Read* read) {
            QSqlDatabase db = host ? host->database() : QSqlDatabase();
            read->connected = db.isOpen();
            return !read->connected || work(db, runs.at(i).first, runs.at(i).second, &read->result);
        },
        [&](int i, Read& read) {
            if (!read.connected) {
                QSqlDatabase db = host ? host->database() : QSqlDatabase();
                read.result = Result();
                if (!db.isOpen() || !work(db, runs.at(i).first, runs.at(i).second, &read.result))
                    return false;
            }
            return consume(read.result);
        },
        parallel(host));
}

} // namespace textruns
