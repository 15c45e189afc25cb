#pragma once
// What the index processors of this folder need of the application beyond the
// processor host: the calling thread's database connection, the index ids, the
// mark ranges of "4.bin", the head words of "2.bin" and the text entity's name.
#include "query/ngram/indexcache.h"
#include "query/ngram/indexcaches.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class IPcseHost {
public:
    virtual ~IPcseHost();
    // The connection of the calling thread: getEntitiesInfo runs on a pool thread.
    virtual QSqlDatabase database() = 0;
    // IndexID of the dtIndices row named indexName; -1 when there is none.
    virtual qint32 getIndexID(const QString& indexName) = 0;
    // The (start, end) word ranges of an entity of an index in a text; false
    // (nothing appended) when they cannot be read.
    virtual bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<int, int>>& ranges) = 0;
    // The text's words, each in "<w>" and "</w>"; false when they cannot be read.
    virtual bool getHeadWords(qint32 textNumber, QString& headWords) = 0;
    virtual QString textEntityName() = 0;
    // For the caches a processor makes of its own.
    virtual std::shared_ptr<IIndexCacheHost> indexCacheHost() = 0;
};

// The application's side: App needs getDatabase(), getIndexID(QString),
// getRelationsCache(), getHadithDataCache(), entityNames().text, dataPath()
// and the two progress signals.
template <class App>
class PcseApplicationHost : public IPcseHost {
public:
    explicit PcseApplicationHost(App* app) : app(app) {}

    QSqlDatabase database() override { return app->getDatabase(); }
    qint32 getIndexID(const QString& indexName) override { return app->getIndexID(indexName); }
    bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<int, int>>& ranges) override
    {
        const auto cache = app->getRelationsCache();
        return cache.isNull() ? false : cache->getRanges(textNumber, indexId, entityId, ranges);
    }
    bool getHeadWords(qint32 textNumber, QString& headWords) override
    {
        const auto cache = app->getHadithDataCache();
        return cache.isNull() ? false
                              : cache->getTextData(textNumber, nullptr, &headWords, nullptr, nullptr, nullptr);
    }
    QString textEntityName() override { return app->entityNames().text; }
    std::shared_ptr<IIndexCacheHost> indexCacheHost() override
    {
        return std::make_shared<ApplicationIndexCacheHost<App>>(app);
    }

private:
    App* app;
};
