/*
 * Tests the master and student pairs that DualsProcessor reads out of neighbouring persons in
 * chains, and the record sort that puts those pairs in order. In a chain the person who follows
 * another is that one's master, so 5 7 1 gives the pairs (5, 7) and (7, 1). The fixture registers
 * a chains processor and a duals processor on one host; searches work on the indexer's relations,
 * while name cells also need the chains processor to have loaded. The RecordSort tests call the
 * sort directly with a counting comparison and with the processor's own pair comparison.
 */
#include "chainsfixture.h"

#include "search/processors/chains/chainsprocessor.h"
#include "search/processors/chains/dualsprocessor.h"
#include "search/processors/chains/recordsort.h"
#include "search/result/searchresult.h"

#include <QDir>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The flags are passed as text because the processor compares them as strings. isStudent "true"
// puts the person in the student column and lists his masters; isMaster "true" lists his students.
QueryTerm dualsTerm(const QString& person, const QString& isMaster, const QString& isStudent)
{
    return {{QStringLiteral("_entityType"), QStringLiteral("duals")},
            {QStringLiteral("personID"), person},
            {QStringLiteral("name"), QStringLiteral("زيد")},
            {QStringLiteral("isMaster"), isMaster},
            {QStringLiteral("isStudent"), isStudent}};
}

class DualsTest : public ::testing::Test {
protected:
    // The order matters: the indexer comes first because the duals processor is built with the
    // number of its chains entity. The registry's Refs own both processors, and the raw pointers
    // are just for access, valid while those entries stay.
    void SetUp() override
    {
        addChainsCorpusIndexer(host);
        chains = new ChainsProcessor(&host, &host, catalogueNames(), 0);
        host.registry.insert("chains", Ref<EntityProcessor>(chains));
        duals = new DualsProcessor(&host, catalogueNames(), host.indexer->getEntity("chains")->number);
        host.registry.insert("duals", Ref<EntityProcessor>(duals));
    }

    // Needed by tests that read names. Starting the load is not enough, since it runs in the
    // background, so this also waits for its end.
    void load()
    {
        ASSERT_TRUE(chains->backgroundLoad());
        ASSERT_TRUE(chains->waitLoaded("test"));
    }

    // Rows as (student, master, text).
    static QList<QList<int>> rows(const Ref<SearchResult>& result)
    {
        QList<QList<int>> out;
        for (int r = 0; r < result->rowCount(); ++r)
            out.append({result->data[0][r], result->data[1][r], result->data[2][r]});
        return out;
    }

    // Runs one term through getSearchResult. The result stays null when the processor makes no
    // table, which callers tell apart from a table with no rows. A null restriction means all
    // texts.
    Ref<SearchResult> search(const QueryTerm& term, QVariant* value = nullptr, const Ref<QueryResult>& restriction = {})
    {
        Ref<SearchResult> result;
        QString title;
        const QVariant v = duals->getSearchResult({term}, 0, restriction, result, title);
        if (value)
            *value = v;
        return result;
    }

    ChainsFixtureHost host{QString::fromUtf8(kChainsCorpusSql)};
    ChainsProcessor* chains = nullptr;
    DualsProcessor* duals = nullptr;
};

// Person 1 stands last in 100 (5 7 1), twice in 102 (1 1 2) and 103 (1 2 1 2), last in 104 (2 1).
TEST_F(DualsTest, MastersStudentsAndBoth)
{
    load();
    // Partners in the persons entity's order (7, 1, 2), each partner's texts in reading order (14 before 10).
    const QList<QList<int>> masters = {{1, 1, 11}, {1, 2, 12}, {1, 2, 11}};
    // Here person 1 is the master. The pair 2 1 occurs in both 103 and 104, which lie in text 12,
    // yet it gives one row: equal pairs in the same text are merged.
    const QList<QList<int>> students = {{7, 1, 14}, {7, 1, 10}, {1, 1, 11}, {2, 1, 12}};

    QVariant v;
    Ref<SearchResult> result = search(dualsTerm("1", "false", "true"), &v);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(rows(result), masters);
    // The answer is a valid QVariant that holds a null string, which is not the same as an invalid
    // QVariant.
    EXPECT_TRUE(v.isValid() && v.toString().isNull());

    result = search(dualsTerm("1", "true", "false"));
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(rows(result), students);

    result = search(dualsTerm("1", "true", "true"));
    ASSERT_FALSE(result.isNull());
    // With both flags set the two lists are joined, masters first, and not sorted again as a
    // whole.
    EXPECT_EQ(rows(result), masters + students);
    ASSERT_EQ(result->columnCount(), 3);
    EXPECT_EQ(result->columns[0]->title, QString("التلميذ"));
    EXPECT_EQ(result->columns[1]->title, QString("الشيخ"));
    EXPECT_EQ(result->columns[0]->entityType, QString("duals"));
    EXPECT_EQ(result->columns[2]->entityType, QString("text"));
    EXPECT_EQ(result->entityType, QString("duals"));
}

