#pragma once
// The search back-end of one index kind: evaluates query terms into results
// over texts, builds the result table and draws its cells and row hits.
#include "core/array.h"
#include "core/ref.h"
#include "query/engine/queryresult.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class IProcessorHost;
class SearchResult;
class TextData;

using QueryTerm = QMap<QString, QString>;
using QueryTerms = QList<QMap<QString, QString>>;

// A cell's lines with, per line, (start, length) pairs to draw highlighted.
struct HighlightedString {
    HighlightedString() = default;
    HighlightedString(const QStringList& parts, const Array<Array<int>>& marks) : parts(parts), marks(marks) {}

    bool isEmpty() const { return parts.isEmpty(); }

    QStringList parts;
    Array<Array<int>> marks;
};
Q_DECLARE_METATYPE(HighlightedString)

// The text a result row points to and the word ranges of its hits.
struct HitMarks {
    HitMarks(const QString& entityType, qint32 textNumber) : textNumber(textNumber), entityType(entityType) {}

    qint32 textNumber;
    QString entityType;
    QVector<int> markValues;
    QVector<int> markOffsets;
    QVector<int> markRanges; // (start, end) word positions, both inclusive
};

struct ColumnDefinition {
    ColumnDefinition(const QString& title, const QString& entityType, qint32 kind)
        : title(title), entityType(entityType), kind(kind)
    {
    }

    QString title;
    QString entityType;
    qint32 kind;
};

// The marks of one index kind in one text, for the reading pane.
struct MarksListInfo {
    QString entityType;
    QStringList columnTitles;
    QList<int> ranges;
    QList<int> entityIds;
    QList<QStringList> columnValues;
    QString title;
    QList<int> labelColumns;
};

class EntityProcessor {
public:
    EntityProcessor(IProcessorHost* app, const QString& name, qint32 entityNumber)
        : entityNumber(entityNumber), name(name), app(app)
    {
    }
    virtual ~EntityProcessor();

    virtual bool backgroundLoad() = 0;
    // False while what a query needs is still being loaded by a loading job.
    virtual bool readyToSearch() { return true; }
    virtual HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) = 0;
    virtual Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) = 0;
    virtual bool getEntitiesInfo(qint32 textNumber, const Ref<TextData>& text, const Ref<MarksListInfo>& info);
    virtual QVariant getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                                     Ref<SearchResult>& result, QString& title) = 0;
    virtual QVariant query(const QueryTerm& term, Ref<QueryResult>& result, QString& title) = 0;
    virtual QString getResultEntityType() = 0;

    qint32 entityNumber;
    QString name;
    IProcessorHost* app;
};

// The label of a takhrij link number, in the locale's digits.
QString connectionLabel(const QString& connectionId, qint32 isAttached, qint32 attachmentNumber);
