#pragma once
// Full-text terms restricted to the sacred (qudsi) texts, through the
// registered "text" processor, which also draws the result.
#include "search/processors/entityprocessor.h"

class ITextProcessorHost;

class SacredTextProcessor : public EntityProcessor {
public:
    // Both handles must be set (the creator checks).
    SacredTextProcessor(IProcessorHost* app, ITextProcessorHost* host, const QString& name, qint32 entityNumber,
                        const Ref<QueryResult>& sacredTexts, const Ref<EntityProcessor>& textProcessor);

    bool backgroundLoad() override { return true; }
    bool readyToSearch() override { return textProcessor->readyToSearch(); }
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override;
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override;
    QVariant getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override;
    QVariant query(const QueryTerm& term, Ref<QueryResult>& result, QString& title) override;
    QString getResultEntityType() override;

    Ref<QueryResult> sacredTexts; // filled by the text-record job: read only after waiting for it
    Ref<EntityProcessor> textProcessor;

private:
    ITextProcessorHost* host;
};
