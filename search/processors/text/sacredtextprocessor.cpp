/*
 * Narrows full-text search to a fixed set of texts by wrapping another processor. Searching is
 * delegated with sacredTexts intersected in, either after the query or through the scope; cells,
 * hit marks and the entity type come straight from the wrapped processor. Both search paths wait
 * for the text cache before they touch sacredTexts.
 */
#include "search/processors/text/sacredtextprocessor.h"

#include "search/processors/text/textprocessorhost.h"

SacredTextProcessor::SacredTextProcessor(IProcessorHost* app, ITextProcessorHost* host, const QString& name,
                                         qint32 entityNumber, const Ref<QueryResult>& sacredTexts,
                                         const Ref<EntityProcessor>& textProcessor)
    : EntityProcessor(app, name, entityNumber), sacredTexts(sacredTexts), textProcessor(textProcessor), host(host)
{
}

HighlightedString SacredTextProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row,
                                                   qint32 kind)
{
    return textProcessor->getViewText(result, column, row, kind);
}

Ref<HitMarks> SacredTextProcessor::getHitText(const Ref<SearchResult>& result, qint32 row)
{
    return textProcessor->getHitText(result, row);
}

QString SacredTextProcessor::getResultEntityType()
{
    return textProcessor->getResultEntityType();
}

QVariant SacredTextProcessor::query(const QueryTerm& term, Ref<QueryResult>& result, QString& title)
{
    const QVariant answer = textProcessor->query(term, result, title);
    // A background job fills the set that is read just below; intersecting before the wait could
    // drop hits whose texts were not in it yet.
    host->waitForTextCache(QStringLiteral("QVariant SacredTextProcessor::query(QMap<QString, QString>, "
                                          "Ref<QueryResult>&, QString&)"));
    if (!result.isNull())
        result = result->And(sacredTexts);
    return answer;
}

QVariant SacredTextProcessor::getSearchResult(const QueryTerms& terms, qint32 termIndex,
                                              const Ref<QueryResult>& restriction, Ref<SearchResult>& searchResult,
                                              QString& title)
{
    host->waitForTextCache(
        QStringLiteral("QVariant SacredTextProcessor::getSearchResult(QList<QMap<QString, QString> >, "
                       "qint32, Ref<QueryResult>, Ref<SearchResult>&, QString&)"));
    // The limit goes in as part of the restriction, because the wrapped processor runs its own
    // query here and not the one above. With a null restriction the whole set is the scope.
    const Ref<QueryResult> scope = restriction.isNull() ? sacredTexts : restriction->And(sacredTexts);
    return textProcessor->getSearchResult(terms, termIndex, scope, searchResult, title);
}
