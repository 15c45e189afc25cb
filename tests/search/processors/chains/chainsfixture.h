#pragma once
// A host for the chains-group processors over a database made by the test (or
// a copy of the sample database) and an indexer built by hand or by the catalogue.
#include "query/engine/catalogue.h"
#include "query/engine/indexer.h"
#include "search/processors/chains/chainshost.h"
#include "search/processors/processorhost.h"
#include "search/processors/processorsetup.h"
#include "storage/cache/connectionscache.h"

#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

class ChainsFixtureHost : public IProcessorHost, public IChainsHost, public ICatalogueHost {
public:
    // Runs `sql` (statements separated by ";") into a new database, or copies `sourceDb`.
    explicit ChainsFixtureHost(const QString& sql, const QString& sourceDb = QString());
    ~ChainsFixtureHost() override;

    bool exec(const QString& sql);
    QString dbPath() const { return dir.filePath(QStringLiteral("6.bin")); }

    // IProcessorHost
    Ref<EntityProcessor> entityProcessor(const QString& name) const override { return registry.value(name); }
    Ref<Indexer> getIndexer() const override { return indexer; }
    // IChainsHost
    QString dataPath() const { return dataDir; }
    QString dataFile(const QString& name) const override { return dataDir + QLatin1Char('/') + name; }
    void addBackgroundTask(const QString& name, const QFuture<bool>&) override { tasks.append(name); }
    void logMessage(const QString& where, const QString& message) override;
    Ref<TextConnection> textConnection(qint32 connOrder) override { return connections.value(connOrder); }
    Ref<ConnectionIndex> connectionIndex(qint32 indexId) override { return books.value(indexId); }
    bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<int, int>>& ranges) override;
    // ICatalogueHost
    QSqlDatabase database() override;
    void indexProgress(qint32) override {}
    void progress(const QString&, qint32, qint32) override {}
    void writeLog(const QString& line) override { logMessage(QString(), line); }

    QStringList logLines() const;

    QTemporaryDir dir;
    QString dataDir;
    Ref<Indexer> indexer;
    EntityProcessorMap registry;
    QStringList tasks;
    QMap<int, Ref<TextConnection>> connections;
    QMap<int, Ref<ConnectionIndex>> books;

private:
    mutable QMutex lock;
    QStringList log;
    QString prefix;
    QStringList connectionNames;
};

// A relation from a map of first id -> targets, in the map's order.
Ref<Relation> addMapRelation(Indexer& indexer, const QString& name, const QString& first, const QString& second,
                             const QMap<int, QList<int>>& rows);
// Adds the inverse of a relation built by addMapRelation.
Ref<Relation> addInverse(Indexer& indexer, const QString& name, const QString& inverseName);

CatalogueNames catalogueNames();
CatalogueSql catalogueSql();

QList<int> toList(const Array<int>& a);
QList<int> sorted(QList<int> list);
QList<int> members(const Ref<QueryResult>& result); // ascending ids

// A small corpus of chains (nearest to the compiler first):
//   100: 5 7 1    101: 7 2 5    102: 1 1 2    103: 1 2 1 2    104: 2 1    105: 3 5 9 7
// texts (reading order 14 13 12 11 10): 10 -> 100 101, 11 -> 102, 12 -> 103 104,
// 13 -> 105, 14 -> 100; persons ordered by name 3 7 5 1 2 4 9 (9 has no name).
// Takhrij links 1 (texts 10, 14) and 2 (text 10); link 3 has no texts.
extern const char* const kChainsCorpusSql;
void addChainsCorpusIndexer(ChainsFixtureHost& host);
