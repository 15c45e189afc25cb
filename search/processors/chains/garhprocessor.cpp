/*
 * Serves statements in which a critic grades a narrator, from building their index data to showing
 * them in a table. The factory looks up the index number, has the indexer create the entities and
 * relations it needs, and only then constructs the processor. A query goes from a grade, narrator
 * or critic to statements and on to their texts; the search result stores just statement and text
 * numbers. Grades and person numbers are read from the database when a cell or an information
 * table is shown, and person names come from the chains processor, which must have finished
 * loading.
 */
#include "search/processors/chains/garhprocessor.h"

#include "core/digits.h"
#include "query/engine/indexer.h"
#include "search/processors/chains/chainshost.h"
#include "search/processors/chains/chainsprocessor.h"
#include "search/processors/processorhost.h"
#include "search/processors/rangemarks.h"
#include "search/processors/relationpairs.h"
#include "search/result/searchresult.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const char kViewPlace[] =
    "virtual HighlightedString GarhProcessor::getViewText(Ref<SearchResult>, qint32, qint32, qint32)";
const char kInfoPlace[] = "virtual bool GarhProcessor::getEntitiesInfo(qint32, Ref<TextData>, Ref<MarksListInfo>)";
// Gets from a statement to its grade text in one step. When the statement or its grade is not
// found there is no row, and selectById answers false.
const char kGradeSql[] =
    "select GradeStatement from dtGarhGrade where GradeID = (Select GradeID from dtGarh where GarhID = ?)";

// These serve both as entity names in the indexer and as parts of the relation names, so changing
// one changes both.
const QString kGrade = QStringLiteral("grade");
const QString kJudger = QStringLiteral("judger");
const QString kRawy = QStringLiteral("rawy");

// Filled by position in createGarhProcessor. All fields are strings, so a changed order would
// still compile and send the wrong statement to the indexer.
struct GarhStatements {
    QString entityIds, textRelation, grades, judgers, narrators, gradePairs, judgerPairs, narratorPairs;
};

// Makes whatever of the statement entities and relations the indexer lacks;
// false at the first that cannot be made (what was made before stays).
bool ensureGarhRelations(Indexer& indexer, QSqlDatabase db, const QString& name, const QString& textName,
                         const GarhProcessor::Relations& r, const GarhStatements& sql)
{
    if (!indexer.getRelation(r.garhText).isNull() && !indexer.getRelation(r.textGarh).isNull())
        return true;
    // Reuses an entity the indexer already has and creates it otherwise; null means the creation
    // failed.
    auto entity = [&](const QString& entityName, const QString& statement, const QString& idColumn) {
        Ref<Entity> e = indexer.getEntity(entityName);
        if (e.isNull())
            e = indexer.createEntity(db, statement, idColumn, entityName);
        return e;
    };
    // The statement entity comes first because it is an end of each relation made below.
    const Ref<Entity> garh = entity(name, sql.entityIds, QStringLiteral("EntityID"));
    if (garh.isNull())
        return false;
    // This relation runs from text to statement, so the text entity is the source and must already
    // be known to the indexer.
    if (indexer.getRelation(r.textGarh).isNull()
        && indexer
               .createRelation(db, sql.textRelation, QStringLiteral("TextNumber"), QStringLiteral("EntityID"),
                               indexer.getEntity(textName), garh, r.textGarh)
               .isNull())
        return false;
    // The way back is derived from the forward relation, which therefore has to exist by now.
    if (indexer.getRelation(r.garhText).isNull() && indexer.createInverse(r.textGarh, r.garhText).isNull())
        return false;

    // One row for each thing a statement points to: its entity, the pairs that link it to
    // statements, and the names of the two relations. The members are references, so a Side must
    // not outlive the strings it was made from.
    struct Side {
        const QString& entityName;
        const QString& idsSql;
        const QString& idColumn;
        const QString& pairsSql;
        const QString& pairColumn;
        const QString& forward;
        const QString& inverse;
    };
    const QString gradeId = QStringLiteral("GradeID"), personId = QStringLiteral("PersonID"),
                  judgerId = QStringLiteral("JudgerID"), rawyId = QStringLiteral("RawyID");
    // Critics and narrators are both listed by PersonID, but the pair statements name them
    // JudgerID and RawyID, hence separate id and pair columns. For grades the two are the same.
    const Side sides[] = {
        {kGrade, sql.grades, gradeId, sql.gradePairs, gradeId, r.garhGrade, r.gradeGarh},
        {kJudger, sql.judgers, personId, sql.judgerPairs, judgerId, r.garhJudger, r.judgerGarh},
        {kRawy, sql.narrators, personId, sql.narratorPairs, rawyId, r.garhRawy, r.rawyGarh},
    };
    for (const Side& side : sides) {
        const Ref<Entity> e = entity(side.entityName, side.idsSql, side.idColumn);
        if (e.isNull())
            return false;
        if (!indexer.getRelation(side.forward).isNull())
            continue;
        if (indexer.createRelation(db, side.pairsSql, QStringLiteral("GarhID"), side.pairColumn, garh, e, side.forward)
                .isNull())
            return false;
        if (indexer.createInverse(side.forward, side.inverse).isNull())
            return false;
    }
    return true;
}
} // namespace

