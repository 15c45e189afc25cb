#pragma once
// A host for the verses and connections processors: a plain SQLite database
// in a temporary data folder (one connection per thread), an indexer made by
// the test, word data and text captions held in memory.
#include "search/processors/processorhost.h"
#include "search/processors/verses/verseshost.h"
#include "storage/db/apphost.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <set>

class TextData;

class FixtureHost : public IProcessorHost, public IVersesHost, public IConnectionsHost {
public:
    // `sql`: statements separated by ";" that make the database; with
    // `copyOf` the database is a copy of that file instead.
    explicit FixtureHost(const QString& sql, const QString& copyOf = QString());
    ~FixtureHost() override;

    bool exec(const QString& sql);
    QString file(const QString& name) const { return dir.filePath(name); }
    // A text whose head words are `words` (no marks, no sub-tokens).
    void addText(int textNumber, const QStringList& words);

    // IProcessorHost
    Ref<EntityProcessor> entityProcessor(const QString&) const override { return Ref<EntityProcessor>(); }
    Ref<Indexer> getIndexer() const override { return indexer; }
    // IVersesHost
    QString dataPath() const { return dir.path(); }
    QString dataFile(const QString& name) const override { return dataPath() + QLatin1Char('/') + name; }
    QSqlDatabase getDatabase() { return cacheDatabase(nullptr); }
    void addBackgroundTask(const QString& name, const QFuture<bool>& future) override;
    Ref<TextData> getTextData(qint32 textNumber) override;
    qint32 getIndexID(const QString& indexName) override;
    bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<qint32, qint32>>& ranges) override;
    // IConnectionsHost
    Ref<ConnectionsCache> connectionsCache() override { return connections; }
    QList<int> getReferenceIds() const override { return referenceIds; }
    qint32 getTextNumber(qint32 refId, qint32 hadithNumber) override;
    QString getTextTitle(qint32 textNumber) override { return QStringLiteral("title %1").arg(textNumber); }
    // IAppHost
    QSqlDatabase database() override
    {
        bool open = false;
        QSqlDatabase db = cacheDatabase(&open);
        return open ? db : QSqlDatabase();
    }
    QSqlDatabase cacheDatabase(bool* opened);

    Ref<Indexer> indexer;
    Ref<ConnectionsCache> connections;
    QList<int> referenceIds;
    QHash<QPair<int, int>, int> hadithTexts; // (REFID, hadith number) -> text
    QStringList taskNames;
    QList<QFuture<bool>> tasks;
    int textDataCalls = 0;

private:
    QTemporaryDir dir;
    QString prefix;
    QMutex lock;
    QStringList connectionNames;
    QHash<int, QStringList> words;
};

// An entity over the ids, registered in the indexer.
Ref<Entity> addEntity(const Ref<Indexer>& indexer, const QString& name, const QList<int>& ids);
// A relation from (first, target) pairs, grouped by first id in the given order.
Ref<Relation> addRelation(const Ref<Indexer>& indexer, const QString& name, const QString& first, const QString& second,
                          const QList<QPair<int, int>>& pairs);

std::set<int> members(const Ref<QueryResult>& result);
QList<int> column(const Array<Array<int>>& data, int c);

// The log entries written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QString text() const;

private:
    QTemporaryDir dir;
    QString previous;
};