TEST_F(DualsTest, TextsAndChainsOfTheQuery)
{
    Ref<QueryResult> texts, found;
    QVector<int> masters, students;
    QString title;
    // Works without load(), as this step handles numbers and no names. The two vectors are flat
    // lists of person and text by turns.
    duals->queryDuals(dualsTerm("7", "false", "true"), texts, found, masters, students, title, Ref<QueryResult>());
    // 7 is followed by 1 in 100 and by 2 in 101; last in 105.
    EXPECT_EQ(members(found), (QList<int>{100, 101}));
    EXPECT_EQ(members(texts), (QList<int>{10, 14}));
    // In the inverse relations' order (101 before 100; text 14 before 10), unsorted.
    EXPECT_EQ(masters, (QVector<int>{2, 10, 1, 14, 1, 10}));
    EXPECT_TRUE(students.isEmpty());

    Ref<QueryResult> oneTexts;
    duals->query(dualsTerm("3", "true", "false"), oneTexts, title); // 3 stands first: no student
    ASSERT_FALSE(oneTexts.isNull());
    EXPECT_EQ(oneTexts->count(), 0);
}

TEST_F(DualsTest, RestrictionLimitsChainsAndTexts)
{
    load();
    Ref<QueryResult> scope = host.indexer->createEmptyResult("text");
    // Chain 102 lies in text 11 alone, so it drops out with its pairs. Chain 100 stays through
    // text 14 but loses its row for text 10.
    scope->addList({12, 14});
    Ref<SearchResult> result = search(dualsTerm("1", "true", "true"), nullptr, scope);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(rows(result), (QList<QList<int>>{{1, 2, 12}, {7, 1, 14}, {2, 1, 12}}));

    Ref<QueryResult> texts, found;
    QVector<int> masters, students;
    QString title;
    duals->queryDuals(dualsTerm("1", "true", "true"), texts, found, masters, students, title, scope);
    EXPECT_EQ(members(found), (QList<int>{100, 103, 104}));
    EXPECT_EQ(members(texts), (QList<int>{12, 14}));
}

// The title follows the two flags unless the term brings its own queryTitle, which wins. "True"
// matches neither flag, so the wording between the two spaces stays empty.
TEST_F(DualsTest, Titles)
{
    struct Case {
        QueryTerm term;
        QString title;
    };
    QueryTerm titled = dualsTerm("1", "true", "true");
    titled.insert("queryTitle", "عنوان");
    const QList<Case> cases = {
        {dualsTerm("1", "true", "true"), QString("فهرس الثنائيات عن (زيد) شيخًا وتلميذًا")},
        {dualsTerm("1", "true", "false"), QString("فهرس الثنائيات عن تلاميذ (زيد)")},
        {dualsTerm("1", "false", "true"), QString("فهرس الثنائيات عن شيوخ (زيد)")},
        {dualsTerm("1", "True", "false"), QString("فهرس الثنائيات عن  (زيد)")},
        {titled, QString("عنوان")},
    };
    for (const Case& c : cases) {
        Ref<QueryResult> texts;
        QString title;
        duals->query(c.term, texts, title);
        EXPECT_EQ(title, c.title);
    }
}

