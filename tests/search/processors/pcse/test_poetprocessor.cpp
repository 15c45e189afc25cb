// The poetry processor on the sample corpus, with a second quotation of poem
// 1 in text 23 and a meter stored as "UnKnown" added to the copy.
#include "samplefixture.h"

#include "search/processors/pcse/pcsecreators.h"
#include "search/processors/pcse/poetprocessor.h"
#include "search/processors/processorsetup.h"
#include "search/result/searchresult.h"

#include <QFile>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// Keeps order and repetition, which matter for mark values, offsets and ranges.
std::vector<int> vec(const QVector<int>& v)
{
    return std::vector<int>(v.begin(), v.end());
}

// Order and repetition are dropped, so it suits results where only membership counts.
std::set<int> members(const Ref<QueryResult>& r)
{
    const Array<int> a = r->toArray();
    return std::set<int>(a.data(), a.data() + a.size());
}

// An empty text is a valid search that matches every poem; a term lacking the "poetText" key is a
// different case and has to be built by hand.
QueryTerm poetTerm(const QString& text)
{
    return QueryTerm{{QStringLiteral("_entityType"), QStringLiteral("poet")}, {QStringLiteral("poetText"), text}};
}

// Two statements in one string, separated by a semicolon. The inserted range, words 40 to 46, is
// what later gives text 23 a second mark of poem 1.
const char kChanges[] = "insert into dtRelations (TextNumber, IndexID, EntityID, RangeStart, RangeEnd) "
                        "values (23, 2, 1, 40, 46);"
                        "update dtPoetText set Bahr = 'UnKnown' where PoetTextID = 3";

// Each test gets a new application with the changes applied and a poetry processor whose
// background load has already run.
class PoetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (sampleDatabase().isEmpty())
            FAIL() << "no sample data";
        app.reset(new SampleApp());
        ASSERT_TRUE(app->open(QLatin1String(kChanges)));
        ProcessorCreators creators;
        addPcseCreators(creators, app->pcseHost());
        for (const ProcessorRow& row : processorRows(app->catalogueNames)) {
            if (QLatin1String(row.className) != QLatin1String("PoetProcessor"))
                continue;
            ProcessorInputs inputs;
            inputs.app = app.get();
            // The poet entity is expected in the index beforehand, and its number is passed in;
            // the creator is not given statements to build it from.
            inputs.entityNumber = app->getIndexer()->getEntity(row.entityName)->number;
            made = creators.value(QStringLiteral("PoetProcessor"))(row, inputs);
        }
        // Also catches the case that no row named the class, since the loop then leaves the
        // reference null. Failing here skips the test body.
        ASSERT_FALSE(made.isNull());
        app->registry.insert(made->name, made);
        poet = static_cast<PoetProcessor*>(made.get());
        // Run before every test, so the cache file exists by the time a body starts.
        ASSERT_TRUE(poet->backgroundLoad());
    }

    // The title is optional and is written through the pointer only when one is given.
    Ref<SearchResult> search(const QueryTerm& t, const Ref<QueryResult>& restriction, QString* title = nullptr)
    {
        Ref<SearchResult> result;
        QString caption;
        const QVariant value = poet->getSearchResult(QueryTerms{t}, 0, restriction, result, caption);
        if (title)
            *title = caption;
        // Success is told by the result and not by the value, because a poem search yields no
        // entity id and its query value is invalid even when poems are found.
        if (!result.isNull())
            result->queryValues = QVector<QVariant>{value};
        return result;
    }

    // Reduces each row to a pair of poem and text, from columns 0 and 4; the columns between
    // repeat the poem.
    std::vector<std::pair<int, int>> rows(const Ref<SearchResult>& r)
    {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < r->rowCount(); ++i)
            out.emplace_back(r->data[0][i], r->data[4][i]);
        return out;
    }

    std::unique_ptr<SampleApp> app;
    // Holds the reference that keeps the processor alive; the raw pointer below is the same object
    // under its own type.
    Ref<EntityProcessor> made;
    PoetProcessor* poet = nullptr;
};

