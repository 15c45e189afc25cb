/*
 * Finds poems by their wording in an index cache and uses the indexer's two relations to cross
 * between poem ids and text numbers. backgroundLoad has to run first, because query and
 * getViewText both read poemCache. getSearchResult calls query, narrows the texts by the
 * restriction it is given and stores one row per text and poem pair. The stored cells are ids,
 * which getViewText turns into words and getHitText into marks. Poem text, meter and rhyme word
 * come from the cache, while the speaker is read from the database by poem and text together.
 */
#include "search/processors/pcse/poetprocessor.h"

#include "query/ngram/pcdindexcache.h"
#include "search/processors/processorhost.h"
#include "search/processors/rangemarks.h"
#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"

#include <QSqlQuery>

namespace {

const char kPoetText[] = "poetText";
const char kQueryTitle[] = "queryTitle";
const char kTextPoet[] = "text-poet";
const char kTextPoetInverse[] = "text-poet-inverse";

// Data is indexed by column first, then row. The column test has to precede the row test, because
// the row count is read from that column's own array.
bool validCell(const Ref<SearchResult>& result, qint32 column, qint32 row)
{
    return !result.isNull() && column >= 0 && column < result->data.size() && row >= 0
           && row < result->data[column].size();
}

// Letter case is ignored but spaces are not trimmed: "Unknown" matches, "unknown " does not.
bool isUnknown(const QString& value)
{
    return value.toLower() == QLatin1String("unknown");
}

} // namespace

// The column names have to agree with the key and value columns that backgroundLoad passes along
// with this statement. The nested selects keep just the poems that dtRelations links to the index
// named 'poet'.
const char* const PoetProcessor::poemsSql =
    "select PoetTextID, PoetText, Bahr, Rhyme From dtPoetText where PoetTextID in (select EntityID from "
    "dtRelations where IndexID = (select IndexID from dtIndices where IndexName='poet')) order by PoetTextID";

