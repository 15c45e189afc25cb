/*
 * Forwards the calls of both host interfaces to one application object, so a single instance can
 * serve the verses and the connections processors. It keeps no state besides the pointer, and App
 * is used only through the methods called here.
 */
#pragma once
// The two hosts over the application object, for the viewer's wiring:
//   static ApplicationVersesHost<HadithApplication> hosts(app);
//   addVersesCreators(table, [](IProcessorHost*) { return &hosts; },
//                     [](IProcessorHost*) { return &hosts; });
// A template so this library needs no link to the application's.
#include "storage/cache/textdata.h"
#include "search/processors/verses/verseshost.h"
#include "storage/cache/connectionscache.h"
#include "storage/cache/relationscache.h"

template <class App>
class ApplicationVersesHost : public IVersesHost, public IConnectionsHost {
public:
    // The pointer is kept, not owned: app must outlive this host and the processors that were
    // given it.
    explicit ApplicationVersesHost(App* app) : app(app) {}

    QString dataPath() const override { return app->dataPath(); }
    QSqlDatabase getDatabase() override { return app->getDatabase(); }
    void addBackgroundTask(const QString& name, const QFuture<bool>& future) override
    {
        app->addBackgroundTask(name, future);
    }
    Ref<TextData> getTextData(qint32 textNumber) override { return app->getTextData(textNumber); }
    qint32 getIndexID(const QString& indexName) override { return app->getIndexID(indexName); }
    bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<qint32, qint32>>& ranges) override
    {
        // The Ref holds the cache for the length of the call. Without a cache the answer is false
        // and ranges stays as the caller passed it.
        const Ref<RelationsCache> cache = app->getRelationsCache();
        return !cache.isNull() && cache->getRanges(textNumber, indexId, entityId, ranges);
    }

    Ref<ConnectionsCache> connectionsCache() override { return app->getConnectionsCache(); }
    QList<int> getReferenceIds() override { return app->getReferenceIds(); }
    qint32 getTextNumber(qint32 refId, qint32 hadithNumber) override { return app->getTextNumber(refId, hadithNumber); }
    QString getTextTitle(qint32 textNumber) override { return app->getTextTitle(textNumber); }

    App* app;
};
