/*
 * Tests the processor for statements of criticism, in which a critic gives a narrator a grade.
 * Building it adds the statement entity and its relations to the host's indexer; queries by grade,
 * narrator or critic then go from an id to statements and on to the texts where they are marked.
 * Tables, hit marks and the reading pane start from those statement numbers, and person names come
 * from the chains processor, which must have loaded first. The last test repeats the queries on a
 * sample database and compares them with plain SQL.
 */
#include "chainsfixture.h"
#include "tests/testutil/testdata.h"

#include "search/processors/chains/chainsprocessor.h"
#include "search/processors/chains/garhprocessor.h"
#include "search/result/searchresult.h"

#include <QDir>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// Statement 4 is marked in no text; statement 1 twice in text 10; the row of
// index 1 in text 14 belongs to another index.
const char* const kGarhSql = R"SQL(
create table dtText (TextNumber integer);
insert into dtText values (10), (11), (12), (13), (14);
create table dtIndices (IndexID integer, IndexName text);
insert into dtIndices values (1, 'verses'), (3, 'garh');
create table dtPersons (PersonID integer, Name text);
insert into dtPersons values (1, 'زيد'), (2, 'عمرو'), (50, 'ابن معين'), (60, 'أحمد');
create table dtSanadChainEntries (ChainID integer, PersonID integer, OrderN integer);
create table dtGarhGrade (GradeID integer, GradeStatement text);
insert into dtGarhGrade values (1, 'ثقة'), (2, 'صدوق'), (3, 'ضعيف');
create table dtGarh (GarhID integer, GradeID integer, JudgerID integer, RawyID integer);
insert into dtGarh values (1, 1, 50, 1), (2, 2, 50, 2), (3, 1, 60, 2), (4, 3, 60, 1), (5, 9, 50, 1);
create table dtRelations (TextNumber integer, IndexID integer, EntityID integer, RangeStart integer, RangeEnd integer);
insert into dtRelations values (10, 3, 1, 5, 6), (10, 3, 1, 0, 2), (11, 3, 2, 1, 1), (12, 3, 3, 0, 0),
  (13, 3, 2, 3, 4), (14, 1, 1, 0, 0)
)SQL";

// Builds the processor as the catalogue describes it, passing the row's eight statements by
// position, so their order in the catalogue must match the creator's parameters. Calling it again
// on the same host is allowed and is used to test reuse of the indexer.
Ref<EntityProcessor> makeGarh(ChainsFixtureHost& host)
{
    const CatalogueNames names = catalogueNames();
    ProcessorRow row;
    for (const ProcessorRow& r : processorRows(names)) {
        if (r.name == names.garh)
            row = r;
    }
    const QStringList s = processorStatements(row, catalogueSql());
    return createGarhProcessor(&host, &host, names, names.garh, s.at(0), s.at(1), s.at(2), s.at(3), s.at(4), s.at(5),
                               s.at(6), s.at(7));
}

// The key chooses the kind of query (gradeID, rawyID or judgerID). The id is text, as it is parsed
// by the processor.
QueryTerm garhTerm(const QString& key, const QString& id)
{
    return {{QStringLiteral("_entityType"), QStringLiteral("garh")}, {key, id}};
}

class GarhTest : public ::testing::Test {
protected:
    // The text entity has to be in the indexer before makeGarh, which relates statements to texts.
    // The chains processor is registered under its name so that the garh processor can find it for
    // person names.
    void SetUp() override
    {
        host.indexer = Ref<Indexer>(new Indexer());
        host.indexer->addEntity("text", Array<int>(QList<int>{10, 11, 12, 13, 14}));
        chains = new ChainsProcessor(&host, &host, catalogueNames(), 0);
        host.registry.insert("chains", Ref<EntityProcessor>(chains));
        garhRef = makeGarh(host);
        garh = dynamic_cast<GarhProcessor*>(garhRef.get());
        // The cast gives null if the creator failed or made another class; stopping here keeps the
        // tests from using a null pointer.
        ASSERT_NE(garh, nullptr);
        host.registry.insert("garh", garhRef);
    }

