#pragma once
// A copy of the sample database in a temporary data folder, changed by the
// test when it needs to, with the indexer, "2.bin" and "4.bin" built from it:
// the application's side as far as the index processors reach it.
#include "query/engine/catalogue.h"
#include "search/processors/processorhost.h"
#include "storage/cache/cachehost.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"

#include <QMap>
#include <QMutex>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

class SampleApp : public IProcessorHost, public ICatalogueHost, public ICacheHost {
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

    // What PcseApplicationHost reaches.
    QSqlDatabase getDatabase();
    qint32 getIndexID(const QString& name);
    Ref<RelationsCache> getRelationsCache() const { return relations; }
    Ref<HadithDataCache> getHadithDataCache() const { return words; }
    const Names& entityNames() const { return names; }
    QString dataPath() const { return dir.path(); }
    void progress(const QString&, qint32, qint32) override {}
    void progress(qint32, qint32) {}

    // IProcessorHost
    Ref<EntityProcessor> entityProcessor(const QString& name) const override { return registry.value(name); }
    Ref<Indexer> getIndexer() const override { return indexer; }

    // ICatalogueHost
    QSqlDatabase database() override { return getDatabase(); }
    void closeDatabase() override {}
    QString dataFile(const QString& name) const override { return dir.filePath(name); }
    void indexProgress(qint32) override {}
    void writeLog(const QString& line) override { log << line; }

    // ICacheHost
    QSqlDatabase cacheDatabase(bool* opened) override;
    void addBackgroundTask(const QString&, const QFuture<bool>& future) override { QFuture<bool>(future).waitForFinished(); }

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
