#pragma once
// What the chains, duals and narrator-criticism processors need of the
// application beyond IProcessorHost. The application's processor host
// implements it as well; the creators find it there with a dynamic_cast.
#include "core/ref.h"

#include <QFuture>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

struct TextConnection;
struct ConnectionIndex;

class IChainsHost {
public:
    virtual ~IChainsHost();
    // The data folder, without a trailing "/".
    virtual QString dataPath() const = 0;
    // The calling thread's connection to the encyclopedia database, opened when possible.
    virtual QSqlDatabase chainsDatabase() = 0;
    virtual void addBackgroundTask(const QString& name, const QFuture<bool>& future) = 0;
    virtual void logMessage(const QString& where, const QString& message) = 0;
    // The connections cache's records (waiting for its job as the cache does).
    virtual Ref<TextConnection> textConnection(qint32 connOrder) = 0;
    virtual Ref<ConnectionIndex> connectionIndex(qint32 indexId) = 0;
    // The relations cache's ranges of one entity of an index in a text.
    virtual bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<int, int>>& ranges) = 0;
};
