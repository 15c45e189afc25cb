/*
 * Answers searches for takhrij connections and lays them out as result rows or as tables. A term
 * takes one of two paths in query: a hadith number leads from texts to their connection orders, a
 * link number from orders to their texts. getSearchResult pairs the two sets into rows whose cells
 * getViewText later turns into words through the connections cache. The tables for a text or a
 * list of orders are built apart from this, both through appendOrderRows. The cache may be null,
 * and the methods then answer with fewer or no rows.
 */
#include "search/processors/verses/connectionsprocessor.h"

#include "core/digits.h"
#include "query/engine/catalogue.h"
#include "search/processors/processorhost.h"
#include "search/processors/relationpairs.h"
#include "search/processors/verses/verseshost.h"
#include "search/result/searchresult.h"
#include "search/tables/cataloguenames.h"
#include "storage/cache/connectionscache.h"

namespace {

QStringList columnTitles()
{
    return {QStringLiteral("كتاب التخريج"), QStringLiteral("رقم الربط"), QStringLiteral("الموطن")};
}

bool cellInRange(const Ref<SearchResult>& result, qint32 column, qint32 row)
{
    // The tests run left to right: the column must be known to exist before data[column] is asked
    // for its size.
    return !result.isNull() && column >= 0 && column < result->data.size() && row >= 0
           && row < result->data[column].size();
}

// A value that is not a number counts as 0.
int numberOr0(const QString& text)
{
    bool ok = false;
    const int v = parseNumber(text, &ok);
    return ok ? v : 0;
}

} // namespace

ConnectionsProcessor::ConnectionsProcessor(IProcessorHost* app, IConnectionsHost* host, const QString& name,
                                           qint32 entityNumber)
    : EntityProcessor(app, name, entityNumber), host(host)
{
}

ConnectionsProcessor::~ConnectionsProcessor() = default;

bool ConnectionsProcessor::backgroundLoad()
{
    return true; // the connections cache loads its records in a job of its own
}

QString ConnectionsProcessor::getResultEntityType()
{
    return fixedCatalogueNames().text;
}

QVariant ConnectionsProcessor::query(const QueryTerm& term, Ref<QueryResult>& texts, QString& title)
{
    Ref<QueryResult> connections;
    return query(term, texts, connections, title);
}

// Failure shows only in texts and connections, which stay as the caller passed them on an early
// return; the returned value is invalid on every path.
QVariant ConnectionsProcessor::query(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& connections,
                                     QString& title)
{
    // The hadith number wins when a term holds both keys; connID is then not read.
    const bool byHadith = term.contains(QStringLiteral("hadithNo"));
    if (!byHadith && !term.contains(QStringLiteral("connID")))
        return QVariant();
    const Ref<Indexer> indexer = app->getIndexer();
    if (indexer.isNull())
        return QVariant();
    // A missing connIndex means all books, kept as -1. Text that is not a number becomes 0, which
    // asks for the book with index 0 and not for all of them.
    const QString book = term.value(QStringLiteral("connIndex"), QStringLiteral("all"));
    const int connIndex = book == QLatin1String("all") ? -1 : numberOr0(book);
    // Without queryTitle the caller's title is left alone.
    if (term.contains(QStringLiteral("queryTitle")))
        title = term.value(QStringLiteral("queryTitle"));
    const Ref<ConnectionsCache> cache = host->connectionsCache();

    if (byHadith) {
        const Ref<Relation> textConnections = indexer->getRelation(fixedCatalogueNames().textConnections);
        if (textConnections.isNull())
            return QVariant();
        const int number = numberOr0(term.value(QStringLiteral("hadithNo")));
        QList<int> list;
        // The same hadith number is looked up in each book. If three books answer -1, 501 and 903,
        // the list becomes 501 and 903, and the first book is passed over.
        for (int refId : host->getReferenceIds()) {
            const qint32 t = host->getTextNumber(refId, number);
            if (t == -1)
                continue;
            if (connIndex == -1) {
                list.append(t);
                continue;
            }
            // For one takhrij book the text must have a connection recorded under that book. The
            // relation gives the text's orders and the cache tells each order's book, so without a
            // cache no text passes this filter.
            const Array<int> orders = textConnections->getTargets(t);
            for (int i = 0; i < orders.size(); ++i) {
                const Ref<TextConnection> record =
                    cache.isNull() ? Ref<TextConnection>() : cache->getTextConnection(orders[i]);
                if (!record.isNull() && record->indexId == connIndex)
                    list.append(t);
            }
        }
        Ref<QueryResult> found = indexer->createEmptyResult(fixedCatalogueNames().text);
        if (found.isNull())
            return QVariant();
        found->addList(list);
        texts = found;
        // Every connection of the found texts, whatever their book.
        connections = textConnections->Query(Array<int>(list));
        return QVariant();
    }

    const Ref<Relation> connectionTexts = indexer->getRelation(fixedCatalogueNames().connectionsText);
    if (connectionTexts.isNull())
        return QVariant();
    const QString connId = term.value(QStringLiteral("connID"));
    const QString supplement = term.value(QStringLiteral("supplement"));
    // A supplement of "3" sets attachmentNumber to 3 and isAttached to 1. With no supplement both
    // stay -1, so attached and unattached links are both accepted.
    int isAttached = -1, attachmentNumber = -1; // -1 matches anything
    if (!supplement.isEmpty()) {
        attachmentNumber = numberOr0(supplement);
        isAttached = 1;
    }
    host->writeLog(QStringLiteral("isAttached: %1, attNo: %2").arg(isAttached).arg(attachmentNumber));
    // The link number is passed on as text, unlike the book and the supplement, which are parsed.
    // Without a cache the list is empty and the search finds nothing, but it still gives valid
    // results.
    const QList<int> list =
        cache.isNull() ? QList<int>() : cache->getConnections(connId, connIndex, isAttached, attachmentNumber);
    Ref<QueryResult> orders = indexer->createEmptyResult(fixedCatalogueNames().connections);
    if (orders.isNull())
        return QVariant();
    orders->addList(list);
    texts = connectionTexts->Query(Array<int>(list));
    connections = orders;
    return QVariant();
}