// Two entry points are compared. query answers a valid null string for each of these terms, while
// getSearchResult answers an invalid value unless query produced a text set. Person -4 is the odd
// one: it gets an empty text set, yet still no table.
TEST_F(DualsTest, TermsThatGiveNoResult)
{
    struct Case {
        QueryTerm term;
        bool answerValid; // the null-string answer, or an invalid one
        bool texts;
    };
    QueryTerm noPerson = dualsTerm("1", "true", "true");
    noPerson.remove("personID");
    const QList<Case> cases = {
        {dualsTerm("0", "true", "true"), false, false},
        {dualsTerm("abc", "true", "true"), false, false},
        {noPerson, false, false},
        {dualsTerm("1", "True", "TRUE"), false, false}, // exact comparison
        {dualsTerm("-4", "true", "false"), true, true}, // texts (none), but no table
    };
    for (const Case& c : cases) {
        Ref<QueryResult> texts;
        QString title;
        const QVariant q = duals->query(c.term, texts, title);
        EXPECT_TRUE(q.isValid() && q.toString().isNull());
        EXPECT_EQ(!texts.isNull(), c.texts);
        QVariant v;
        EXPECT_TRUE(search(c.term, &v).isNull());
        EXPECT_EQ(v.isValid(), c.answerValid);
    }

    // Without the person-to-chains relation there is nothing to scan.
    host.indexer->relations.remove("chains-persons-inverse");
    Ref<QueryResult> texts;
    QString title;
    EXPECT_FALSE(duals->query(dualsTerm("1", "true", "true"), texts, title).isValid());
    EXPECT_TRUE(texts.isNull());
}

// Unlike 0 or -4, a positive number that stands in no chain is a proper query: it gives a table
// with its three columns and no rows.
TEST_F(DualsTest, PersonOutsideEveryChainGivesAnEmptyTable)
{
    Ref<SearchResult> result = search(dualsTerm("4", "true", "true"));
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result->rowCount(), 0);
    EXPECT_EQ(result->columnCount(), 3);
}

TEST_F(DualsTest, CellsShowNamesFromTheChainsProcessor)
{
    load();
    Ref<SearchResult> result = search(dualsTerm("5", "false", "true")); // 5 before 7 (100) and before 9 (105)
    ASSERT_FALSE(result.isNull());
    ASSERT_EQ(rows(result), (QList<QList<int>>{{5, 7, 14}, {5, 7, 10}, {5, 9, 13}}));
    EXPECT_EQ(duals->getViewText(result, 0, 0, 1).parts, QStringList{"سعد"});
    EXPECT_EQ(duals->getViewText(result, 1, 0, 1).parts, QStringList{"على"});
    EXPECT_EQ(duals->getViewText(result, 1, 0, 1).marks.size(), 0);
    // A person without a name still gives one part, a null string. That differs from the wholly
    // empty text below, which comes from asking for a kind the column does not have.
    EXPECT_EQ(duals->getViewText(result, 1, 2, 1).parts, QStringList{QString()}); // 9 has no name
    EXPECT_TRUE(duals->getViewText(result, 1, 0, 2).isEmpty());

    const Ref<HitMarks> hit = duals->getHitText(result, 2);
    ASSERT_FALSE(hit.isNull());
    EXPECT_EQ(hit->textNumber, 13);
    EXPECT_EQ(hit->entityType, QString("duals"));
    EXPECT_TRUE(hit->markRanges.isEmpty());
    // The table has rows 0 to 2, so row 3 is just past the end and must give null.
    EXPECT_TRUE(duals->getHitText(result, 3).isNull());
}

TEST_F(DualsTest, NameCellsOfAChainsProcessorThatFailedToLoad)
{
    // A folder now occupies the name of the map file, which makes the load fail. backgroundLoad
    // still returns true, so the failure shows later, when a name is asked for.
    ASSERT_TRUE(QDir(host.dataPath()).mkdir("persons.map"));
    ASSERT_TRUE(chains->backgroundLoad());
    Ref<SearchResult> result = search(dualsTerm("5", "false", "true"));
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result->rowCount(), 3); // rows do not need the names
    EXPECT_TRUE(duals->getViewText(result, 0, 0, 1).isEmpty());
    EXPECT_TRUE(host.logLines().contains(
        "[virtual HighlightedString DualsProcessor::getViewText(Ref<SearchResult>, qint32, qint32, qint32)]::"
        "ChainsProcessor not loaded"));
}

// The tag records the starting position, so that records with equal keys can be told apart after
// sorting.
struct Record {
    int key;
    int tag;
};

