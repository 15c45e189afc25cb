#pragma once
// The processor of the takhrij connections: a term asks for a hadith number in
// every book, or for a link number (with an attachment number) in one takhrij
// book or all; the answer is the texts and the connection orders that match.
// It also builds the table of every connection of a text for the reading pane.
#include "search/processors/entityprocessor.h"

#include <QList>
#include <QString>
#include <QStringList>

class IConnectionsHost;

struct TextConnectionsTable {
    QList<int> connOrders;
    QList<int> rowTexts;
    QList<int> groupStarts; // first row of each order, then the row count
    QStringList columnTitles;
    QList<QStringList> columnValues;
};

class ConnectionsProcessor : public EntityProcessor {
public:
    ConnectionsProcessor(IProcessorHost* app, IConnectionsHost* host, const QString& name, qint32 entityNumber);
    ~ConnectionsProcessor() override;

    bool backgroundLoad() override;
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override;
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override;
    bool getEntitiesInfo(qint32 textNumber, const Ref<TextData>& text, const Ref<MarksListInfo>& info) override;
    QVariant getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override;
    QVariant query(const QueryTerm& term, Ref<QueryResult>& texts, QString& title) override;
    QString getResultEntityType() override;
    // Also answers the matching connection orders. Always an invalid value.
    virtual QVariant query(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& connections,
                           QString& title);

    // Every connection of the text, grouped by connection order; never null.
    Ref<TextConnectionsTable> getTextConnections(qint32 textNumber);

private:
    // The rows [book, link, location] of one connection order; the book's
    // name only where it changes (lastIndexId runs across a whole call).
    void appendOrderRows(int order, int& lastIndexId, QList<QStringList>& rows, QList<int>* rowTexts);

    IConnectionsHost* host;
};

// The table of a text from the processor registered under "connections"; null
// when that is not a connections processor.
Ref<TextConnectionsTable> getTextConnections(const Ref<EntityProcessor>& processor, qint32 textNumber);