    void load()
    {
        ASSERT_TRUE(chains->backgroundLoad());
        ASSERT_TRUE(chains->waitLoaded("test"));
    }

    // Passes the full set of texts as the restriction, so nothing is cut off; the test of a
    // narrower scope calls getSearchResult itself.
    Ref<SearchResult> search(const QueryTerm& term, QVariant* value = nullptr)
    {
        Ref<SearchResult> result;
        QString title;
        const QVariant v = garh->getSearchResult({term}, 0, host.indexer->createFullResult("text"), result, title);
        if (value)
            *value = v;
        return result;
    }

    ChainsFixtureHost host{QString::fromUtf8(kGarhSql)};
    ChainsProcessor* chains = nullptr;
    Ref<EntityProcessor> garhRef;
    GarhProcessor* garh = nullptr;
};

TEST_F(GarhTest, ConstructionBuildsTheStatementRelationsOnce)
{
    EXPECT_EQ(garh->indexID, 3);
    EXPECT_EQ(garh->name, QString("garh"));
    const Ref<Entity> statements = host.indexer->getEntity("garh");
    ASSERT_FALSE(statements.isNull());
    EXPECT_EQ(garh->entityNumber, statements->number);
    // Statement 5 has no dtRelations row either, so it is left out just like 4.
    EXPECT_EQ(toList(statements->ids), (QList<int>{1, 2, 3})); // only marked statements
    for (const char* relation :
         {"garh-text", "text-garh", "garh-grade", "grade-garh", "garh-judger", "judger-garh", "garh-rawy", "rawy-garh"})
        EXPECT_FALSE(host.indexer->getRelation(relation).isNull()) << relation;
    // Two marks of statement 1 in text 10 give two equal targets. The repeat is kept, and the
    // table of results later has one row for each.
    EXPECT_EQ(toList(host.indexer->getRelation("text-garh")->getTargets(10)), (QList<int>{1, 1}));
    EXPECT_EQ(toList(host.indexer->getEntity("judger")->ids), (QList<int>{60, 50})); // by name: أحمد first

    // The indexer as read back from its file: nothing is made again.
    host.indexer->modified = false;
    const Relation* before = host.indexer->getRelation("garh-rawy").get();
    EXPECT_FALSE(makeGarh(host).isNull());
    EXPECT_FALSE(host.indexer->isModified());
    EXPECT_EQ(host.indexer->getRelation("garh-rawy").get(), before);
}

TEST_F(GarhTest, NoIndexIdNoProcessor)
{
    host.exec("delete from dtIndices where IndexName = 'garh'");
    // SetUp has already put a garh entity into the old indexer, so a new one is needed for the
    // last check to mean anything.
    host.indexer = Ref<Indexer>(new Indexer());
    host.indexer->addEntity("text", Array<int>(QList<int>{10, 11, 12, 13, 14}));
    EXPECT_TRUE(makeGarh(host).isNull());
    EXPECT_TRUE(host.indexer->getEntity("garh").isNull());
}

