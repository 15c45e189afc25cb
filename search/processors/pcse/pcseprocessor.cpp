/*
 * Searches the marks of one index kind by entity id and draws the passages around them. query
 * takes the id from a term and follows the entity-to-text relation; getSearchResult stores the
 * text numbers in both columns. getViewText and getHitText then pair a stored text number with the
 * id kept in the result and ask the host for the word ranges. The kinds differ only in constants
 * held in small static records. The relation functions at the end are run by createPCSEProcessor
 * before it makes a processor, so that the names query looks up exist in the indexer.
 */
#include "search/processors/pcse/pcseprocessor.h"

#include "core/digits.h"
#include "search/processors/processorhost.h"
#include "search/processors/rangemarks.h"
#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const char kQueryTitle[] = "queryTitle";

// Guards data[column][row]. The order of the tests matters: column 2 of a two-column result is
// refused before data[2] is touched.
bool validCell(const Ref<SearchResult>& result, qint32 column, qint32 row)
{
    return !result.isNull() && column >= 0 && column < result->data.size() && row >= 0
           && row < result->data[column].size();
}

} // namespace

PCSEProcessor::PCSEProcessor(IProcessorHost* app, std::shared_ptr<IPcseHost> host, const QString& name,
                             qint32 entityNumber, qint32 indexID, const QString& idKey,
                             const QString& entityTextRelation, const QString& textEntityRelation)
    : EntityProcessor(app, name, entityNumber), indexID(indexID), idKey(idKey), entityTextRelation(entityTextRelation),
      textEntityRelation(textEntityRelation), host(std::move(host))
{
}

PCSEProcessor::~PCSEProcessor() = default;

bool PCSEProcessor::backgroundLoad()
{
    // There is nothing to preload, because ranges and words are fetched from the host for each
    // cell.
    return true;
}

QString PCSEProcessor::getResultEntityType()
{
    return host->textEntityName();
}

QVariant PCSEProcessor::query(const QueryTerm& term, Ref<QueryResult>& result, QString& title)
{
    const Ref<Indexer> indexer = app ? app->getIndexer() : Ref<Indexer>();
    const Ref<Relation> relation = indexer.isNull() ? Ref<Relation>() : indexer->getRelation(entityTextRelation);
    // Neither result nor title has been written at this point, so a missing relation leaves both
    // unchanged.
    if (relation.isNull())
        return QVariant();

    // Not a number (or absent): 0, which selects nothing.
    const int id = parseNumber(term.value(idKey));
    const QString titleKey = QLatin1String(kQueryTitle);
    if (term.contains(titleKey))
        title = term.value(titleKey);
    else
        title = QStringLiteral("فهرس %1 عن (%2)").arg(IndexKindsTable::instance().titleOf(name), QString());

    // The title is already set here, but result stays null, which getSearchResult takes as no
    // answer.
    if (id == 0)
        return QVariant(0);
    Array<int> ids(1);
    ids[0] = id;
    result = relation->Query(ids);
    return QVariant(id);
}

QVariant PCSEProcessor::getSearchResult(const QueryTerms& terms, qint32 index, const Ref<QueryResult>& restriction,
                                        Ref<SearchResult>& result, QString& title)
{
    // Checked first because QList::at requires a valid index.
    if (index < 0 || index >= terms.size())
        return QVariant();
    Ref<QueryResult> texts;
    const QVariant value = query(terms.at(index), texts, title);
    if (texts.isNull())
        return QVariant();
    // A null restriction means no limit; otherwise only texts found by both remain.
    if (!restriction.isNull())
        texts = texts->And(restriction);

    Array<Ref<ColumnDefinition>> columns(2);
    columns[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("النص"), name, 1));
    columns[1] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الموطن"), host->textEntityName(), 1));
    result = Ref<SearchResult>(new SearchResult(app, name, columns, Array<int>(0)));

    // Both columns show the same text numbers, so they share one array.
    const Array<int> ids = texts->toArray();
    Array<Array<int>> data(2);
    // The columns must stay in step with the definitions above, and getHitText relies on column 1
    // holding text numbers.
    data[0] = ids;
    data[1] = ids;
    result->setData(data, terms, index);
    return value;
}

