#pragma once
// What the index processors of this folder need of the application beyond the
// processor host: the calling thread's database connection, the index ids, the
// mark ranges of "4.bin", the head words of "2.bin" and the text entity's name.
#include "query/ngram/indexcache.h"
#include "query/ngram/indexcaches.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"
#include "storage/db/apphost.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

#include <memory>

// database() is called on a pool thread too (getEntitiesInfo).
class IPcseHost : public virtual IAppHost {
public:
    virtual ~IPcseHost();
    // IndexID of the dtIndices row named indexName; -1 when there is none.
    virtual qint32 getIndexID(const QString& indexName) = 0;
    // The (start, end) word ranges of an entity of an index in a text; false
    // (nothing appended) when they cannot be read.
    virtual bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<int, int>>& ranges) = 0;
    // The text's words, each in "<w>" and "</w>"; false when they cannot be read.
    virtual bool getHeadWords(qint32 textNumber, QString& headWords) = 0;
    virtual QString textEntityName() = 0;
    // For the caches a processor makes of its own.
    virtual std::shared_ptr<IAppHost> indexCacheHost() = 0;
};