// The services pointer is kept and used for every later database and range lookup, so the host
// must outlive the processor.
GarhProcessor::GarhProcessor(IProcessorHost* app, IChainsHost* services, const CatalogueNames& names,
                             const QString& name, qint32 entityNumber, const Relations& relations, qint32 indexID)
    : EntityProcessor(app, name, entityNumber), relations(relations), indexID(indexID), services(services),
      textName(names.text), chainsName(names.chains)
{
}

GarhProcessor::~GarhProcessor() = default;

// Builds each name as source, dash, target: with n = "a" and t = "b" the first two are "a-b" and
// "b-a". The list fills the struct by position, so it must follow the order of its fields: text
// both ways, the three from the statement, then their three inverses.
GarhProcessor::Relations GarhProcessor::relationNames(const QString& n, const QString& t)
{
    const QString dash = QStringLiteral("-");
    return {n + dash + t,     t + dash + n,      n + dash + kGrade,  n + dash + kJudger,
            n + dash + kRawy, kGrade + dash + n, kJudger + dash + n, kRawy + dash + n};
}

bool GarhProcessor::backgroundLoad()
{
    return true;
}

QString GarhProcessor::getResultEntityType()
{
    return textName;
}

// Same as queryStatements, with the statements dropped.
QVariant GarhProcessor::query(const QueryTerm& term, Ref<QueryResult>& texts, QString& title)
{
    Ref<QueryResult> statements;
    return queryStatements(term, texts, statements, title);
}

// Picks the relation by the key found in the term, takes the statements of that one id, then the
// texts of those statements. The answer 0 also covers a missing indexer or relation, and then
// texts and statements are left as passed in. The title changes only when the term carries one.
QVariant GarhProcessor::queryStatements(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& statements,
                                        QString& title)
{
    int kind = 0, id = 0;
    QString relationName;
    const struct {
        const char* key;
        const QString& relation;
        int kind;
    } choices[] = {
        {"gradeID", relations.gradeGarh, 1}, {"rawyID", relations.rawyGarh, 2}, {"judgerID", relations.judgerGarh, 3}};
    // A later key wins: critic over narrator over grade.
    for (const auto& c : choices) {
        // With gradeID 5 and judgerID 12 in one term, the loop ends with id 12 and kind 3, and the
        // grade is ignored rather than combined.
        const QString key = QLatin1String(c.key);
        if (term.contains(key)) {
            id = parseNumber(term.value(key));
            relationName = c.relation;
            kind = c.kind;
        }
    }
    if (term.contains(QStringLiteral("queryTitle")))
        title = term.value(QStringLiteral("queryTitle"));

    const Ref<Indexer> indexer = app->getIndexer();
    // An empty relation name means that no key was found; the null relation then leads to the 0
    // below.
    const Ref<Relation> relation =
        indexer.isNull() || relationName.isEmpty() ? Ref<Relation>() : indexer->getRelation(relationName);
    const Ref<Relation> toTexts = indexer.isNull() ? Ref<Relation>() : indexer->getRelation(relations.garhText);
    if (relation.isNull() || toTexts.isNull())
        return QVariant(0);
    Array<int> one(1);
    one[0] = id;
    statements = relation->Query(one);
    texts = toTexts->Query(statements->toArray());
    return QVariant(kind);
}