// Separates the two halves of the cache: the background load writes the file, and the poems are
// read from it when a query needs them.
TEST_F(PoetTest, BackgroundLoadWritesTheCacheFileAndQueriesReadIt)
{
    EXPECT_EQ(poet->name, QStringLiteral("poet"));
    EXPECT_EQ(poet->entityNumber, app->getIndexer()->getEntity(QStringLiteral("poet"))->number);
    EXPECT_EQ(poet->getResultEntityType(), QStringLiteral("text"));
    ASSERT_FALSE(poet->poemCache.isNull());
    EXPECT_TRUE(QFile::exists(app->dataFile(QStringLiteral("poet.ng"))));
    // Having written the file, the processor does not yet hold the poems in memory.
    EXPECT_FALSE(poet->poemCache->isLoaded());

    // The second start reads the file: the database's poems are no longer needed.
    ASSERT_TRUE(app->exec(QStringLiteral("delete from dtPoetText")));
    // Succeeds with an emptied poem table, so the load must have been content with the existing
    // file.
    ASSERT_TRUE(poet->backgroundLoad());
    Ref<QueryResult> texts;
    QString title;
    poet->query(poetTerm(QStringLiteral("نعيم")), texts, title);
    // With the table empty the wording can come from the cache alone, and the poem is still found
    // in both of its texts.
    EXPECT_EQ(members(texts), (std::set<int>{23, 35}));
}

