/*
 * Answers a full-text term with texts, although the engine's records are content nodes. query()
 * lets the base class find the nodes and cache the search parameters, then follows
 * contentTextRelation to each node's first text. getSearchResult() builds a one-column table of
 * those texts, and the view and hit methods read that table back by row.
 */
#include "search/processors/text/contentindexprocessor.h"

#include "query/engine/textrecords.h"
#include "search/processors/processorhost.h"
#include "search/processors/text/textprocessorhost.h"
#include "search/result/searchresult.h"
#include "search/tables/cataloguenames.h"

ContentIndexProcessor::ContentIndexProcessor(IProcessorHost* app, ITextProcessorHost* host, const QString& name,
                                             qint32 entityNumber, const QString& contentText, IRTSearch* engine)
    : TextProcessor(app, host, name, entityNumber, engine), contentTextRelation(contentText)
{
}

QVariant ContentIndexProcessor::query(const QueryTerm& term, Ref<QueryResult>& result, QString& title)
{
    Ref<QueryResult> nodes;
    const QVariant answer = TextProcessor::query(term, nodes, title);
    if (nodes.isNull())
        return answer;
    const Ref<Indexer> indexer = app->getIndexer();
    const Ref<Relation> relation = indexer->getRelation(contentTextRelation);
    // Created before the relation is checked, so a missing relation yields an empty result, not a
    // null one, and restrictedHits() can go on with it.
    result = indexer->createEmptyResult(fixedCatalogueNames().text);
    if (relation.isNull() || result.isNull())
        return answer;
    const Array<int> ids = nodes->toArray();
    for (int i = 0; i < ids.size(); ++i) {
        // Only the first text stands for the node: targets 40, 41 and 42 add 40, and a node
        // without texts adds nothing.
        const Array<int> texts = relation->getTargets(ids[i]);
        if (texts.size() > 0)
            result->add(texts[0]);
    }
    return answer;
}

QVariant ContentIndexProcessor::getSearchResult(const QueryTerms& terms, qint32 termIndex,
                                                const Ref<QueryResult>& restriction, Ref<SearchResult>& searchResult,
                                                QString& title)
{
    searchResult = Ref<SearchResult>();
    QVariant answer;
    // restrictedHits() calls the virtual query() above, so the hits are already text ids when they
    // are intersected; the restriction must therefore hold texts, not content nodes.
    const Ref<QueryResult> r = restrictedHits(terms.value(termIndex), restriction, title, answer);
    if (r.isNull())
        return QVariant();
    Array<Ref<ColumnDefinition>> columns(1);
    columns[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الموطن"), name, 1));
    // Named after this processor, so the result asks it for cells and hits.
    searchResult = Ref<SearchResult>(new SearchResult(app, name, columns, Array<int>(0)));
    Array<Array<int>> data(1);
    data[0] = r->toArray();
    searchResult->setData(data, terms, termIndex);
    return answer;
}

HighlightedString ContentIndexProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row,
                                                     qint32 kind)
{
    // The single column is built with kind 1, so another kind gets an empty string, as does a row
    // or column outside the data.
    if (kind != 1 || result.isNull() || column < 0 || column >= result->data.size() || row < 0
        || row >= result->data[column].size())
        return HighlightedString();
    return HighlightedString(QStringList{host->getTextTitle(result->data[column][row])}, Array<Array<int>>(0));
}

Ref<HitMarks> ContentIndexProcessor::getHitText(const Ref<SearchResult>& result, qint32 row)
{
    if (result.isNull() || result->data.size() == 0 || row < 0 || row >= result->data[0].size())
        return Ref<HitMarks>();
    const qint32 textNumber = result->data[0][row];
    Ref<HitMarks> hits(new HitMarks(name, textNumber));
    const TextRecord* record = host->getTextRecord(textNumber);
    // Without a record the marks still come back, naming the text but carrying no node.
    if (record)
        hits->markValues << record->contentNodeId; // no words to highlight
    return hits;
}
