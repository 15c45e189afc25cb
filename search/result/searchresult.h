#pragma once
// One search's table: column definitions, column-wise cell ids, and the cell
// texts and row hits produced on demand by the processors and kept when costly.
#include "core/array.h"
#include "core/ref.h"
#include "query/engine/queryresult.h"
#include "search/processors/entityprocessor.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class IProcessorHost;

class SearchResult {
public:
    SearchResult(IProcessorHost* app, const QString& entityType, const Array<Ref<ColumnDefinition>>& columns,
                 const Array<int>& givenIds);
    SearchResult(const SearchResult&) = delete;
    SearchResult& operator=(const SearchResult&) = delete;

    // Stores the three when there is one array per column and all have one length.
    bool setData(const Array<Array<int>>& data, const QueryTerms& terms, qint32 termIndex);

    qint32 getSerialId();
    Ref<HitMarks> getHitText(qint32 row);
    HighlightedString getViewText(qint32 row, qint32 column);

    // A handle that does not own this result, for passing it to the processors.
    Ref<SearchResult> createRef() { return Ref<SearchResult>(this, false); }

    int columnCount() const { return columns.size(); }
    int rowCount() const { return data.size() == 0 ? 0 : data[0].size(); }

    // Cells that take longer than this are kept.
    static constexpr qint64 cellCacheThresholdMs = 20;

    Array<int> rowCounts;
    Array<int> givenIds;
    Array<Ref<ColumnDefinition>> columns;
    QString entityType;
    Array<Array<int>> data;
    IProcessorHost* app;
    QueryTerms terms;
    qint32 termIndex = 0;
    QVector<QVariant> termResults;
    QHash<qint32, Ref<HitMarks>> hitCache;
    QStringList termTitles;
    QHash<QPair<qint32, qint32>, HighlightedString> cellCache;
    qint32 serialId = 0;
    QString recordId;

    // The names the processors use for the same two fields.
    QVector<QVariant>& queryValues = termResults;
    Array<int>& lineCounts = rowCounts;
};

// Where a search ran: checked content-tree items or an earlier result.
struct SearchDomain {
    // The stored codes: domainType, and dataKind, written ahead of domainData.
    enum Type : qint32 { ContentTree = 1, EarlierResult = 2 };
    enum DataKind : qint32 { EarlierResultData = 0, ContentTreeData = 2 };

    QString domainId;
    QList<qint32> domainData;
    qint32 dataKind = 0;
    Ref<QueryResult> scope;
    qint32 domainType = 0;
    bool isNull = true;
};

// The identity of a shown or saved search.
struct SearchResultRecord {
    QString id;
    QString name;
    SearchDomain domain;
    QueryTerms terms;
    bool isVisible = true;
    bool isNull = true;
};
