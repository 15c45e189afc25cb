/*
 * Loads two connection tables and answers look-ups on them by order, by connection ID and by
 * index. loadItems reads the small table on the calling thread and hands the large one to a pool
 * job, which fills the tables under `mutex` and raises `_isLoaded` last. Look-ups of connections
 * pass through waitLoaded and then read the tables without a lock, which relies on nothing
 * refilling them meanwhile. The index look-ups do not wait, so loadItems must have returned before
 * they are used.
 */
#include "storage/cache/connectionscache.h"

#include "core/keyedvector.h"
#include "storage/db/apphost.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QVariant>
#include <QtConcurrent>

ConnectionsCache::ConnectionsCache(IAppHost* host) : _isLoaded(0), host(host) {}

ConnectionsCache::~ConnectionsCache()
{
    // The job fills this object's tables; it must not outlive them.
    QFuture<bool> job;
    {
        // The lock covers only the copy of the future, which shares its state with the job;
        // waiting under it would hold up waitLoaded on other threads.
        QMutexLocker lock(&jobLock);
        job = loadJob;
    }
    job.waitForFinished();
}

bool ConnectionsCache::loadItems()
{
    QSqlQuery q(host->database());
    if (!q.exec(QStringLiteral("select [IndexID], [Title], [IndexName] from dtConnectionIndex order by [IndexID]")))
        return false;
    connectionIndexes.clear();
    while (q.next()) {
        auto* index = new ConnectionIndex;
        index->indexId = q.value(0).toInt();
        index->title = q.value(1).toString();
        index->indexName = q.value(2).toString();
        connectionIndexes.insert(index->indexId, Ref<ConnectionIndex>(index));
    }
    if (!q.exec(QStringLiteral("select count(*) from dtConnections")))
        return false;
    // The count serves the log line only: 500 rows are logged as 501, and the job sizes nothing by
    // it.
    const int rows = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    host->logMessage(QStringLiteral("bool ConnectionsCache::loadItems()"),
                     QStringLiteral("Connections Buffer size = %1").arg(rows + 1));

    QFuture<bool> job = QtConcurrent::run(host->jobPool(), this, &ConnectionsCache::loadConnections);
    {
        // Future and flag change together, so waitLoaded cannot see the flag set beside an empty
        // future. The job may already be running or done by now.
        QMutexLocker lock(&jobLock);
        loadJob = job;
        jobStarted = true;
    }
    host->addBackgroundTask(QStringLiteral("loadConnections"), job);
    return true;
}

namespace {
// The key of the sorted table. Sorting and searching must use the same one, or the search misses
// entries.
qint32 orderOf(const std::pair<qint32, TextConnection>& e)
{
    return e.first;
}
} // namespace

bool ConnectionsCache::loadConnections()
{
    QMutexLocker lock(&mutex);
    QSqlDatabase db = host->database();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select [connOrder], [IndexID], [ConnID], [isAttached], [attachmentNumber] "
                               "from dtConnections order by connOrder")))
        return false;
    connections.clear();
    connIdOrders.clear();
    while (q.next()) {
        const qint32 order = q.value(0).toInt();
        TextConnection c;
        c.indexId = q.value(1).toInt();
        c.connId = q.value(2).toString();
        c.isAttached = q.value(3).toInt();
        c.attachmentNumber = q.value(4).toInt();
        // Must come before the move below, which takes the ID out of `c`.
        connIdOrders[c.connId].append(order);
        connections.emplace_back(order, std::move(c));
    }
    // In order already; kept so for any table, the last of an order winning.
    keyed::sortKeepingLast(connections, orderOf);
    // Stored with release after the tables are complete: a thread that reads 1 with acquire also
    // sees them whole. The early returns above leave the flag as it was.
    _isLoaded.storeRelease(1);
    return true;
}

bool ConnectionsCache::waitLoaded(const QString& caller)
{
    if (_isLoaded.loadAcquire())
        return true;
    QFuture<bool> job;
    bool started = false;
    {
        QMutexLocker lock(&jobLock);
        job = loadJob;
        started = jobStarted;
    }
    // Waiting on the future (not only the mutex) covers a job still queued; a
    // pool thread that waits on a queued job runs it itself, so no deadlock.
    if (started)
        job.waitForFinished();
    // Also waits for a loadConnections that was called directly and not through the job, since it
    // holds this mutex while it runs.
    QMutexLocker lock(&mutex);
    const bool ok = _isLoaded.loadAcquire() != 0;
    if (!ok)
        host->logMessage(caller, QStringLiteral("_isLoaded = false !!!"));
    return ok;
}

// In the three number filters -1 stands for any value: (id, 3, -1, -1) gives each order of that ID
// whose index is 3. An ID that is not in the table gives an empty list, as does a failed load.
QList<int> ConnectionsCache::getConnections(QString connId, qint32 indexId, qint32 isAttached, qint32 attachmentNumber)
{
    if (!waitLoaded(QStringLiteral("QList<int> ConnectionsCache::getConnections(QString, qint32, qint32, qint32)")))
        return QList<int>();
    auto passes = [&](qint32 order) {
        const TextConnection* c = find(order);
        if (!c)
            return false;
        return (indexId == -1 || c->indexId == indexId) && (isAttached == -1 || c->isAttached == isAttached)
               && (attachmentNumber == -1 || c->attachmentNumber == attachmentNumber);
    };
    QList<int> result;
    auto found = connIdOrders.constFind(connId);
    if (found != connIdOrders.constEnd()) {
        for (qint32 order : *found) {
            if (passes(order))
                result.append(order);
        }
        return result;
    }
    // Reached only when no row has an empty ID itself. An empty ID then means all of them; the IDs
    // come in the hash's order, so the result is not sorted.
    if (connId.isEmpty()) {
        for (auto it = connIdOrders.constBegin(); it != connIdOrders.constEnd(); ++it) {
            for (qint32 order : it.value()) {
                if (passes(order))
                    result.append(order);
            }
        }
    }
    return result;
}

Ref<TextConnection> ConnectionsCache::getTextConnection(qint32 connOrder)
{
    if (!waitLoaded(QStringLiteral("Ref<TextConnection> ConnectionsCache::getTextConnection(qint32)")))
        return Ref<TextConnection>();
    const TextConnection* c = find(connOrder);
    // The caller gets a copy of its own, which a refill of the table cannot disturb. A null handle
    // means an unknown order or a failed load.
    return c ? Ref<TextConnection>(new TextConnection(*c)) : Ref<TextConnection>();
}

// The pointer goes into the vector and holds only until the table is filled again, so it must not
// leave this class.
const TextConnection* ConnectionsCache::find(qint32 connOrder) const
{
    const auto* entry = keyed::find(connections, orderOf, connOrder);
    return entry ? &entry->second : nullptr;
}

Ref<ConnectionIndex> ConnectionsCache::getConnectionIndex(qint32 indexId) const
{
    // Unlike getTextConnection this hands out the stored object itself, so a change made through
    // the handle is seen by other holders. Null for an unknown index.
    return connectionIndexes.value(indexId);
}

QList<int> ConnectionsCache::getIndexIDs() const
{
    return connectionIndexes.keys();
}
