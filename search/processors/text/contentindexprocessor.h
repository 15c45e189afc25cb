#pragma once
// Full-text search over the content index: the records are content nodes and
// a matching node answers with its first text.
#include "search/processors/text/textprocessor.h"

class ContentIndexProcessor : public TextProcessor {
public:
    // `contentText`: the relation from a content node to its texts in order.
    ContentIndexProcessor(IProcessorHost* app, ITextProcessorHost* host, const QString& name, qint32 entityNumber,
                          const QString& contentText, IRTSearch* engine = nullptr);

    QVariant query(const QueryTerm& term, Ref<QueryResult>& result, QString& title) override;
    QVariant getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override;
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override;
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override;

    QString contentTextRelation;
};