// Returns the query kind even when no table can be built, so callers must look at result and not
// only at the answer.
QVariant GarhProcessor::getSearchResult(const QueryTerms& terms, qint32 index, const Ref<QueryResult>& restriction,
                                        Ref<SearchResult>& result, QString& title)
{
    if (index < 0 || index >= terms.size())
        return QVariant(0);
    Ref<QueryResult> texts, statements;
    const QVariant v = queryStatements(terms.at(index), texts, statements, title);
    if (texts.isNull() || statements.isNull())
        return v;
    // Only the texts are narrowed here; the statements remain all those the query found.
    if (!restriction.isNull())
        texts = texts->And(restriction);

    // The last argument matches the kinds that getViewText tells apart: 2 critic, 3 narrator, 1
    // grade.
    Array<Ref<ColumnDefinition>> columns(4);
    columns[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("القائل"), name, 2));
    columns[1] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الراوى"), name, 3));
    columns[2] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الحكم"), name, 1));
    columns[3] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الموطن"), textName, 1));

    const Ref<Relation> textGarh = app->getIndexer()->getRelation(relations.textGarh);
    if (textGarh.isNull())
        return v;
    // A text may also carry statements the query did not ask for, so the pairing is given the
    // wanted statements along with the texts.
    Array<int> statementColumn, textColumn;
    pairTargetsWithIds(*textGarh, texts->toArray(), statements, statementColumn, textColumn);
    result = Ref<SearchResult>(new SearchResult(app, name, columns, Array<int>(0)));
    Array<Array<int>> data(4);
    // Three columns hold the same statement number; their kinds alone decide which part of the
    // statement a cell shows.
    data[0] = statementColumn;
    data[1] = statementColumn;
    data[2] = statementColumn;
    data[3] = textColumn;
    result->setData(data, terms, index);
    return v;
}

// Collects all columns of the first row for one bound id. False covers a failed prepare, a failed
// run and no row alike. The row is cleared only after a hit, so on failure it keeps its old
// content.
bool GarhProcessor::selectById(const QString& sql, int id, QVariantList& row) const
{
    QSqlQuery q(services->database());
    if (!q.prepare(sql))
        return false;
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return false;
    row.clear();
    for (int i = 0; i < q.record().count(); ++i)
        row.append(q.value(i));
    return true;
}

ChainsProcessor* GarhProcessor::chainsProcessor() const
{
    const Ref<EntityProcessor> p = app->entityProcessor(chainsName);
    return dynamic_cast<ChainsProcessor*>(p.get());
}

// Turns a statement number into the text of one cell. A grade is read straight from the database;
// a critic or narrator takes two steps, from statement to person number and from there to the
// loaded name. A failed lookup or another kind gives an object with one empty text.
HighlightedString GarhProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind)
{
    if (result.isNull() || column < 0 || column >= result->data.size() || row < 0 || row >= result->data[column].size())
        return HighlightedString();
    const int id = result->data[column][row];
    QString text;
    QVariantList values;
    if (kind == 1) {
        if (selectById(QLatin1String(kGradeSql), id, values))
            text = values.at(0).toString();
    } else if (kind == 2 || kind == 3) {
        // A column name cannot be bound as a parameter, so each kind has its own statement.
        const QString sql = kind == 2 ? QStringLiteral("select JudgerID from dtGarh where GarhID = ?")
                                      : QStringLiteral("select RawyID from dtGarh where GarhID = ?");
        if (selectById(sql, id, values)) {
            ChainsProcessor* chains = chainsProcessor();
            // personNames may be read only after waitLoaded has succeeded.
            if (!chains || !chains->waitLoaded(QLatin1String(kViewPlace)))
                return HighlightedString();
            text = chains->personNames.value(values.at(0).toInt());
        }
    }
    return HighlightedString({text}, Array<Array<int>>(0));
}