// The answer tells which key was used: 1 for grade, 2 for narrator, 3 for critic. With several
// keys just one counts and the others are ignored, not combined. Critic 60 made statements 3 and
// 4, and 4 is marked nowhere, which leaves statement 3 in text 12.
TEST_F(GarhTest, QueriesByGradeNarratorAndCritic)
{
    struct Case {
        QueryTerm term;
        int kind;
        QList<int> statements;
        QList<int> texts;
    };
    QueryTerm both = garhTerm("gradeID", "1");
    both.insert("judgerID", "60");
    QueryTerm all = both;
    all.insert("rawyID", "1");
    const QList<Case> cases = {
        {garhTerm("gradeID", "1"), 1, {1, 3}, {10, 12}},
        {garhTerm("gradeID", "3"), 1, {}, {}}, // its statement is marked nowhere
        {garhTerm("rawyID", "2"), 2, {2, 3}, {11, 12, 13}},
        {garhTerm("judgerID", "50"), 3, {1, 2}, {10, 11, 13}},
        {garhTerm("judgerID", "x"), 3, {}, {}}, // not a number: 0
        {both, 3, {3}, {12}},                   // critic over grade
        {all, 3, {3}, {12}},                    // critic over narrator
    };
    for (const Case& c : cases) {
        Ref<QueryResult> texts, statements;
        // queryStatements must leave the title alone; setting it from the term is the work of
        // query.
        QString title = "kept";
        const QVariant v = garh->queryStatements(c.term, texts, statements, title);
        EXPECT_EQ(v, QVariant(c.kind));
        EXPECT_EQ(members(statements), c.statements);
        EXPECT_EQ(members(texts), c.texts);
        EXPECT_EQ(title, QString("kept"));
    }
}

// Without an id key the kind is 0 and the text set stays null, but the title is still taken from
// the term. getSearchResult passes the 0 on and makes no table.
TEST_F(GarhTest, TermWithoutAnIdKey)
{
    QueryTerm term = {{"_entityType", "garh"}, {"queryTitle", "فهرس الجرح والتعديل عن الحكم (ثقة)"}};
    Ref<QueryResult> texts;
    QString title;
    EXPECT_EQ(garh->query(term, texts, title), QVariant(0));
    EXPECT_TRUE(texts.isNull());
    EXPECT_EQ(title, QString("فهرس الجرح والتعديل عن الحكم (ثقة)"));
    QVariant v;
    EXPECT_TRUE(search(term, &v).isNull());
    EXPECT_EQ(v, QVariant(0));
}

TEST_F(GarhTest, OneRowPerMarkOfAStatementInAText)
{
    QVariant v;
    const Ref<SearchResult> result = search(garhTerm("gradeID", "1"), &v);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(v, QVariant(1));
    ASSERT_EQ(result->columnCount(), 4);
    const QStringList titles = {"القائل", "الراوى", "الحكم", "الموطن"};
    // The kind tells getViewText what to show in a cell: 2 the critic, 3 the narrator, 1 the
    // grade. The text column also has kind 1 and differs by its entity type.
    const QList<int> kinds = {2, 3, 1, 1};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(result->columns[c]->title, titles.at(c));
        EXPECT_EQ(result->columns[c]->kind, kinds.at(c));
        EXPECT_EQ(result->columns[c]->entityType, QString(c == 3 ? "text" : "garh"));
    }
    // The first three columns all hold the statement number, and the kind decides which part of
    // the statement is shown. The fourth holds the text number.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(toList(result->data[c]), (QList<int>{1, 1, 3}));
    EXPECT_EQ(toList(result->data[3]), (QList<int>{10, 10, 12}));

    // Either row of the twice-marked statement carries both ranges.
    for (int row : {0, 1}) {
        const Ref<HitMarks> hit = garh->getHitText(result, row);
        ASSERT_FALSE(hit.isNull());
        EXPECT_EQ(hit->textNumber, 10);
        EXPECT_EQ(hit->entityType, QString("garh"));
        EXPECT_EQ(hit->markValues, (QVector<int>{1, 1}));
        // Mark i owns the numbers from offset i up to offset i+1, so mark 0 has 0, 2 and mark 1
        // has 5, 6. The database lists 5, 6 first; the marks come ordered by start.
        EXPECT_EQ(hit->markOffsets, (QVector<int>{0, 2, 4}));
        EXPECT_EQ(hit->markRanges, (QVector<int>{0, 2, 5, 6}));
    }
    EXPECT_EQ(garh->getHitText(result, 2)->markRanges, (QVector<int>{0, 0}));

    Ref<SearchResult> restricted;
    QString title;
    Ref<QueryResult> only12 = host.indexer->createEmptyResult("text");
    only12->add(12);
    garh->getSearchResult({garhTerm("gradeID", "1")}, 0, only12, restricted, title);
    ASSERT_FALSE(restricted.isNull());
    EXPECT_EQ(toList(restricted->data[3]), QList<int>{12});

    // Grade 3 belongs to statement 4 alone, so the query is valid but finds no marks: an empty
    // table, not a null one.
    const Ref<SearchResult> none = search(garhTerm("gradeID", "3"));
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(none->rowCount(), 0);
}