TEST_F(PoetTest, QueryFindsTheTextsQuotingPoemsWhoseWordingContainsTheText)
{
    // A null title in a case means that the title is not checked for it. The whitespace case shows
    // that matching folds a run of blanks into one space while the title keeps the text as typed.
    const struct {
        const char* what;
        QString text;
        std::set<int> texts;
        std::set<int> poems;
        QString title;
    } cases[] = {
        {"empty: every poem", QString(), {19, 23, 35}, {1, 2, 3}, QStringLiteral("فهرس الشعر والرجز ونحوهما")},
        {"tab and two spaces match one space",
         QStringLiteral("ألا كل\t  شىء"),
         {23, 35},
         {1},
         QStringLiteral("فهرس الشعر والرجز ونحوهما عن (ألا كل\t  شىء)")},
        {"the meter is not searched", QStringLiteral("الرجز"), {}, {}, QString()},
        {"part of a word", QStringLiteral("للأنص"), {19}, {2}, QString()},
        {"no poem has it", QStringLiteral("قفا نبك"), {}, {}, QString()},
        {"a %1 in the text stays as typed",
         QStringLiteral("%1"),
         {},
         {},
         QStringLiteral("فهرس الشعر والرجز ونحوهما عن (%1)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<QueryResult> texts;
        Ref<QueryResult> poems;
        QString title;
        // The returned value is invalid in each case, hit or not: a wording can match several
        // poems, so the answer lies in the two result sets.
        EXPECT_FALSE(poet->query(poetTerm(c.text), texts, poems, title).isValid());
        // No match still gives two result objects, both empty; null is kept for a term that cannot
        // be searched.
        ASSERT_FALSE(texts.isNull());
        ASSERT_FALSE(poems.isNull());
        EXPECT_EQ(texts->entity->name, QStringLiteral("text"));
        EXPECT_EQ(poems->entity->name, QStringLiteral("poet"));
        EXPECT_EQ(members(texts), c.texts);
        EXPECT_EQ(members(poems), c.poems);
        if (!c.title.isNull()) {
            EXPECT_EQ(title, c.title);
        }
    }

    // The term's own title wins; a term without "poetText" sets nothing.
    QueryTerm titled = poetTerm(QStringLiteral("نعيم"));
    titled.insert(QStringLiteral("queryTitle"), QStringLiteral("عنوان"));
    Ref<QueryResult> texts;
    QString title;
    // The shorter overload reports the texts without the matching poems.
    poet->query(titled, texts, title);
    EXPECT_EQ(title, QStringLiteral("عنوان"));

    // Keeps the earlier answer to show that a term without the text leaves both outputs as they
    // were, even though it carries a title.
    const Ref<QueryResult> before = texts;
    title = QStringLiteral("as before");
    const QueryTerm noText{{QStringLiteral("queryTitle"), QStringLiteral("عنوان")}};
    EXPECT_FALSE(poet->query(noText, texts, title).isValid());
    EXPECT_EQ(texts, before);
    EXPECT_EQ(title, QStringLiteral("as before"));
    Ref<SearchResult> none;
    EXPECT_FALSE(poet->getSearchResult(QueryTerms{noText}, 0, Ref<QueryResult>(), none, title).isValid());
    EXPECT_TRUE(none.isNull());
}

TEST_F(PoetTest, SearchResultHasOneRowPerQuotation)
{
    const Ref<Indexer> indexer = app->getIndexer();
    Ref<SearchResult> r = search(poetTerm(QString()), indexer->createFullResult(QStringLiteral("text")));
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(r->entityType, QStringLiteral("poet"));
    // Kinds 1 to 4 tell the poem's columns apart, as they share one entity type; the location
    // column starts again at 1 under the type "text".
    const struct {
        const char* title;
        const char* type;
        int kind;
    } columns[] = {{"الشعر", "poet", 1},
                   {"البحر", "poet", 2},
                   {"كلمة الروى", "poet", 3},
                   {"القائل", "poet", 4},
                   {"الموطن", "text", 1}};
    ASSERT_EQ(r->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(r->columns[c]->title, QString::fromUtf8(columns[c].title));
        EXPECT_EQ(r->columns[c]->entityType, QString::fromUtf8(columns[c].type));
        EXPECT_EQ(r->columns[c]->kind, columns[c].kind);
    }
    // The four poem columns share one buffer of poem ids, and the kind decides which field a cell
    // shows. Column 4 has the text numbers and is left out here.
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(r->data[c].data(), r->data[0].data());

    // Texts in the text entity's order, each text's poems in mark order; poem 1
    // is quoted twice in text 23, so that text has two equal rows.
    const auto got = rows(r);
    const Ref<Entity> text = indexer->getEntity(QStringLiteral("text"));
    // Listed by text number, while the rows follow the text entity's own order, so the list is
    // sorted by that order before comparing.
    std::vector<std::pair<int, int>> want{{2, 19}, {3, 19}, {1, 23}, {1, 23}, {1, 35}};
    // The sort has to be stable: poems 2 and 3 are both in text 19 and must stay in mark order.
    std::stable_sort(want.begin(), want.end(), [&text](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        return text->indexOf(a.second) < text->indexOf(b.second);
    });
    EXPECT_EQ(got, want);

    // Only poems that matched, only texts of the restriction.
    Ref<QueryResult> only19 = indexer->createEmptyResult(QStringLiteral("text"));
    only19->add(19);
    // Text 19 quotes poems 2 and 3, but the wording occurs in poem 2 only, so poem 3 gets no row.
    EXPECT_EQ(rows(search(poetTerm(QStringLiteral("المهاجره")), only19)), (std::vector<std::pair<int, int>>{{2, 19}}));
    EXPECT_TRUE(
        rows(search(poetTerm(QStringLiteral("المهاجره")), indexer->createEmptyResult(QStringLiteral("text")))).empty());

    // A null restriction is accepted, and a search without matches still gives a result with its
    // five columns.
    Ref<SearchResult> nothing = search(poetTerm(QStringLiteral("قفا نبك")), Ref<QueryResult>());
    ASSERT_FALSE(nothing.isNull());
    EXPECT_EQ(nothing->columnCount(), 5);
    EXPECT_EQ(nothing->rowCount(), 0);
}

TEST_F(PoetTest, CellsShowThePoemsFieldsAndTheSpeakerOfTheRowsText)
{
    Ref<SearchResult> r = search(poetTerm(QStringLiteral("الجهاد")), Ref<QueryResult>());
    ASSERT_EQ(r->rowCount(), 1);
    // Wording, meter, rhyme word and speaker of poem 3. The cell shows the meter "UnKnown" as
    // stored, unlike the description for the reading pane, which blanks it.
    const QStringList want{QStringLiteral("نحن الذين بايعوا محمدا على الجهاد ما بقينا أبدا"), QStringLiteral("UnKnown"),
                           QStringLiteral("أبدا"), QStringLiteral("المهاجرون والأنصار")};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const HighlightedString cell = r->getViewText(0, c);
        EXPECT_EQ(cell.parts, QStringList{want.at(c)});
        // The cells have no highlights, yet the mark list exists and is empty; it is null for the
        // unknown kind below.
        EXPECT_FALSE(cell.marks.isNull());
        EXPECT_EQ(cell.marks.size(), 0);
    }
    const HighlightedString other = poet->getViewText(r, 0, 0, 5);
    EXPECT_TRUE(other.parts.isEmpty());
    EXPECT_TRUE(other.marks.isNull());

    // A (poem, text) pair without a speaker row: a null speaker.
    Array<Array<int>> data(5);
    for (int c = 0; c < 4; ++c)
        data[c] = Array<int>(QList<int>{1});
    // Column 4 is the text: the rows now claim that poem 1 stands in text 19, a pair without a
    // speaker.
    data[4] = Array<int>(QList<int>{19});
    r->setData(data, r->terms, 0);
    // Arguments are column 3, row 0 and kind 4. The cell still has one part, and that part is a
    // null string.
    EXPECT_TRUE(poet->getViewText(r, 3, 0, 4).parts.at(0).isNull());
    // The pairs are conditions that must hold together, and the last argument names the column to
    // read. The speaker belongs to a poem in a given text, so both ids are needed.
    EXPECT_EQ(poet->selectValue(QStringLiteral("dtPoetTextPos"),
                                {qMakePair(QStringLiteral("PoetTextID"), QStringLiteral("1")),
                                 qMakePair(QStringLiteral("TextNumber"), QStringLiteral("35"))},
                                QStringLiteral("PoetName")),
              QStringLiteral("لبيد بن ربيعة"));
    // A value is bound, never part of the statement.
    EXPECT_TRUE(poet->selectValue(QStringLiteral("dtPoetTextPos"),
                                  {qMakePair(QStringLiteral("PoetTextID"), QStringLiteral("1 or 1=1"))},
                                  QStringLiteral("PoetName"))
                    .isNull());
}

TEST_F(PoetTest, HitMarksAreThePoemsRangesInTheRowsText)
{
    Ref<SearchResult> r = search(poetTerm(QStringLiteral("نعيم")), Ref<QueryResult>());
    const auto got = rows(r);
    // Turns the first row with poem 1 in text 23 into an index. If there were none, the index
    // would equal the number of rows, which the next line catches.
    const auto row23 = std::find(got.begin(), got.end(), std::make_pair(1, 23)) - got.begin();
    ASSERT_LT(size_t(row23), got.size());
    const Ref<HitMarks> hits = r->getHitText(int(row23));
    ASSERT_FALSE(hits.isNull());
    EXPECT_EQ(hits->textNumber, 23);
    EXPECT_EQ(hits->entityType, QStringLiteral("poet"));
    // Both quotations are reported from a single row, although the text has two rows for the poem.
    EXPECT_EQ(vec(hits->markValues), (std::vector<int>{1, 1}));
    // Offsets 0, 2, 4 split the ranges below into words 29 to 35 and words 40 to 46, the latter
    // being the added quotation.
    EXPECT_EQ(vec(hits->markOffsets), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(vec(hits->markRanges), (std::vector<int>{29, 35, 40, 46}));

    // The index id is looked up for every call: without it, no ranges.
    ASSERT_TRUE(app->exec(QStringLiteral("delete from dtIndices where IndexName = 'poet'")));
    // The same processor and row as before; only the index row has gone. The text number is still
    // known, and all three lists are empty, the offsets without even a leading 0.
    const Ref<HitMarks> bare = poet->getHitText(r, int(row23));
    ASSERT_FALSE(bare.isNull());
    EXPECT_EQ(bare->textNumber, 23);
    EXPECT_TRUE(bare->markValues.isEmpty());
    EXPECT_TRUE(bare->markOffsets.isEmpty());
    EXPECT_TRUE(bare->markRanges.isEmpty());
    // The row count is the first index past the end and gives null.
    EXPECT_TRUE(poet->getHitText(r, r->rowCount()).isNull());
}

TEST_F(PoetTest, EntitiesInfoDescribesEachMarkedPoemWithItsSpeaker)
{
    Ref<MarksListInfo> info(new MarksListInfo());
    info->entityIds = {2, 3};
    // The reading pane asks from a pool thread.
    ASSERT_TRUE(QtConcurrent::run([&] { return poet->getEntitiesInfo(19, Ref<TextData>(), info); }).result());
    EXPECT_EQ(info->columnTitles, (QStringList{QStringLiteral("الشعر"), QStringLiteral("البحر"),
                                               QStringLiteral("كلمة الروى"), QStringLiteral("القائل")}));
    ASSERT_EQ(info->columnValues.size(), 2);
    // Poem 2 as quoted in text 19; the last field depends on the text as well as on the poem.
    EXPECT_EQ(info->columnValues[0],
              (QStringList{QStringLiteral("اللهم إن العيش عيش الآخره فاغفر للأنصار والمهاجره"), QStringLiteral("الرجز"),
                           QStringLiteral("المهاجره"), QStringLiteral("النبى صلى الله عليه وسلم")}));
    // "UnKnown" describes nothing.
    EXPECT_EQ(info->columnValues[1].at(1), QString(""));
    EXPECT_EQ(info->columnValues[1].at(3), QStringLiteral("المهاجرون والأنصار"));
    // Column 0, the poem's wording, is not a label, in contrast to the five generic kinds, which
    // label from column 0 on.
    EXPECT_EQ(info->labelColumns, (QList<int>{1, 2, 3}));

    // A poem the text does not quote: false, the values left as they were.
    Ref<MarksListInfo> other(new MarksListInfo());
    // Poem 1 exists but is quoted in texts 23 and 35, not in 19, so the failure concerns the pair
    // and not the poem.
    other->entityIds = {1};
    other->columnValues = {QStringList{QStringLiteral("old")}};
    EXPECT_FALSE(poet->getEntitiesInfo(19, Ref<TextData>(), other));
    EXPECT_EQ(other->columnValues, (QList<QStringList>{QStringList{QStringLiteral("old")}}));
    EXPECT_TRUE(other->labelColumns.isEmpty());
}

} // namespace
