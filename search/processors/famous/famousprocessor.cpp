/*
 * Answers a subject search with the texts listed under it in dtFamous. backgroundLoad creates the
 * word cache that query and getViewText read, so it has to run before either. query turns the
 * subject into famous ids and, through a relation, into texts. getSearchResult narrows those texts
 * and lays them out as two parallel columns, from which the view and hit methods later read by
 * row.
 */
#include "search/processors/famous/famousprocessor.h"

#include "query/ngram/ngramindexcache.h"
#include "search/processors/processorhost.h"
#include "search/result/searchresult.h"

IFamousHost::~IFamousHost() = default;

FamousProcessor::FamousProcessor(IProcessorHost* app, const QString& name, qint32 entityNumber, IFamousHost* famousHost)
    : EntityProcessor(app, name, entityNumber), famousHost(famousHost)
{
}

FamousProcessor::~FamousProcessor() = default;

bool FamousProcessor::backgroundLoad()
{
    // No normaliser: subjects are matched word for word as stored.
    famousCache = Ref<IndexCache>(new WordNGramIndexCache(
        famousHost->indexCacheHost(), name, QStringLiteral("textNumber"), {QStringLiteral("subject")},
        QStringLiteral("select textNumber, subject from dtFamous order by subject"), {}, nullptr));
    return famousCache->init();
}

QVariant FamousProcessor::query(const QueryTerm& term, Ref<QueryResult>& result, QString& title)
{
    const QueryTerm copy = term;
    // This overload's caller wants only the texts, so the famous ids go to a local that is
    // dropped.
    Ref<QueryResult> own;
    return query(copy, result, own, title);
}

QVariant FamousProcessor::query(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& famous,
                                QString& title)
{
    if (!term.contains(QStringLiteral("subject")))
        return QVariant();
    const CatalogueNames& names = famousHost->names();
    const Ref<Indexer> indexer = app->getIndexer();
    const Ref<Relation> toTexts = indexer.isNull() ? Ref<Relation>() : indexer->getRelation(names.famousText);
    Ref<QueryResult> found = indexer.isNull() ? Ref<QueryResult>() : indexer->createEmptyResult(names.famous);
    // Both lookups come before any out-argument is written, so a failure here leaves texts, famous
    // and title as they were.
    if (toTexts.isNull() || found.isNull()) {
        famousHost->logMessage(QStringLiteral("FamousProcessor::query"),
                               QStringLiteral("famous entity or relation missing"));
        return QVariant();
    }

    const QString subject = term.value(QStringLiteral("subject"));
    // The key wins by being present, even when its value is empty.
    if (term.contains(QStringLiteral("queryTitle")))
        title = term.value(QStringLiteral("queryTitle"));
    else
        title = QStringLiteral("فهرس %1 عن (%2)").arg(famousHost->indexKindTitle(name), subject);

    const QList<int> ids = famousCache->getIDs(subject, 0);
    // The same ids fill famous and drive the relation, so famous holds exactly what the texts were
    // reached from.
    found->addList(ids);
    famous = found;
    texts = toTexts->Query(Array<int>(ids));
    // The value is invalid on success too; callers must test texts to learn whether the query ran.
    return QVariant();
}

QVariant FamousProcessor::getSearchResult(const QueryTerms& terms, qint32 termIndex,
                                          const Ref<QueryResult>& restriction, Ref<SearchResult>& result,
                                          QString& title)
{
    Ref<QueryResult> texts;
    Ref<QueryResult> famous;
    const QVariant value = query(terms.at(termIndex), texts, famous, title);
    // Null texts means the query gave up, and result then stays unset by this call.
    if (texts.isNull())
        return value;
    // Only the texts are narrowed; famous keeps all the ids found for the subject.
    if (!restriction.isNull())
        texts = texts->And(restriction);

    Array<Ref<ColumnDefinition>> columns(2);
    columns[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("المسمى"), name, 1));
    columns[1] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الموطن"), famousHost->names().text, 1));
    result = Ref<SearchResult>(new SearchResult(app, name, columns, Array<int>(0)));

    const Array<int> textIds = texts->toArray();
    Array<int> famousIds(textIds.size());
    const Ref<Relation> toFamous = app->getIndexer()->getRelation(famousHost->names().textFamous);
    if (!toFamous.isNull()) {
        // Text i goes with slot i, which keeps data[0][row] and data[1][row] about the same hit.
        for (int i = 0; i < textIds.size(); ++i)
            toFamous->copyTargetsIn(textIds[i], famousIds, i, famous);
    }
    Array<Array<int>> data(2);
    data[0] = famousIds;
    data[1] = textIds;
    result->setData(data, terms, termIndex);
    return value;
}

HighlightedString FamousProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind)
{
    if (kind != 1)
        return HighlightedString();
    const int id = result->data[column][row];
    // The empty mark array means that nothing in the cell is highlighted.
    return HighlightedString({famousCache->getValue(id, 0)}, Array<Array<int>>(0));
}

Ref<HitMarks> FamousProcessor::getHitText(const Ref<SearchResult>& result, qint32 row)
{
    // Column 1 holds the text numbers; no word ranges are added to the hit.
    return Ref<HitMarks>(new HitMarks(name, result->data[1][row]));
}

bool FamousProcessor::getEntitiesInfo(qint32, const Ref<TextData>&, const Ref<MarksListInfo>&)
{
    return false;
}

QString FamousProcessor::getResultEntityType()
{
    return famousHost->names().text;
}
