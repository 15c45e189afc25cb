#pragma once
// What the chains, duals and narrator-criticism processors need of the
// application beyond IProcessorHost. The application implements it; the
// creators are handed it.
#include "core/ref.h"
#include "storage/db/apphost.h"

#include <QFuture>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

struct TextConnection;
struct ConnectionIndex;

class IChainsHost : public virtual IAppHost {
public:
    virtual ~IChainsHost();
    // The connections cache's records (waiting for its job as the cache does).
    virtual Ref<TextConnection> textConnection(qint32 connOrder) = 0;
    virtual Ref<ConnectionIndex> connectionIndex(qint32 indexId) = 0;
    // The relations cache's ranges of one entity of an index in a text.
    virtual bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<int, int>>& ranges) = 0;
};