TEST_F(GarhTest, CellTexts)
{
    load();
    const Ref<SearchResult> result = search(garhTerm("gradeID", "1"));
    ASSERT_FALSE(result.isNull());
    // Row 0 is statement 1: critic 50, narrator 1, grade 1. Row 2 is statement 3, whose critic is
    // 60.
    EXPECT_EQ(garh->getViewText(result, 0, 0, 2).parts, QStringList{"ابن معين"});
    EXPECT_EQ(garh->getViewText(result, 1, 0, 3).parts, QStringList{"زيد"});
    EXPECT_EQ(garh->getViewText(result, 2, 0, 1).parts, QStringList{"ثقة"});
    EXPECT_EQ(garh->getViewText(result, 2, 0, 1).marks.size(), 0);
    EXPECT_EQ(garh->getViewText(result, 0, 2, 2).parts, QStringList{"أحمد"});
    // An unknown kind gives one null part, even in a column that has a critic to show.
    EXPECT_EQ(garh->getViewText(result, 0, 0, 9).parts, QStringList{QString()});

    chains->personNames.remove(60); // a critic the name table lacks
    EXPECT_EQ(garh->getViewText(result, 0, 2, 2).parts, QStringList{QString()});
}

// Fills all values or none. For ids 1 and 77, statement 1 can be resolved, yet the old values stay
// because 77 cannot. Titles are set in either case, label columns only on success. An empty id
// list counts as success and clears the old values.
TEST_F(GarhTest, MarksOfATextForTheReadingPane)
{
    load();
    struct Case {
        QList<int> ids;
        bool answer;
        QList<QStringList> values;
    };
    const QList<QStringList> untouched = {{"old"}};
    const QList<Case> cases = {
        {{1, 3}, true, {{"ابن معين", "زيد", "ثقة"}, {"أحمد", "عمرو", "ثقة"}}},
        {{}, true, {}},
        {{1, 77}, false, untouched}, // no dtGarh row
        {{5}, false, untouched},     // no grade row
    };
    for (const Case& c : cases) {
        Ref<MarksListInfo> info(new MarksListInfo);
        info->entityIds = c.ids;
        info->columnValues = untouched;
        EXPECT_EQ(garh->getEntitiesInfo(10, Ref<TextData>(), info), c.answer);
        EXPECT_EQ(info->columnTitles, (QStringList{"القائل", "الراوى", "الحكم"}));
        EXPECT_EQ(info->columnValues, c.values);
        EXPECT_EQ(info->labelColumns, c.answer ? (QList<int>{0, 1, 2}) : QList<int>{});
    }
}

// With no names available, cells for persons are empty while grades still show, as they come from
// the criticism tables. The reading pane mixes both in each row, so it is refused as a whole, with
// its titles already set.
TEST_F(GarhTest, ChainsProcessorNotLoaded)
{
    ASSERT_TRUE(QDir(host.dataPath()).mkdir("persons.map"));
    ASSERT_TRUE(chains->backgroundLoad());
    const Ref<SearchResult> result = search(garhTerm("gradeID", "1"));
    ASSERT_FALSE(result.isNull());
    EXPECT_TRUE(garh->getViewText(result, 0, 0, 2).isEmpty());
    EXPECT_EQ(garh->getViewText(result, 2, 0, 1).parts, QStringList{"ثقة"}); // needs no names

    Ref<MarksListInfo> info(new MarksListInfo);
    info->entityIds = {1};
    EXPECT_FALSE(garh->getEntitiesInfo(10, Ref<TextData>(), info));
    EXPECT_EQ(info->columnTitles.size(), 3);
    EXPECT_TRUE(info->columnValues.isEmpty());
    EXPECT_TRUE(host.logLines().contains("[virtual bool GarhProcessor::getEntitiesInfo(qint32, Ref<TextData>, "
                                         "Ref<MarksListInfo>)]::ChainsProcessor not loaded"));
}

