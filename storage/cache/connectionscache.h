#pragma once
// The takhrij connections: the small dtConnectionIndex table read at once, the
// large dtConnections table read by the background job "loadConnections".
// Every request for connection data waits for that job.
#include "core/ref.h"

#include <QAtomicInt>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <utility>
#include <vector>

class IAppHost;

struct ConnectionIndex {
    qint32 indexId = 0;
    QString title;
    QString indexName;
};

struct TextConnection {
    qint32 indexId = 0;
    QString connId;
    qint32 isAttached = 0;
    qint32 attachmentNumber = 0;
};

class ConnectionsCache {
public:
    explicit ConnectionsCache(IAppHost* host);
    virtual ~ConnectionsCache();
    ConnectionsCache(const ConnectionsCache&) = delete;
    ConnectionsCache& operator=(const ConnectionsCache&) = delete;

    // Reads the connection indexes, counts the connections and starts the job.
    bool loadItems();
    // The job's body.
    bool loadConnections();
    // True when the connection data is there; waits for a queued or running job.
    bool waitLoaded(const QString& caller);
    bool isLoaded() const { return _isLoaded.loadAcquire() != 0; }

    QList<int> getConnections(QString connId, qint32 indexId, qint32 isAttached, qint32 attachmentNumber);
    Ref<TextConnection> getTextConnection(qint32 connOrder);
    Ref<ConnectionIndex> getConnectionIndex(qint32 indexId) const;
    QList<int> getIndexIDs() const;

private:
    QMutex mutex;   // held by the job for its whole run
    QMutex jobLock; // guards loadJob
    QFuture<bool> loadJob;
    bool jobStarted = false;
    QAtomicInt _isLoaded; // set last by the job, read without the lock
    IAppHost* host;
    QMap<qint32, Ref<ConnectionIndex>> connectionIndexes;
    // (connOrder, connection), ascending by order, one each (the last read
    // kept): a million connections without a node and a handle each. A
    // request gets a handle on a copy.
    std::vector<std::pair<qint32, TextConnection>> connections;
    QHash<QString, QList<qint32>> connIdOrders;
    const TextConnection* find(qint32 connOrder) const;
};