// Takes the statement from column 0 and the text from column 3, as getSearchResult lays them out.
// A row without ranges still gets marks that name its text.
Ref<HitMarks> GarhProcessor::getHitText(const Ref<SearchResult>& result, qint32 row)
{
    if (result.isNull() || result->data.size() < 4 || row < 0 || row >= result->data[0].size()
        || row >= result->data[3].size())
        return Ref<HitMarks>();
    const int statement = result->data[0][row];
    const int text = result->data[3][row];
    QList<QPair<int, int>> ranges;
    services->getRanges(text, indexID, statement, ranges); // an unreadable cache gives no ranges
    Ref<HitMarks> marks(new HitMarks(name, text));
    setRangeMarks(*marks, statement, ranges);
    return marks;
}

// Fills critic, narrator and grade for the entity ids in info. A single id whose persons or grade
// cannot be read makes the whole call false; the column titles are set by then, but the values are
// not.
bool GarhProcessor::getEntitiesInfo(qint32, const Ref<TextData>&, const Ref<MarksListInfo>& info)
{
    if (info.isNull())
        return false;
    info->columnTitles = QStringList{QStringLiteral("القائل"), QStringLiteral("الراوى"), QStringLiteral("الحكم")};
    ChainsProcessor* chains = chainsProcessor();
    if (!chains || !chains->waitLoaded(QLatin1String(kInfoPlace)))
        return false;
    // Gathered apart and handed over at the end, so a failure midway leaves no partial table in
    // info.
    QList<QStringList> rows;
    for (int id : qAsConst(info->entityIds)) {
        QVariantList persons, grade;
        if (!selectById(QStringLiteral("select JudgerID, RawyID from dtGarh where GarhID = ?"), id, persons)
            || persons.size() < 2)
            return false;
        // Follows the column order of the select, JudgerID then RawyID, which is also the order of
        // the titles.
        QStringList row{chains->personNames.value(persons.at(0).toInt()),
                        chains->personNames.value(persons.at(1).toInt())};
        if (!selectById(QLatin1String(kGradeSql), id, grade))
            return false;
        row.append(grade.at(0).toString());
        rows.append(row);
    }
    info->columnValues = rows;
    info->labelColumns << 0 << 1 << 2;
    return true;
}

Ref<EntityProcessor> createGarhProcessor(IProcessorHost* app, IChainsHost* services, const CatalogueNames& names,
                                         const QString& name, const QString& entityIdsSql,
                                         const QString& textRelationSql, const QString& gradesSql,
                                         const QString& judgersSql, const QString& narratorsSql,
                                         const QString& gradePairsSql, const QString& judgerPairsSql,
                                         const QString& narratorPairsSql)
{
    const GarhProcessor::Relations relations = GarhProcessor::relationNames(name, names.text);
    const QSqlDatabase db = services->database();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("Select indexID from dtIndices where IndexName=?"));
    q.addBindValue(name);
    // No row or a failed query gives 0, which the next test rejects before anything is created in
    // the indexer.
    const int indexId = q.exec() && q.next() ? parseNumber(q.value(0).toString()) : 0;
    if (indexId < 1)
        return Ref<EntityProcessor>();
    const Ref<Indexer> indexer = app->getIndexer();
    if (indexer.isNull())
        return Ref<EntityProcessor>();
    const GarhStatements sql{entityIdsSql, textRelationSql, gradesSql,      judgersSql,
                             narratorsSql, gradePairsSql,   judgerPairsSql, narratorPairsSql};
    if (!ensureGarhRelations(*indexer, db, name, names.text, relations, sql))
        return Ref<EntityProcessor>();
    // ensureGarhRelations returns early when both text relations exist, without looking at the
    // entity, so it can still be null here; the number is then -1.
    const Ref<Entity> garh = indexer->getEntity(name);
    return Ref<EntityProcessor>(
        new GarhProcessor(app, services, names, name, garh.isNull() ? -1 : garh->number, relations, indexId));
}