QString normalizePoetText(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\v'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Skipping empty parts is what collapses runs and trims the ends. "a\t b\n" is "a  b " by now,
    // splits into "a" and "b", and is joined as "a b".
    return s.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

PoetProcessor::PoetProcessor(IProcessorHost* app, std::shared_ptr<IPcseHost> host, const QString& name,
                             qint32 entityNumber)
    : EntityProcessor(app, name, entityNumber), host(std::move(host))
{
}

PoetProcessor::~PoetProcessor() = default;

bool PoetProcessor::backgroundLoad()
{
    // The order of the value columns is a contract with getViewText, which asks for value 0
    // (PoetText), 1 (Bahr) or 2 (Rhyme). The key column is not counted.
    poemCache = Ref<IndexCache>(
        new PCDIndexCache(host->indexCacheHost(), name, QStringLiteral("PoetTextID"),
                          QStringList{QStringLiteral("PoetText"), QStringLiteral("Bahr"), QStringLiteral("Rhyme")},
                          QLatin1String(poemsSql), QList<FormsSource>(), &normalizePoetText));
    return poemCache->init();
}

// The entity type is that of the texts, not of the poems, so runSearch combines this processor's
// answers with other terms as sets of texts.
QString PoetProcessor::getResultEntityType()
{
    return host->textEntityName();
}

// This is the form runSearch calls for terms after the first. The matched poems are dropped here,
// since such a term contributes nothing but its texts.
QVariant PoetProcessor::query(const QueryTerm& term, Ref<QueryResult>& texts, QString& title)
{
    Ref<QueryResult> poems;
    return query(QueryTerm(term), texts, poems, title);
}

// Answers through the reference arguments; the returned QVariant is invalid on every path. A term
// without the "poetText" key leaves them all untouched, so a caller's null texts stays null and
// runSearch puts an empty result in its place. A key with empty text is a different case: it
// selects every poem.
QVariant PoetProcessor::query(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& poems, QString& title)
{
    const QString poetKey = QLatin1String(kPoetText);
    if (!term.contains(poetKey))
        return QVariant();
    const QString text = term.value(poetKey);

    // A title carried by the term wins, even over non-empty wording. It is settled before the
    // indexer and cache are checked, so the caller has a title even when the search itself cannot
    // run.
    const QString titleKey = QLatin1String(kQueryTitle);
    if (term.contains(titleKey))
        title = term.value(titleKey);
    else if (!text.isEmpty())
        title = QStringLiteral("فهرس %1 عن (%2)").arg(IndexKindsTable::instance().titleOf(name), text);
    else
        title = QStringLiteral("فهرس %1").arg(IndexKindsTable::instance().titleOf(name));

    // A null app, a null indexer and a missing relation all end as a null inverse, so the one test
    // below covers the three cases.
    const Ref<Indexer> indexer = app ? app->getIndexer() : Ref<Indexer>();
    const Ref<Relation> inverse =
        indexer.isNull() ? Ref<Relation>() : indexer->getRelation(QLatin1String(kTextPoetInverse));
    if (inverse.isNull() || poemCache.isNull()) {
        // Nothing to search in: no result, so no search result is made either.
        host->logMessage(QStringLiteral("QVariant PoetProcessor::query(QMap<QString,QString>, Ref<QueryResult>&, "
                                        "Ref<QueryResult>&, QString&)"),
                         inverse.isNull() ? QStringLiteral("the indexer has no relation \"text-poet-inverse\"")
                                          : QStringLiteral("the poem cache is not loaded"));
        return QVariant();
    }

    // The cache gives poem ids, and the inverse relation turns them into the texts linked to those
    // poems. The same ids also go into poems, which getSearchResult needs to tell matched poems
    // from others in the same text.
    const QList<int> ids = text.isEmpty() ? poemCache->getAllIDs() : poemCache->getIDs(text, 0);
    texts = inverse->Query(Array<int>(ids));
    poems = indexer->createEmptyResult(name);
    if (!poems.isNull())
        poems->addList(ids);
    return QVariant();
}

// Leaves result null when the index is out of range or when query yields no texts or poems.
// runSearch reads a null result as a failed search, although title may already be set by then.
QVariant PoetProcessor::getSearchResult(const QueryTerms& terms, qint32 index, const Ref<QueryResult>& restriction,
                                        Ref<SearchResult>& result, QString& title)
{
    if (index < 0 || index >= terms.size())
        return QVariant();
    Ref<QueryResult> texts;
    Ref<QueryResult> poems;
    const QVariant value = query(terms.at(index), texts, poems, title);
    const Ref<Relation> relation = app->getIndexer()->getRelation(QLatin1String(kTextPoet));
    if (texts.isNull() || poems.isNull() || relation.isNull())
        return QVariant();
    // The restriction holds the texts left over from the other terms and the scope. It narrows the
    // texts alone; the poems set stays whole and filters the rows further down.
    if (!restriction.isNull())
        texts = texts->And(restriction);

    // The numbers 1 to 4 agree with the kinds getViewText accepts: poem text, meter, rhyme word
    // and speaker. The fifth column belongs to the text entity rather than to this processor.
    Array<Ref<ColumnDefinition>> columns(5);
    columns[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الشعر"), name, 1));
    columns[1] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("البحر"), name, 2));
    columns[2] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("كلمة الروى"), name, 3));
    columns[3] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("القائل"), name, 4));
    columns[4] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الموطن"), host->textEntityName(), 1));
    result = Ref<SearchResult>(new SearchResult(app, name, columns, Array<int>(0)));

    // Counted first so that each column array is allocated once.
    const Array<int> textIds = texts->toArray();
    int count = 0;
    for (int i = 0; i < textIds.size(); ++i)
        count += relation->countTargetsIn(textIds[i], poems);
    Array<int> poemColumn(count);
    Array<int> textColumn(count);
    int j = 0;
    // j is the first free row and moves on by the number copied, so rows of one text stay
    // together. If text 7 has matched poems 3 and 5, and text 9 has poem 5, the poem column
    // becomes 3, 5, 5 and the text column 7, 7, 9. Counting and copying must use the same poems
    // filter, or the arrays would not fit.
    for (int i = 0; i < textIds.size(); ++i) {
        const int n = relation->copyTargetsIn(textIds[i], poemColumn, j, poems);
        for (int k = 0; k < n; ++k)
            textColumn[j + k] = textIds[i];
        j += n;
    }

    Array<Array<int>> data(5);
    // The first four columns hold the same poem ids, and the view kind decides which property of
    // the poem is shown. Column 4 holds the text numbers, a position getViewText and getHitText
    // depend on.
    for (int c = 0; c < 4; ++c)
        data[c] = poemColumn;
    data[4] = textColumn;
    result->setData(data, terms, index);
    return value;
}