HighlightedString PCSEProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind)
{
    if (kind != 1 || !validCell(result, column, row))
        return HighlightedString();
    const qint32 textNumber = result->data[column][row];
    // value(0) falls back to a default when no query value is stored, so the id is then 0.
    const qint32 entityId = result->queryValues.value(0).toInt();
    return highlightText(textNumber, entityId);
}

HighlightedString PCSEProcessor::highlightText(qint32 textNumber, qint32 entityId)
{
    QList<QPair<int, int>> ranges;
    // A failed read appends no ranges, and the cell then becomes a single empty line without
    // marks.
    host->getRanges(textNumber, indexID, entityId, ranges);
    QString headWords;
    host->getHeadWords(textNumber, headWords);
    return pcseHighlight(headWords, ranges);
}

// Joins one window of words per range into a single line and records a (start, length) pair for
// each, counted in characters of that line. Range positions are zero-based word indices, both ends
// inclusive. With ten one-letter words a to j and the range (5, 5), the window is words 2 to 8,
// the line is "... c d e f g h i ..." and the pair is (10, 2), since the space after f is counted.
HighlightedString pcseHighlight(const QString& headWords, const QList<QPair<int, int>>& ranges)
{
    QString s = headWords;
    // An empty word keeps its position as a one-space word.
    s.replace(QStringLiteral("<w></w>"), QStringLiteral("<w> </w>"));
    // Must come after the replacement: otherwise an empty word would shrink to a bare "<w>", be
    // skipped by the split, and shift every later position.
    s.remove(QStringLiteral("</w>"));
    // Trimming removes white space before the first "<w>", which would otherwise count as word 0
    // and move all positions by one.
    const QStringList words = s.trimmed().split(QStringLiteral("<w>"), Qt::SkipEmptyParts, Qt::CaseSensitive);
    const int last = words.size() - 1;

    Array<int> marks(2 * ranges.size());
    QString out;
    // Windows are not merged, so ranges that lie close together repeat the words they share.
    for (int i = 0; i < ranges.size(); ++i) {
        const int start = ranges.at(i).first;
        const int end = ranges.at(i).second;
        int first = 0;
        // A start of 3 or less reaches back to word 0, so nothing is cut and no dots are needed; a
        // start of 4 begins at word 1 and drops word 0.
        if (start >= 4) {
            first = start - 3;
            out += QStringLiteral("... ");
        }
        // Clipped to the last word: with last 9 and end 8 the window stops at 9, not 11.
        const int windowEnd = qMin(end + 3, last);
        for (int w = first; w <= windowEnd; ++w) {
            // Taken before the word is appended, so the offset also counts the dots and all
            // earlier windows.
            if (w == start)
                marks[2 * i] = out.size();
            out += words.at(w);
            if (w < windowEnd)
                out += QLatin1Char(' ');
            if (w == end)
                marks[2 * i + 1] = out.size() - marks[2 * i];
        }
        if (windowEnd < last)
            out += QStringLiteral(" ...");
    }
    // The outer array has one entry per line of the cell, and this cell has one line.
    Array<Array<int>> partMarks(1);
    partMarks[0] = marks;
    return HighlightedString(QStringList{out}, partMarks);
}

Ref<HitMarks> PCSEProcessor::getHitText(const Ref<SearchResult>& result, qint32 row)
{
    if (!validCell(result, 1, row))
        return Ref<HitMarks>();
    const qint32 entityId = result->queryValues.value(0).toInt();
    const qint32 textNumber = result->data[1][row];
    QList<QPair<int, int>> ranges;
    // The ranges are read again because the result stores text numbers only.
    host->getRanges(textNumber, indexID, entityId, ranges);

    Ref<HitMarks> hits(new HitMarks(name, textNumber));
    setRangeMarks(*hits, entityId, ranges);
    return hits;
}

