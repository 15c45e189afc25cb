#pragma once
// The poetry index: texts found by the wording of the poems they quote, one
// result row per quotation with the poem's meter, rhyme word and speaker.
#include "query/ngram/indexcache.h"
#include "search/processors/entityprocessor.h"
#include "search/processors/pcse/pcsehost.h"

#include <QList>
#include <QPair>

#include <memory>

// Tabs, vertical tabs and line ends become spaces; runs of spaces collapse and
// the ends are trimmed. Nothing else changes.
QString normalizePoetText(const QString& text);

class PoetProcessor : public EntityProcessor {
public:
    PoetProcessor(IProcessorHost* app, std::shared_ptr<IPcseHost> host, const QString& name, qint32 entityNumber);
    ~PoetProcessor() override;

    bool backgroundLoad() override;
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override;
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override;
    bool getEntitiesInfo(qint32 textNumber, const Ref<TextData>& textData, const Ref<MarksListInfo>& info) override;
    QVariant getSearchResult(const QueryTerms& terms, qint32 index, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override;
    QVariant query(const QueryTerm& term, Ref<QueryResult>& texts, QString& title) override;
    QString getResultEntityType() override;
    // Also answers the poems whose wording matched.
    virtual QVariant query(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& poems, QString& title);

    // The first column of the first row of table where every condition's
    // column equals its value; null when there is no row.
    QString selectValue(const QString& table, const QList<QPair<QString, QString>>& conditions, const QString& column);

    // The statement that fills the poem cache.
    static const char* const poemsSql;

    Ref<IndexCache> poemCache;

private:
    std::shared_ptr<IPcseHost> host;
};