QVariant ConnectionsProcessor::getSearchResult(const QueryTerms& terms, qint32 termIndex,
                                               const Ref<QueryResult>& restriction, Ref<SearchResult>& result,
                                               QString& title)
{
    if (termIndex < 0 || termIndex >= terms.size())
        return QVariant();
    const QueryTerm& term = terms.at(termIndex);
    Ref<QueryResult> texts, connections;
    const QVariant value = query(term, texts, connections, title);
    // query reports failure through these two, not through its value, so both are tested before
    // either is used. A failed query leaves result unset.
    if (texts.isNull() || connections.isNull())
        return QVariant();
    // Only the texts are narrowed. That is enough for both forms: in one the texts are the outer
    // ids, in the other they are the filter, so a pair with an excluded text drops out either way.
    if (!restriction.isNull())
        texts = texts->And(restriction);

    Array<Ref<ColumnDefinition>> columns(3);
    columns[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("كتاب التخريج"), name, 1));
    columns[1] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("رقم الربط"), name, 2));
    columns[2] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الموطن"), fixedCatalogueNames().text, 1));
    result = Ref<SearchResult>(new SearchResult(app, fixedCatalogueNames().connections, columns, Array<int>(0)));

    // The hadith-number form walks texts to their orders, the link-number form
    // orders to their texts; either way the outer id repeats per inner id.
    const bool byHadith = term.contains(QStringLiteral("hadithNo"));
    const Ref<Indexer> indexer = app->getIndexer();
    // The same relation that query had to find before it could give both results, so the direction
    // here must match the branch taken there.
    const Ref<Relation> rel =
        indexer->getRelation(byHadith ? fixedCatalogueNames().textConnections : fixedCatalogueNames().connectionsText);
    const Array<int> outer = byHadith ? texts->toArray() : connections->toArray();
    const Ref<QueryResult> filter = byHadith ? connections : texts;
    Array<int> inner, repeated;
    pairTargetsWithIds(*rel, outer, filter, inner, repeated);
    // Puts the pairs back into fixed columns. By hadith number, text 501 with orders 7 and 9 gives
    // inner 7, 9 and repeated 501, 501. By link number, order 7 with texts 501 and 620 gives
    // repeated 7, 7 and inner 501, 620. In both cases orders ends up with the order ids and
    // textColumn with the texts.
    const Array<int> orders = byHadith ? inner : repeated;
    const Array<int> textColumn = byHadith ? repeated : inner;
    Array<Array<int>> data(3);
    // The book and link columns hold the same order ids; getViewText shows the book's name for
    // kind 1 and the link label for kind 2.
    data[0] = orders;
    data[1] = orders;
    data[2] = textColumn;
    result->setData(data, terms, termIndex);
    return value;
}

HighlightedString ConnectionsProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row,
                                                    qint32 kind)
{
    // A wrong kind or cell gives a default HighlightedString, while a valid cell whose record is
    // not found gives one holding an empty text.
    if ((kind != 1 && kind != 2) || !cellInRange(result, column, row))
        return HighlightedString();
    const Ref<ConnectionsCache> cache = host->connectionsCache();
    const Ref<TextConnection> record =
        cache.isNull() ? Ref<TextConnection>() : cache->getTextConnection(result->data[column][row]);
    QString text;
    if (!record.isNull()) {
        if (kind == 1) {
            // The cache needs no test of its own here: a record can only have come from a cache
            // that is not null.
            const Ref<ConnectionIndex> index = cache->getConnectionIndex(record->indexId);
            if (!index.isNull())
                text = index->indexName;
        } else {
            text = connectionLabel(record->connId, record->isAttached, record->attachmentNumber);
        }
    }
    return HighlightedString({text}, Array<Array<int>>(0));
}