// Expects entityIds to be filled by the caller and produces one row per id in the same order,
// repeated ids included.
bool PCSEProcessor::fillEntitiesInfo(qint32, const Ref<TextData>&, const Ref<MarksListInfo>& info, const QString& table,
                                     const QString& key, const QStringList& fields, const QStringList& titles)
{
    if (info.isNull())
        return false;
    info->columnTitles = titles;
    // Table, key and fields are this class's constants; only the id is a value.
    const QString sql = QStringLiteral("select ") + fields.join(QStringLiteral(", "))
                        + QStringLiteral(" from %1 where %2 = ?").arg(table, key);
    // Qt allows a connection to be used only in the thread that opened it, so it is asked for on
    // each call and not kept.
    QSqlQuery q(host->database());
    if (!q.prepare(sql))
        return false;
    QList<QStringList> rows;
    // The statement is prepared once and run again with a new id each time; qAsConst keeps the
    // loop from detaching the shared list.
    for (int id : qAsConst(info->entityIds)) {
        q.bindValue(0, id);
        // One id without a row fails the whole call.
        if (!q.exec() || !q.next())
            return false;
        QStringList row;
        const int n = q.record().count();
        for (int c = 0; c < n; ++c) {
            QString value = q.value(c).toString();
            localizeDigits(value);
            row.append(value);
        }
        rows.append(row);
    }
    // Assigned only once every id has been read, so a failure leaves columnValues as it was,
    // though columnTitles is already replaced.
    info->columnValues = rows;
    return true;
}

// The five kinds.

namespace {

// The constants that set one kind apart. idKey serves twice, as the key of the id in a query term
// and as the column in the where clause. titles and fields run in parallel, field i being shown
// under title i, and labels holds positions among them.
struct Kind {
    const char* idKey;
    const char* table;
    QStringList titles;
    QStringList fields;
    QList<int> labels;
};

// The record is built on the first call, which C++ makes thread-safe, and lives until the program
// ends, so returning a reference is sound. The four functions below work alike.
const Kind& strangeWords()
{
    static const Kind k{
        "wordID",
        "dtStrangeWords2",
        {QStringLiteral("الكلمة"), QStringLiteral("الجذر"), QStringLiteral("المعنى"), QStringLiteral("المصدر")},
        {QStringLiteral("WordText"), QStringLiteral("Root"), QStringLiteral("Meaning"), QStringLiteral("Source")},
        {0, 1, 2, 3}};
    return k;
}

const Kind& places()
{
    static const Kind k{"placeID", "dtPlaces2", {QStringLiteral("المكان")}, {QStringLiteral("Name")}, {0}};
    return k;
}

const Kind& dates()
{
    static const Kind k{"dateID", "dtDates2", {QStringLiteral("اليوم التاريخي")}, {QStringLiteral("Name")}, {0}};
    return k;
}

const Kind& communities()
{
    static const Kind k{"commID", "dtCommunities2", {QStringLiteral("القبيلة/الجماعة")}, {QStringLiteral("Name")}, {0}};
    return k;
}

const Kind& matenNames()
{
    static const Kind k{"matenNameID", "dtMatenNames", {QStringLiteral("العلم")}, {QStringLiteral("Name")}, {0}};
    return k;
}

// Appends, so it must run once per processor; a second run would double the columns.
void fillConstants(PCSEProcessor& p, const Kind& k)
{
    p.columnTitles.append(k.titles);
    p.fieldNames.append(k.fields);
}

bool describe(PCSEProcessor& p, const Kind& k, qint32 textNumber, const Ref<TextData>& textData,
              const Ref<MarksListInfo>& info)
{
    const bool ok =
        p.fillEntitiesInfo(textNumber, textData, info, QLatin1String(k.table), p.idKey, p.fieldNames, p.columnTitles);
    // On failure labelColumns gains nothing.
    if (ok)
        info->labelColumns.append(k.labels);
    return ok;
}

} // namespace