// Each name reads from source to target. The entity and text names come from the arguments, while
// grade, judger and rawy are fixed words.
TEST(GarhNames, RelationNamesFromTheProcessorAndTextNames)
{
    const GarhProcessor::Relations r = GarhProcessor::relationNames("garh", "text");
    EXPECT_EQ((QStringList{r.garhText, r.textGarh, r.garhGrade, r.garhJudger, r.garhRawy, r.gradeGarh, r.judgerGarh,
                           r.rawyGarh}),
              (QStringList{"garh-text", "text-garh", "garh-grade", "garh-judger", "garh-rawy", "grade-garh",
                           "judger-garh", "rawy-garh"}));
}

// Every grade, critic and narrator of the sample corpus against the database.
TEST(GarhSample, QueriesAgreeWithTheDatabase)
{
    const QString sample = testutil::sampleFile(QStringLiteral("6.bin"));
    ASSERT_TRUE(QFile::exists(sample)) << qPrintable(sample);
    ChainsFixtureHost host(QString(), sample);
    // Builds the indexer from the database itself, where the other tests add the text entity by
    // hand. It must come before makeGarh, which needs that entity.
    ASSERT_TRUE(buildIndexer(host, catalogueNames(), catalogueSql(), host.indexer));
    const Ref<EntityProcessor> processor = makeGarh(host);
    ASSERT_FALSE(processor.isNull());
    GarhProcessor* garh = dynamic_cast<GarhProcessor*>(processor.get());
    const Ref<QueryResult> allTexts = host.indexer->createFullResult("text");

    struct Kind {
        const char* key;
        const char* column;
    };
    int checked = 0;
    // Pairs each query key with its dtGarh column. A column name cannot be a bound value in SQL,
    // so it is put into the statement text, while the id is bound.
    for (const Kind& k : {Kind{"gradeID", "GradeID"}, Kind{"rawyID", "RawyID"}, Kind{"judgerID", "JudgerID"}}) {
        QSqlQuery ids(host.database());
        ASSERT_TRUE(ids.exec(QString("select distinct %1 from dtGarh").arg(k.column)));
        while (ids.next()) {
            const int id = ids.value(0).toInt();
            QSqlQuery t(host.database());
            t.prepare(QString("select distinct r.TextNumber from dtRelations r join dtGarh g on g.GarhID = r.EntityID "
                              "where r.IndexID = (select IndexID from dtIndices where IndexName = 'garh') and g.%1 = ?")
                          .arg(k.column));
            t.addBindValue(id);
            ASSERT_TRUE(t.exec());
            QList<int> expected;
            while (t.next()) {
                // dtRelations may name texts that the indexer does not hold. The processor cannot
                // return those, so they are left out of the expected list too.
                if (allTexts->contains(t.value(0).toInt()))
                    expected.append(t.value(0).toInt());
            }
            Ref<QueryResult> texts;
            QString title;
            garh->query(garhTerm(k.key, QString::number(id)), texts, title);
            EXPECT_EQ(members(texts), sorted(expected)) << k.key << " " << id;
            // Counts only ids that have texts, since two empty lists agree without proving
            // anything. The check at the end then fails if the sample gave too few real
            // comparisons.
            checked += expected.isEmpty() ? 0 : 1;
        }
    }
    EXPECT_GT(checked, 5);
}

} // namespace
