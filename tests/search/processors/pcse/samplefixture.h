#pragma once
// A copy of the sample database in a temporary data folder, changed by the
// test when it needs to, with the indexer, "2.bin" and "4.bin" built from it:
// the application's side as far as the index processors reach it.
#include "query/engine/catalogue.h"
#include "search/processors/pcse/pcsehost.h"
#include "search/processors/processorhost.h"
#include "storage/db/apphost.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"

#include <QMap>
#include <QMutex>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

class SampleApp : public IProcessorHost, public ICatalogueHost, public IPcseHost {
public:
    struct Names {
        QString text = QStringLiteral("text");
    };

    SampleApp();
    ~SampleApp() override;

    // Copies the sample database and runs `changes` (";"-separated) on it;
    // then builds the indexer and the two cache files. False when the sample
    // data is missing or a step fails.
    bool open(const QString& changes = QString());
    bool exec(const QString& sql);

    // One connection per thread, as the application gives.
    QSqlDatabase getDatabase();

    // IPcseHost
    qint32 getIndexID(const QString& name) override;
    bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<int, int>>& ranges) override
    {
        return !relations.isNull() && relations->getRanges(textNumber, indexId, entityId, ranges);
    }
    bool getHeadWords(qint32 textNumber, QString& headWords) override
    {
        return !words.isNull() && words->getTextData(textNumber, nullptr, &headWords, nullptr, nullptr, nullptr);
    }
    QString textEntityName() override { return names.text; }
    // Not owned: the processors live no longer than the fixture.
    std::shared_ptr<IAppHost> indexCacheHost() override
    {
        return std::shared_ptr<IAppHost>(std::shared_ptr<IAppHost>(), static_cast<IAppHost*>(this));
    }
    std::shared_ptr<IPcseHost> pcseHost() { return std::shared_ptr<IPcseHost>(std::shared_ptr<IPcseHost>(), this); }

    Ref<RelationsCache> getRelationsCache() const { return relations; }
    Ref<HadithDataCache> getHadithDataCache() const { return words; }
    const Names& entityNames() const { return names; }
    QString dataPath() const { return dir.path(); }
    void progress(const QString&, qint32, qint32) override {}
    void progress(qint32, qint32) override {}

    // IProcessorHost
    Ref<EntityProcessor> entityProcessor(const QString& name) const override { return registry.value(name); }
    Ref<Indexer> getIndexer() const override { return indexer; }

    // ICatalogueHost
    QSqlDatabase database() override { return getDatabase(); }
    QString dataFile(const QString& name) const override { return dir.filePath(name); }
    void indexProgress(qint32) override {}
    void writeLog(const QString& line) override { log << line; }

    // IAppHost
    void addBackgroundTask(const QString&, const QFuture<bool>& future) override
    {
        QFuture<bool>(future).waitForFinished();
    }

    CatalogueNames catalogueNames;
    CatalogueSql sql;
    Ref<Indexer> indexer;
    QMap<QString, Ref<EntityProcessor>> registry;
    QStringList log;
    int indexIdCalls = 0;

private:
    QTemporaryDir dir;
    QString prefix;
    QMutex lock;
    QStringList connections;
    Names names;
    Ref<RelationsCache> relations;
    Ref<HadithDataCache> words;
};

// The build's sample database, or empty when it is not there.
QString sampleDatabase();