// Defines the constructor, destructor and getEntitiesInfo of one subclass. The base needs idKey in
// the initialiser list, while titles and fields are added in the body. A new kind needs a Kind
// function, a class declared with the same constructor parameters, and one more use of this macro.
#define ZVN_PCSE_KIND(Class, kindFn)                                                                                   \
    Class::Class(IProcessorHost* app, std::shared_ptr<IPcseHost> host, const QString& name, qint32 entityNumber,       \
                 qint32 indexID, const QString& entityTextRelation, const QString& textEntityRelation)                 \
        : PCSEProcessor(app, std::move(host), name, entityNumber, indexID, QLatin1String(kindFn().idKey),              \
                        entityTextRelation, textEntityRelation)                                                        \
    {                                                                                                                  \
        fillConstants(*this, kindFn());                                                                                \
    }                                                                                                                  \
    Class::~Class() = default;                                                                                         \
    bool Class::getEntitiesInfo(qint32 textNumber, const Ref<TextData>& textData, const Ref<MarksListInfo>& info)      \
    {                                                                                                                  \
        return describe(*this, kindFn(), textNumber, textData, info);                                                  \
    }

ZVN_PCSE_KIND(StrangeWordsProcessor, strangeWords)
ZVN_PCSE_KIND(PlacesProcessor, places)
ZVN_PCSE_KIND(DatesProcessor, dates)
ZVN_PCSE_KIND(CommunitiesProcessor, communities)
ZVN_PCSE_KIND(MatenNamesProcessor, matenNames)

#undef ZVN_PCSE_KIND

// The indexer data of a kind.

bool ensureIndexRelation(IProcessorHost* app, IPcseHost* host, const QString& name, const QString& entityIdsSql,
                         const QString& textRangesSql, const QString& entityTextRelation,
                         const QString& textEntityRelation)
{
    const Ref<Indexer> indexer = app ? app->getIndexer() : Ref<Indexer>();
    if (indexer.isNull() || !host)
        return false;
    // With both relations present the database is not touched, so repeated calls are cheap.
    if (!indexer->getRelation(entityTextRelation).isNull() && !indexer->getRelation(textEntityRelation).isNull())
        return true;

    QSqlDatabase db = host->database();
    Ref<Entity> entity = indexer->getEntity(name);
    // The entity comes first because the relation below takes it as its target.
    if (entity.isNull()) {
        entity = indexer->createEntity(db, entityIdsSql, QStringLiteral("EntityID"), name);
        if (entity.isNull())
            return false;
    }
    // Only this direction is read from the database; the other is derived from it, which is why it
    // has to exist before the inverse is made.
    if (indexer->getRelation(textEntityRelation).isNull()) {
        const Ref<Entity> text = indexer->getEntity(host->textEntityName());
        if (indexer
                ->createRelation(db, textRangesSql, QStringLiteral("TextNumber"), QStringLiteral("EntityID"), text,
                                 entity, textEntityRelation)
                .isNull())
            return false;
    }
    // If only the text-to-entity relation was there at the start, this is the one step that does
    // any work.
    if (indexer->getRelation(entityTextRelation).isNull())
        return !indexer->createInverse(textEntityRelation, entityTextRelation).isNull();
    return true;
}

bool prepareIndexRelations(IProcessorHost* app, IPcseHost* host, const QString& name, const QString& entityIdsSql,
                           const QString& textRangesSql, QString& entityTextRelation, QString& textEntityRelation)
{
    // Checked here as well because the text entity's name is needed before ensureIndexRelation can
    // test the host.
    if (!host)
        return false;
    const QString text = host->textEntityName();
    // An index "P" and a text entity "T" give "P-T" for entity to texts, the one query uses, and
    // "T-P" for texts to entity.
    const QString entityText = name + QLatin1Char('-') + text;
    const QString textEntity = text + QLatin1Char('-') + name;
    if (!ensureIndexRelation(app, host, name, entityIdsSql, textRangesSql, entityText, textEntity))
        return false;
    entityTextRelation = entityText;
    textEntityRelation = textEntity;
    return true;
}