HighlightedString PoetProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind)
{
    // Kinds outside 1 to 4 and cells outside the data give an empty string object instead of an
    // error.
    if (kind < 1 || kind > 4 || !validCell(result, column, row))
        return HighlightedString();
    const qint32 id = result->data[column][row];
    QString text;
    if (kind == 4) {
        // The speaker is stored per poem and text, so the poem id in the asked cell is not enough.
        // The text number comes from column 4 of the same row.
        if (!validCell(result, 4, row))
            return HighlightedString();
        const qint32 textNumber = result->data[4][row];
        text = selectValue(QStringLiteral("dtPoetTextPos"),
                           {qMakePair(QStringLiteral("PoetTextID"), QString::number(id)),
                            qMakePair(QStringLiteral("TextNumber"), QString::number(textNumber))},
                           QStringLiteral("PoetName"));
    } else if (!poemCache.isNull()) {
        // Kinds count from 1 and cache values from 0: kind 1 reads PoetText as value 0, kind 3
        // reads Rhyme as value 2.
        text = poemCache->getValue(id, kind - 1);
    }
    return HighlightedString(QStringList{text}, Array<Array<int>>(0));
}

// Two conditions produce, for example, "Select PoetName from dtPoetTextPos where PoetTextID=? and
// TextNumber=?". A failed prepare, a failed run and a missing row all return the same null string,
// so callers cannot tell them apart.
QString PoetProcessor::selectValue(const QString& table, const QList<QPair<QString, QString>>& conditions,
                                   const QString& column)
{
    // Table and column names are this class's constants; the values are bound.
    QString sql = QStringLiteral("Select %1 from %2 ").arg(column, table);
    if (!conditions.isEmpty()) {
        sql += QStringLiteral("where ");
        for (int i = 0; i < conditions.size(); ++i) {
            sql += conditions.at(i).first + QStringLiteral("=?");
            if (i + 1 < conditions.size())
                sql += QStringLiteral(" and ");
        }
    }
    QSqlQuery q(host->database());
    if (!q.prepare(sql))
        return QString();
    // Placeholders are numbered from 0 in the order they were written, so this loop must walk the
    // conditions in the same order as the one above.
    for (int i = 0; i < conditions.size(); ++i)
        q.bindValue(i, conditions.at(i).second);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString();
}

// Needs both ids of the row: the poem from column 0 and the text from column 4. Null means the row
// is not there; marks without ranges mean the index has no number.
Ref<HitMarks> PoetProcessor::getHitText(const Ref<SearchResult>& result, qint32 row)
{
    if (!validCell(result, 0, row) || !validCell(result, 4, row))
        return Ref<HitMarks>();
    const qint32 textNumber = result->data[4][row];
    const qint32 poemId = result->data[0][row];
    Ref<HitMarks> hits(new HitMarks(name, textNumber));
    const qint32 indexId = host->getIndexID(name);
    if (indexId == -1)
        return hits;

    QList<QPair<int, int>> ranges;
    host->getRanges(textNumber, indexId, poemId, ranges);
    setRangeMarks(*hits, poemId, ranges);
    return hits;
}

// Fills info with one row per entity id, in the order of entityIds. A failed query or an id
// without a row in this text ends the whole call with false.
bool PoetProcessor::getEntitiesInfo(qint32 textNumber, const Ref<TextData>&, const Ref<MarksListInfo>& info)
{
    if (info.isNull())
        return false;
    info->columnTitles = QStringList{QStringLiteral("الشعر"), QStringLiteral("البحر"), QStringLiteral("كلمة الروى"),
                                     QStringLiteral("القائل")};
    QSqlQuery q(host->database());
    if (!q.prepare(QStringLiteral(
            "select p1.PoetText, p1.Bahr, p1.Rhyme, p2.PoetName from dtPoetText p1, dtPoetTextPos p2 where "
            "p1.PoetTextID = ? and p2.PoetTextID = p1.PoetTextID and p2.textNumber = ?")))
        return false;
    // Rows gather in a local list so that columnValues changes only after every id has succeeded.
    // The column titles have been replaced by then in either case.
    QList<QStringList> rows;
    for (int id : qAsConst(info->entityIds)) {
        q.bindValue(0, id);
        q.bindValue(1, textNumber);
        if (!q.exec() || !q.next())
            return false;
        QStringList row{q.value(0).toString()};
        // Column 0, the poem text, is taken as stored. Meter, rhyme word and speaker are the ones
        // checked for "unknown".
        for (int c = 1; c < 4; ++c) {
            const QString value = q.value(c).toString();
            row.append(isUnknown(value) ? QString(QLatin1String("")) : value);
        }
        rows.append(row);
    }
    info->columnValues = rows;
    // Columns 1, 2 and 3 are meter, rhyme word and speaker. This adds to whatever labelColumns
    // already holds, whereas titles and values are overwritten.
    info->labelColumns.append(QList<int>{1, 2, 3});
    return true;
}