Ref<HitMarks> ConnectionsProcessor::getHitText(const Ref<SearchResult>& result, qint32 row)
{
    if (!cellInRange(result, 2, row))
        return Ref<HitMarks>();
    // Names the text of the row without setting any ranges in it.
    return Ref<HitMarks>(new HitMarks(name, result->data[2][row]));
}

// Writes one row per text of the order. An order with three texts in a new book gives [book,
// label, title], then two rows with only a title. Nothing is appended when the relation, the
// cache, the record or its book is missing.
void ConnectionsProcessor::appendOrderRows(int order, int& lastIndexId, QList<QStringList>& rows, QList<int>* rowTexts)
{
    const Ref<Indexer> indexer = app->getIndexer();
    const Ref<Relation> connectionTexts =
        indexer.isNull() ? Ref<Relation>() : indexer->getRelation(fixedCatalogueNames().connectionsText);
    const Ref<ConnectionsCache> cache = host->connectionsCache();
    if (connectionTexts.isNull() || cache.isNull())
        return;
    const Ref<TextConnection> record = cache->getTextConnection(order);
    if (record.isNull())
        return;
    const Ref<ConnectionIndex> index = cache->getConnectionIndex(record->indexId);
    if (index.isNull())
        return;
    const Array<int> texts = connectionTexts->getTargets(order);
    const QString label = connectionLabel(record->connId, record->isAttached, record->attachmentNumber);
    for (int i = 0; i < texts.size(); ++i) {
        QString book;
        // lastIndexId moves only when a row is written, so an order without texts does not use up
        // the book's name and the next order of that book still shows it.
        if (record->indexId != lastIndexId) {
            book = index->indexName;
            lastIndexId = record->indexId;
        }
        rows.append(QStringList{book, i == 0 ? label : QString(), host->getTextTitle(texts[i])});
        // Kept in step with rows, one text number per row, for callers that need to get from a row
        // to its text.
        if (rowTexts)
            rowTexts->append(texts[i]);
    }
}

bool ConnectionsProcessor::getEntitiesInfo(qint32, const Ref<TextData>&, const Ref<MarksListInfo>& info)
{
    if (info.isNull())
        return false;
    info->columnTitles = columnTitles();
    QList<QStringList> rows;
    // Starts at -1, the value used for no particular book, so that the first row shows its book's
    // name.
    int lastIndexId = -1;
    for (int order : info->entityIds)
        appendOrderRows(order, lastIndexId, rows, nullptr);
    info->columnValues = rows;
    return true;
}

Ref<TextConnectionsTable> ConnectionsProcessor::getTextConnections(qint32 textNumber)
{
    Ref<TextConnectionsTable> table(new TextConnectionsTable);
    table->columnTitles = columnTitles();
    const Ref<Indexer> indexer = app->getIndexer();
    const Ref<Relation> textConnections =
        indexer.isNull() ? Ref<Relation>() : indexer->getRelation(fixedCatalogueNames().textConnections);
    int lastIndexId = -1;
    if (!textConnections.isNull()) {
        const Array<int> orders = textConnections->getTargets(textNumber);
        for (int i = 0; i < orders.size(); ++i) {
            // The group starts where the table ends before this order's rows are added, so it has
            // to be read before the append below.
            const int before = table->columnValues.size();
            QList<QStringList> rows;
            QList<int> texts;
            appendOrderRows(orders[i], lastIndexId, rows, &texts);
            // An order without rows gets no group, which keeps connOrders and groupStarts matched.
            // Orders giving 2, 0 and 3 rows leave two entries in connOrders and the starts 0, 2
            // and finally 5.
            if (rows.isEmpty())
                continue;
            table->connOrders.append(orders[i]);
            table->groupStarts.append(before);
            table->columnValues.append(rows);
            table->rowTexts.append(texts);
        }
    }
    // The closing entry lets group i end at groupStarts[i + 1] for the last group too. It is added
    // even when nothing was found, so an empty table has the single start 0.
    table->groupStarts.append(table->columnValues.size());
    return table;
}

Ref<TextConnectionsTable> getTextConnections(const Ref<EntityProcessor>& processor, qint32 textNumber)
{
    // The member function never returns null, so a null answer here means the processor is of
    // another type.
    auto* connections = dynamic_cast<ConnectionsProcessor*>(processor.get());
    return connections ? connections->getTextConnections(textNumber) : Ref<TextConnectionsTable>();
}
