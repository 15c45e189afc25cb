#pragma once
// Registry of every entity and relation by name and number, and the "5.bin"
// file form: big-endian 32-bit integers, names as a unit count and raw UTF-16LE.
#include "core/array.h"
#include "core/ref.h"
#include "query/engine/entity.h"
#include "query/engine/queryresult.h"
#include "query/engine/relation.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QDataStream;
class QSqlDatabase;

// A statement that createEntity (one column) or createRelation (two) will run.
struct IndexerStatement {
    QString sql;
    QStringList columns;
};

class Indexer {
public:
    Indexer();
    virtual ~Indexer();

    Ref<Entity> addEntity(const QString& name, const Array<int>& ids);
    Ref<Entity> createEntity(QSqlDatabase db, const QString& sql, const QString& idColumn, const QString& name);
    Ref<Relation> addRelation(const QString& name, const Ref<Entity>& first, const Ref<Entity>& second,
                              const Array<int>& firstIds, const Array<int>& targets, const Array<int>& offsets);
    Ref<Relation> createRelation(QSqlDatabase db, const QString& sql, const QString& firstColumn,
                                 const QString& secondColumn, const Ref<Entity>& first, const Ref<Entity>& second,
                                 const QString& name);
    Ref<Relation> createInverse(const QString& relationName, const QString& inverseName);
    // Runs the statements on all cores, each on its worker's own connection,
    // and keeps their columns for the createEntity and createRelation calls
    // of the same statement and columns, which then take them instead of
    // running it (once). A statement that fails is left to its call.
    // `connection` gives the calling thread's connection.
    void prefetch(const std::function<QSqlDatabase()>& connection, const QList<IndexerStatement>& statements,
                  bool parallel = true);
    void dropPrefetched() { prefetched.clear(); }
    // Moves what `from` prefetched of `statements` here, where nothing of the
    // same statement and columns is kept yet; the rest stays in `from`.
    void takePrefetched(Indexer& from, const QList<IndexerStatement>& statements);
    bool insertRelation(const Ref<Relation>& relation);
    // `built`, when given, is the look-up of the ids (of firstIds), made beforehand.
    Ref<Entity> registerEntity(int number, const QString& name, const Array<int>& ids, IdLookup* built = nullptr);
    Ref<Relation> registerRelation(int number, const QString& name, const Ref<Entity>& first, const Ref<Entity>& second,
                                   const Array<int>& firstIds, const Array<int>& targets, const Array<int>& offsets,
                                   IdLookup* built = nullptr);
    void removeEntity(const Ref<Entity>& entity);
    void removeRelation(const Ref<Relation>& relation);

    Ref<Entity> getEntity(const QString& name) const { return entities.value(name); }
    Ref<Relation> getRelation(const QString& name) const { return relations.value(name); }
    Ref<Entity> getEntityByNumber(int number) const;
    Ref<Relation> getRelationByNumber(int number) const;
    Ref<QueryResult> createEmptyResult(const QString& entityName) const;
    Ref<QueryResult> createFullResult(const QString& entityName) const;
    Ref<Relation> getRelationIndex();

    void write(QDataStream& stream);
    // Null for content that cannot be registered and for a damaged stream
    // (bad status, counts beyond the bytes left, inconsistent arrays, trailing bytes).
    static Ref<Indexer> read(QDataStream& stream);
    // The same from a file read straight into the arrays: the layout is
    // walked and checked first, then the arrays are read, summed and
    // converted on up to `threads` threads, then registered in file order.
    // `fileCrc` and `fileSize` get the crc and length of the whole file, for
    // the caller to check against its sums.
    static Ref<Indexer> read(const QString& path, int threads, quint32* fileCrc, qint64* fileSize);

    bool equals(const Ref<Indexer>& other) const;
    bool testRelation(const Ref<Relation>& relation, const QMap<int, QVector<int>>& expected, QStringList& log) const;

    bool isModified() const { return modified; }
    // A build that lost a relation is usable for this run but not saved.
    bool isComplete() const { return complete; }
    void setIncomplete() { complete = false; }

    QMap<QString, Ref<Relation>> relations;
    QMap<QString, Ref<Entity>> entities;
    QMap<int, QString> entityNames;
    QMap<int, QString> relationNames;
    qint32 nextRelationNumber;
    qint32 nextEntityNumber;
    Ref<Relation> relationIndex;
    bool modified;

private:
    void changed();
    Ref<Relation> storeRelation(int number, const QString& name, const Ref<Entity>& first, const Ref<Entity>& second,
                                const Array<int>& firstIds, const Array<int>& targets, const Array<int>& offsets,
                                IdLookup* built = nullptr);

    bool complete = true;
    QHash<QString, QVector<QVector<int>>> prefetched; // by statement and columns
};
