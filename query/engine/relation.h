#pragma once
// Links the elements of a first entity to ordered targets in a second one, in
// compressed adjacency form: one row per first id, the rows' targets concatenated.
#include "core/array.h"
#include "core/ref.h"
#include "query/engine/entity.h"
#include "query/engine/idlookup.h"
#include "query/engine/queryresult.h"

#include <QMap>
#include <QObject>
#include <QString>

class QSqlQuery;

class Relation : public QObject {
    Q_OBJECT
public:
    Relation(int number, const QString& name, const Ref<Entity>& first, const Ref<Entity>& second,
             const Array<int>& firstIds, const Array<int>& targets, const Array<int>& offsets);
    // With the look-up of `firstIds` already built (on another thread).
    Relation(int number, const QString& name, const Ref<Entity>& first, const Ref<Entity>& second,
             const Array<int>& firstIds, const Array<int>& targets, const Array<int>& offsets, IdLookup&& rowLookup);
    ~Relation() override;

    Ref<QueryResult> Query(const Array<int>& ids) const;
    Ref<Relation> Inverse(int number, const QString& name) const;

    Array<int> getTargets(int id) const;
    Array<int> getTargetsIn(int id, const Ref<QueryResult>& filter) const;
    int countTargetsIn(int id, const Ref<QueryResult>& filter) const;
    int copyTargetsIn(int id, Array<int> out, int start, const Ref<QueryResult>& filter) const;
    // The targets of id in place, for a caller's own walk; valid while the relation lives.
    int targetsOf(int id, const int*& first) const;
    int copyTargets(int id, Array<int> out, int start) const;
    int targetCount(int id) const;
    int rowTargetCount(int row) const;
    int rowOf(int id) const { return m_rowLookup.find(id); }

    void markDeleted() { deleted = true; }
    bool equals(const Ref<Relation>& other) const;

    // The query stands before its first row; rows must come grouped by the first column.
    static bool buildAdjacencyFromQuery(QSqlQuery& query, const QString& firstColumn, const QString& secondColumn,
                                        Array<int>& firstIds, Array<int>& targets, Array<int>& offsets);
    static bool buildAdjacencyFromPairs(const Array<int>& first, const Array<int>& second, Array<int>& firstIds,
                                        Array<int>& targets, Array<int>& offsets);

    Ref<Entity> first;
    Ref<Entity> second;
    Array<int> firstIds;
    Array<int> targets;
    Array<int> offsets;
    bool deleted;
    qint32 number;
    QString name;

private:
    int rowStart(int row) const { return offsets.data()[row]; }
    int rowEnd(int row) const { return row + 1 < offsets.size() ? offsets.data()[row + 1] : targets.size(); }

    IdLookup m_rowLookup;
};