// The first argument is the caller's context, here a call counter. Keys are compared, not
// subtracted, which cannot overflow.
int byKey(void* calls, const void* a, const void* b)
{
    ++*static_cast<int*>(calls);
    const int x = static_cast<const Record*>(a)->key, y = static_cast<const Record*>(b)->key;
    return x > y ? 1 : x < y ? -1 : 0;
}

TEST(RecordSort, SortsEveryLengthAndKeepsTheRecords)
{
    // The fixed seed makes each run sort the same data, so a failing length can be reproduced.
    QRandomGenerator random(7);
    for (int n = 0; n <= 70; ++n) {
        for (int range : {3, 1000}) { // many repeats, few repeats
            QVector<Record> records;
            for (int i = 0; i < n; ++i)
                records.append({int(random.bounded(range)), i});
            QVector<Record> sortedRecords = records;
            int calls = 0;
            qsortWithData(sortedRecords.data(), std::size_t(n), sizeof(Record), byKey, &calls);
            for (int i = 1; i < n; ++i)
                ASSERT_LE(sortedRecords[i - 1].key, sortedRecords[i].key) << n;
            QVector<int> tags;
            for (const Record& r : sortedRecords)
                tags.append(r.tag);
            // Ordered keys alone would not show a record copied over another. Sorted tags must
            // read 0 to n-1, which proves that each record survived exactly once.
            std::sort(tags.begin(), tags.end());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(tags[i], i) << "records lost or doubled at " << n;
        }
    }
}

TEST(RecordSort, EqualRecordsAndDegenerateCalls)
{
    // Pins the order of equal records, which is not the input order. For 5 5 5 with tags 0 1 2,
    // the first greatest swaps with the last, giving 2 1 0; then tag 2 swaps with tag 1, giving 1
    // 2 0.
    struct Case {
        QVector<int> keys;
        QVector<int> tags; // order of the records afterwards
    };
    // Selection picks the first of equal greatest records and moves it to the end.
    const QList<Case> cases = {
        {{5, 5}, {1, 0}},
        {{5, 5, 5}, {1, 2, 0}},
        {{2, 1}, {1, 0}},
        {{1, 2, 3}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        QVector<Record> records;
        for (int i = 0; i < c.keys.size(); ++i)
            records.append({c.keys[i], i});
        int calls = 0;
        qsortWithData(records.data(), std::size_t(records.size()), sizeof(Record), byKey, &calls);
        QVector<int> tags;
        for (const Record& r : records)
            tags.append(r.tag);
        EXPECT_EQ(tags, c.tags);
    }

    // One record, zero size, no comparison and no data must each return before comparing anything.
    // The keys start out of order, so an unwanted sort would be seen.
    QVector<Record> records = {{3, 0}, {1, 1}};
    int calls = 0;
    qsortWithData(records.data(), 1, sizeof(Record), byKey, &calls);
    qsortWithData(records.data(), 2, 0, byKey, &calls);
    qsortWithData(records.data(), 2, sizeof(Record), nullptr, &calls);
    qsortWithData(nullptr, 2, sizeof(Record), byKey, &calls);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(records[0].key, 3);
}

TEST(RecordSort, PairsByPersonThenTextPosition)
{
    Indexer ix;
    const Ref<Entity> persons = ix.addEntity("persons", Array<int>(QList<int>{30, 10, 20}));
    const Ref<Entity> texts = ix.addEntity("text", Array<int>(QList<int>{9, 8, 7}));
    // Order means position in the entity, not the number itself: persons 30, 10, 20 have positions
    // 0, 1, 2, and texts 9, 8, 7 likewise.
    DualsProcessor::PairOrder order{persons.get(), texts.get()};
    QVector<int> pairs = {20, 7, 10, 8, 20, 9, 30, 7, 10, 9, 99, 8};
    // Each record is two ints, so twelve numbers make six pairs. Person 20 comes after 10 by
    // position, and his text 9 (position 0) goes before 7 (position 2).
    qsortWithData(pairs.data(), std::size_t(pairs.size() / 2), 2 * sizeof(int), &DualsProcessor::comparePairs, &order);
    // 99 is no person: position -1 comes first.
    EXPECT_EQ(pairs, (QVector<int>{99, 8, 30, 7, 10, 9, 10, 8, 20, 9, 20, 7}));
}

} // namespace
