// The verses processor over a small corpus: four texts, five verses, seven
// quotations (one verse quoted twice in one text, one range running past the
// text's last word).
#include "versesfixture.h"

#include "query/engine/indexer.h"
#include "search/processors/verses/versesprocessor.h"
#include "search/result/searchresult.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// FixtureHost splits this text at semicolons, so no statement may hold one inside a literal. Index
// 7 has the seven quotations. The last row belongs to index 3 but shares verse 2255 and text 10
// with them, so code that forgets to filter by index would take it for an eighth part.
const char kSchema[] =
    "create table dtIndices (IndexID integer, IndexName text);"
    "insert into dtIndices values (3, 'places');"
    "insert into dtIndices values (7, 'verses');"
    "create table dtRelations (IndexID integer, EntityID integer, TextNumber integer, RangeStart integer, "
    "RangeEnd integer);"
    // Stored out of order: the parts are numbered by verse, then range.
    "insert into dtRelations values (7, 112001, 30, 0, 2);"
    "insert into dtRelations values (7, 2255, 10, 10, 11);"
    "insert into dtRelations values (7, 2255, 10, 0, 3);"
    "insert into dtRelations values (7, 2005, 10, 6, 7);"
    "insert into dtRelations values (7, 2005, 30, 4, 4);"
    "insert into dtRelations values (7, 3005, 20, 1, 2);"
    "insert into dtRelations values (7, 1001, 40, 0, 5);"
    "insert into dtRelations values (3, 2255, 10, 4, 4)";

// GoogleTest builds a new fixture, and so a new host, for each TEST_F. That lets a test drop
// tables, cut the index file short or remove relations without touching the next one.
class VersesTest : public ::testing::Test {
protected:
    VersesTest() : host(QString::fromUtf8(kSchema)) {}

    // Runs after the host's constructor has executed the schema. The words are kept in memory
    // while the ranges are in the database, and the two must be changed together.
    void SetUp() override
    {
        // Word positions count from 0 and ranges include both ends: 0-3 is the first four words,
        // 6-7 the seventh and eighth, 10-11 the last two.
        host.addText(10, QStringList{QStringLiteral("اللَّهُ"), QStringLiteral("لَا"), QStringLiteral("إِلَهَ"),
                                     QStringLiteral("إِلَّا"), QStringLiteral("قال"), QStringLiteral("ثم"),
                                     QStringLiteral("وَاللَّهُ"), QStringLiteral("غَفُورٌ"), QStringLiteral("ثم"),
                                     QStringLiteral("قال"), QStringLiteral("اللَّهُ"), QStringLiteral("لَا")});
        host.addText(20, QStringList{QStringLiteral("قال"), QStringLiteral("رَبِّ"), QStringLiteral("زِدْنِي")});
        host.addText(30, QStringList{QStringLiteral("قُلْ"), QStringLiteral("هُوَ"), QStringLiteral("اللَّهُ"),
                                     QStringLiteral("و"), QStringLiteral("غَفُورٌ")});
        // Two words against a stored range of 0-5, which is the case of a range running past the
        // end.
        host.addText(40, QStringList{QStringLiteral("الْحَمْدُ"), QStringLiteral("لِلَّهِ")});
        makeIndexer(host.indexer);
    }

    // The catalogue's entities and relations; texts in reading order 20, 10, 30, 40.
    static void makeIndexer(const Ref<Indexer>& ix)
    {
        // The order of these ids is the reading order that result rows are later checked against,
        // so sorting them would break the row tests.
        addEntity(ix, QStringLiteral("text"), {20, 10, 30, 40});
        addEntity(ix, QStringLiteral("verses"), {1001, 2005, 2255, 3005, 112001});
        addEntity(ix, QStringLiteral("soura"), {1, 2, 3, 112});
        addRelation(ix, QStringLiteral("soura-verse"), QStringLiteral("soura"), QStringLiteral("verses"),
                    {{1, 1001}, {2, 2005}, {2, 2255}, {3, 3005}, {112, 112001}});
        // A text's verses in the order of its quotations.
        addRelation(ix, QStringLiteral("text-verses"), QStringLiteral("text"), QStringLiteral("verses"),
                    {{10, 2255}, {10, 2005}, {10, 2255}, {20, 3005}, {30, 112001}, {30, 2005}, {40, 1001}});
        // The inverse leads from a verse to its texts, for instance from 2005 to texts 10 and 30.
        ix->createInverse(QStringLiteral("text-verses"), QStringLiteral("text-verses-inverse"));
    }

    // Each call makes a new processor on the same host, so a second call in a test plays the part
    // of a later program start that finds the earlier file and registrations. The checks are
    // EXPECTs, so a processor that failed to load is still returned.
    Ref<VersesProcessor> loaded()
    {
        Ref<VersesProcessor> p(new VersesProcessor(&host, &host, QStringLiteral("verses"), 2));
        EXPECT_TRUE(p->backgroundLoad());
        EXPECT_TRUE(p->waitLoaded(QStringLiteral("test")));
        return p;
    }

    // Pairs are inserted in order into a map, so a repeated key keeps its last value.
    static QueryTerm term(const QList<QPair<QString, QString>>& pairs)
    {
        QueryTerm t{{QStringLiteral("_entityType"), QStringLiteral("verses")}};
        for (const auto& p : pairs)
            t.insert(p.first, p.second);
        return t;
    }

    // Processors are given this object's address and it has to outlive them. It does, because a
    // test's local variables are destroyed before the fixture.
    FixtureHost host;
};

TEST_F(VersesTest, FirstStartBuildsTheFileAndRegistersThePartsInVerseOrder)
{
    Ref<VersesProcessor> p = loaded();
    EXPECT_TRUE(QFile::exists(host.file(QStringLiteral("verses.ng"))));
    EXPECT_EQ(host.taskNames, QStringList{QStringLiteral("VersesProcessor::backgroundLoad")});
    // Each quoting text is parsed once although its parts are apart.
    EXPECT_EQ(host.textDataCalls, 4);

    // Part ids run from 1 without gaps, one for each row of index 7. The row of index 3 gets none.
    const Ref<Entity> parts = host.indexer->getEntity(QStringLiteral("verseParts"));
    ASSERT_FALSE(parts.isNull());
    EXPECT_EQ(QList<int>(parts->ids.data(), parts->ids.data() + parts->ids.size()), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    const Ref<Relation> toText = host.indexer->getRelation(QStringLiteral("verseParts-text"));
    const Ref<Relation> toVerse = host.indexer->getRelation(QStringLiteral("verseParts-verses"));
    ASSERT_FALSE(toText.isNull());
    ASSERT_FALSE(toVerse.isNull());
    QList<int> texts, verses;
    for (int k = 1; k <= 7; ++k) {
        // The size is asserted first because the next lines read element 0.
        ASSERT_EQ(toText->getTargets(k).size(), 1);
        texts << toText->getTargets(k)[0];
        verses << toVerse->getTargets(k)[0];
    }
    // Within a verse the start of the range decides, not the text number: 2005 is quoted at 4-4 in
    // text 30 and at 6-7 in text 10, so part 2 lies in text 30 and part 3 in text 10.
    EXPECT_EQ(texts, (QList<int>{40, 30, 10, 10, 10, 20, 30}));
    EXPECT_EQ(verses, (QList<int>{1001, 2005, 2005, 2255, 2255, 3005, 112001}));
    EXPECT_TRUE(host.indexer->isModified());

    // The parts' words without harakat; a range past the last word stops there.
    EXPECT_EQ(p->versesIndex.find({QStringLiteral("الله"), QStringLiteral("لا")}), (QList<int>{4, 5}));
    // Part 1 is the range 0-5 of the two-word text 40, and both of its words are indexed.
    EXPECT_EQ(p->versesIndex.find({QStringLiteral("الحمد"), QStringLiteral("لله")}), (QList<int>{1}));
    // This word stands at 4 and 9 in text 10 and at 0 in text 20, outside the verse ranges there.
    // Position 4 is covered by the row of index 3, so a hit here would mean that the index filter
    // is gone.
    EXPECT_TRUE(p->versesIndex.find({QStringLiteral("قال")}).isEmpty());
}

TEST_F(VersesTest, LaterStartReusesFileAndRegistrations)
{
    loaded();
    // Taken after the first load, so it already counts the relations that load registered. A
    // second start must not add them again.
    const int relations = host.indexer->relations.size();
    // The table is the source of the parts, so dropping it shows that the second load lives on the
    // saved file alone.
    ASSERT_TRUE(host.exec(QStringLiteral("drop table dtRelations")));
    // No build: the statement would fail now.
    Ref<VersesProcessor> again = loaded();
    EXPECT_EQ(host.indexer->relations.size(), relations);
    // The word is the last of part 2 (text 30, word 4) and the last of part 3 (text 10, word 7).
    EXPECT_EQ(again->versesIndex.find({QStringLiteral("غفور")}), (QList<int>{2, 3}));
}

TEST_F(VersesTest, DeletedFileIsRebuiltAndTheRegistrationsStay)
{
    loaded();
    // Keeps the relation of the first load, to show that rebuilding the file does not replace what
    // the indexer already has.
    const Ref<Relation> before = host.indexer->getRelation(QStringLiteral("verseParts-text"));
    ASSERT_TRUE(QFile::remove(host.file(QStringLiteral("verses.ng"))));
    Ref<VersesProcessor> again = loaded();
    EXPECT_TRUE(QFile::exists(host.file(QStringLiteral("verses.ng"))));
    EXPECT_EQ(host.indexer->getRelation(QStringLiteral("verseParts-text")), before);
    // Part 6 is words 1-2 of text 20. Finding it under the same number shows that the rebuilt file
    // still fits the registrations that were kept.
    EXPECT_EQ(again->versesIndex.find({QStringLiteral("رب"), QStringLiteral("زدني")}), (QList<int>{6}));
}

TEST_F(VersesTest, ModesAndSelections)
{
    Ref<VersesProcessor> p = loaded();
    // One search and what it must give: the mode number, the verses selected and the texts that
    // quote them.
    struct Case {
        QList<QPair<QString, QString>> keys;
        int mode;
        std::set<int> verses;
        std::set<int> texts;
    };
    const QString S = QStringLiteral("souraNum"), N = QStringLiteral("ayaNumber"), W = QStringLiteral("ayaPart");
    // The mode tells which keys count: 0 none, 1 surah, 2 all three, 3 surah and words, 4 surah
    // and verse number, 5 verse number, 6 words, 7 verse number and words. Surah 0 counts as no
    // surah, and a verse number that is not numeric as no number. Surah 2 with verse 255 becomes
    // id 2255, while verse 5 alone takes 2005 and 3005. Words match whole, in order and inside one
    // part, so verse 2005, quoted in text 10 with a joined prefix, is not found by the bare word.
    const QList<Case> cases = {
        {{{S, "0"}}, 0, {1001, 2005, 2255, 3005, 112001}, {10, 20, 30, 40}},
        {{{S, "2"}}, 1, {2005, 2255}, {10, 30}},
        {{{S, "200"}}, 1, {}, {}},
        {{{S, "2"}, {N, "255"}, {W, QStringLiteral("الله لا")}}, 2, {2255}, {10}},
        {{{S, "112"}, {W, QStringLiteral("الله")}}, 3, {112001}, {30}},
        {{{S, "2"}, {N, "255"}}, 4, {2255}, {10}},
        {{{S, "0"}, {N, "5"}}, 5, {2005, 3005}, {10, 20, 30}},
        {{{N, QStringLiteral("٢٥٥")}}, 5, {2255}, {10}},
        // Ids are surah x 1000 + verse: 1005 must not reach surah 2's verse 5.
        {{{N, "1005"}}, 5, {}, {}},
        {{{S, "0"}, {N, "abc"}}, 0, {1001, 2005, 2255, 3005, 112001}, {10, 20, 30, 40}},
        {{{W, QStringLiteral("الله")}}, 6, {2255, 112001}, {10, 30}},
        {{{W, QStringLiteral("  غفور  ")}}, 6, {2005}, {10, 30}},
        {{{W, QStringLiteral("لا الله")}}, 6, {}, {}},
        {{{W, QStringLiteral("مكة")}}, 6, {}, {}},
        {{{W, QStringLiteral("الله لا إله إلا قال")}}, 6, {}, {}},
        {{{S, "0"}, {N, "1"}, {W, QStringLiteral("الله")}}, 7, {112001}, {30}},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a case cannot pass on results left by the one before.
        Ref<QueryResult> texts, verses;
        QString title;
        const QVariant v = p->query(term(c.keys), texts, verses, title);
        const QString label = c.keys.isEmpty() ? QString() : c.keys.first().second;
        EXPECT_EQ(v.toInt(), c.mode) << qPrintable(label);
        // The static function has to reach the same mode from the term alone, without a loaded
        // index.
        EXPECT_EQ(VersesProcessor::queryMode(term(c.keys)), c.mode) << qPrintable(label);
        EXPECT_EQ(members(verses), c.verses) << qPrintable(label);
        EXPECT_EQ(members(texts), c.texts) << qPrintable(label);
        // members() gives an empty set for a null result too, so this check is what tells a search
        // that found nothing from one that gave no result object.
        ASSERT_FALSE(texts.isNull());
        EXPECT_EQ(texts->entity->name, QStringLiteral("text"));
        // The one-result form answers the same texts.
        Ref<QueryResult> only;
        EXPECT_EQ(p->query(term(c.keys), only, title).toInt(), c.mode);
        EXPECT_EQ(members(only), c.texts);
    }
}

TEST_F(VersesTest, Titles)
{
    Ref<VersesProcessor> p = loaded();
    const QString S = QStringLiteral("souraNum"), N = QStringLiteral("ayaNumber"), W = QStringLiteral("ayaPart");
    // Twenty words of four letters and a space, 99 characters after trimming. The title keeps the
    // first 69, which are 13 x 5 + 4, so exactly fourteen words, and then the dots.
    const QString longWords = QStringLiteral("الله ").repeated(20).trimmed();
    // A title is put together as words, then verse number, then surah, with the entry for all
    // surahs when none is chosen. Numbers are trimmed, a number that cannot be read is left out,
    // surah 300 leaves empty brackets because the table has no such name, and a queryTitle key
    // replaces the whole title.
    const QList<QPair<QList<QPair<QString, QString>>, QString>> cases = {
        {{{S, "2"}}, QStringLiteral("فهرس الآيات عن سورة (البقرة)")},
        {{{S, "0"}, {N, " 5 "}}, QStringLiteral("فهرس الآيات عن الآية رقم (5) (كل السور)")},
        {{{S, "0"}}, QStringLiteral("فهرس الآيات عن (كل السور)")},
        {{{S, "0"}, {N, "abc"}}, QStringLiteral("فهرس الآيات عن (كل السور)")},
        {{{S, "112"}, {N, "1"}, {W, QStringLiteral("قل هو")}},
         QStringLiteral("فهرس الآيات عن (قل هو) في الآية رقم (1) سورة (الإخلاص)")},
        {{{S, "300"}}, QStringLiteral("فهرس الآيات عن سورة ()")},
        // Typed words are put in once, never read as places.
        {{{W, QStringLiteral("%2 %4")}}, QStringLiteral("فهرس الآيات عن (%2 %4) في (كل السور)")},
        {{{W, longWords}}, QStringLiteral("فهرس الآيات عن (%1) في (كل السور)").arg(longWords.left(69) + " ...")},
        {{{S, "2"}, {QStringLiteral("queryTitle"), QStringLiteral("عنوان")}}, QStringLiteral("عنوان")},
    };
    for (const auto& c : cases) {
        Ref<QueryResult> texts, verses;
        QString title;
        p->query(term(c.first), texts, verses, title);
        EXPECT_EQ(title, c.second);
    }
}

TEST_F(VersesTest, ResultRowsFollowReadingOrderAndQuotations)
{
    Ref<VersesProcessor> p = loaded();
    Ref<SearchResult> result;
    QString title;
    const QueryTerms terms{term({{QStringLiteral("souraNum"), "0"}})};
    EXPECT_EQ(p->getSearchResult(terms, 0, Ref<QueryResult>(), result, title).toInt(), 0);
    ASSERT_FALSE(result.isNull());
    ASSERT_EQ(result->columnCount(), 3);
    EXPECT_EQ(result->entityType, QStringLiteral("verses"));
    const QStringList titles{QStringLiteral("السورة"), QStringLiteral("الآية"), QStringLiteral("الموطن")};
    const QStringList types{QStringLiteral("verses"), QStringLiteral("verses"), QStringLiteral("text")};
    // The kind decides how a cell is shown: for a verse id, kind 1 gives the surah's name and kind
    // 2 the verse number.
    const QList<int> kinds{1, 2, 1};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(result->columns[c]->title, titles.at(c));
        EXPECT_EQ(result->columns[c]->entityType, types.at(c));
        EXPECT_EQ(result->columns[c]->kind, kinds.at(c));
    }
    // Texts go in the order 20, 10, 30, 40, and within a text the rows follow text-verses. Text 10
    // gives 2255, 2005, 2255, so a verse quoted twice has two rows.
    EXPECT_EQ(column(result->data, 0), (QList<int>{3005, 2255, 2005, 2255, 112001, 2005, 1001}));
    // Both columns hold the same verse id. What differs on screen comes from their kinds.
    EXPECT_EQ(column(result->data, 1), column(result->data, 0));
    EXPECT_EQ(column(result->data, 2), (QList<int>{20, 10, 10, 10, 30, 30, 40}));
    EXPECT_EQ(result->terms, terms);

    // Restricted to texts 10 and 40, and to the verses of surah 2.
    Ref<QueryResult> scope = host.indexer->createEmptyResult(QStringLiteral("text"));
    // The scope lists text ids. Text 10 keeps its three rows and text 40 its one, while texts 20
    // and 30 drop out.
    scope->addList({10, 40});
    EXPECT_EQ(p->getSearchResult(terms, 0, scope, result, title).toInt(), 0);
    EXPECT_EQ(column(result->data, 2), (QList<int>{10, 10, 10, 40}));
    const QueryTerms surah2{term({{QStringLiteral("souraNum"), "2"}})};
    p->getSearchResult(surah2, 0, Ref<QueryResult>(), result, title);
    // Without the scope but with surah 2, verse 112001 of text 30 is filtered out and its
    // neighbour 2005 stays.
    EXPECT_EQ(column(result->data, 0), (QList<int>{2255, 2005, 2255, 2005}));
    EXPECT_EQ(column(result->data, 2), (QList<int>{10, 10, 10, 30}));
    EXPECT_EQ(title, QStringLiteral("فهرس الآيات عن سورة (البقرة)"));
}

TEST_F(VersesTest, CellsHitsAndEntityInfo)
{
    Ref<VersesProcessor> p = loaded();
    Ref<SearchResult> result;
    QString title;
    p->getSearchResult({term({{QStringLiteral("souraNum"), "2"}})}, 0, Ref<QueryResult>(), result, title);
    // The rows below are read by number, so a wrong count has to stop the test here.
    ASSERT_EQ(result->rowCount(), 4);

    // The digits of a verse number follow the default locale, so it is switched for these two
    // calls. It is restored before the checks, because the default is shared by the whole process
    // and would reach later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const HighlightedString surah = p->getViewText(result, 0, 0, 1);
    const HighlightedString verse = p->getViewText(result, 1, 0, 2);
    QLocale::setDefault(before);
    EXPECT_EQ(surah.parts, QStringList{QStringLiteral("البقرة")});
    EXPECT_EQ(surah.marks.size(), 0);
    // The marks must be an empty array rather than a null one, even when nothing is highlighted.
    EXPECT_FALSE(surah.marks.isNull());
    EXPECT_EQ(verse.parts, QStringList{QStringLiteral("٢٥٥")});
    // The last argument is the kind, and 3 is not one the verse columns use.
    EXPECT_TRUE(p->getViewText(result, 0, 0, 3).isEmpty());
    // Row 9 is past the four rows and gives an empty cell.
    EXPECT_TRUE(p->getViewText(result, 0, 9, 1).isEmpty());

    // Row 0 is verse 2255 in text 10: both of its quotations there are marked.
    const Ref<HitMarks> hits = p->getHitText(result, 0);
    ASSERT_FALSE(hits.isNull());
    EXPECT_EQ(hits->textNumber, 10);
    EXPECT_EQ(hits->entityType, QStringLiteral("verses"));
    // One value for each quotation. Quotation k owns the part of markRanges from markOffsets[k] up
    // to markOffsets[k+1], so two quotations need three offsets.
    EXPECT_EQ(hits->markValues, (QVector<int>{2255, 2255}));
    EXPECT_EQ(hits->markOffsets, (QVector<int>{0, 2, 4}));
    // First and last word of each quotation, in the order the rows were inserted: 10-11 is stored
    // before 0-3 and is not sorted to the back.
    EXPECT_EQ(hits->markRanges, (QVector<int>{10, 11, 0, 3}));
    // Row 2 is the second quotation of the same verse in the same text. Marks belong to the pair
    // of verse and text, so it gets the same ones as row 0.
    EXPECT_EQ(p->getHitText(result, 2)->markRanges, hits->markRanges);
    EXPECT_EQ(p->getHitText(result, 3)->markRanges, (QVector<int>{4, 4}));
    // Row numbers end at 3, and a row past the end gives null.
    EXPECT_TRUE(p->getHitText(result, 4).isNull());

    Ref<MarksListInfo> info(new MarksListInfo);
    // An id splits into id / 1000 and id % 1000: 500 is surah 0, verse 500, and 115001 is surah
    // 115, verse 1. The name table does have an entry at 0, for all surahs, and it must not appear
    // as the surah of a verse.
    info->entityIds = {2255, 112001, 500, 115001};
    // The null text data shows that names and numbers are worked out from the ids alone.
    EXPECT_TRUE(p->getEntitiesInfo(10, Ref<TextData>(), info));
    EXPECT_EQ(info->columnTitles, (QStringList{QStringLiteral("السورة"), QStringLiteral("رقم الآية")}));
    ASSERT_EQ(info->columnValues.size(), 4);
    EXPECT_EQ(info->columnValues.at(0), (QStringList{QStringLiteral("البقرة"), QStringLiteral("255")}));
    EXPECT_EQ(info->columnValues.at(1), (QStringList{QStringLiteral("الإخلاص"), QStringLiteral("1")}));
    // No surah 0 or 115: no name.
    EXPECT_EQ(info->columnValues.at(2), (QStringList{QString(), QStringLiteral("500")}));
    EXPECT_EQ(info->columnValues.at(3), (QStringList{QString(), QStringLiteral("1")}));
    EXPECT_EQ(info->labelColumns, (QList<int>{0, 1}));
}

TEST_F(VersesTest, HitsWithoutTheIndexHaveNoMarks)
{
    Ref<VersesProcessor> p = loaded();
    Ref<SearchResult> result;
    QString title;
    p->getSearchResult({term({{QStringLiteral("souraNum"), "2"}})}, 0, Ref<QueryResult>(), result, title);
    // With the row gone, getIndexID() of the host returns -1. This happens after the search, so
    // the result rows are intact and just the ranges cannot be looked up.
    ASSERT_TRUE(host.exec(QStringLiteral("delete from dtIndices where IndexName = 'verses'")));
    const Ref<HitMarks> hits = p->getHitText(result, 0);
    // The text can still be opened at this row: the object and its text number are there and the
    // three mark arrays are empty.
    ASSERT_FALSE(hits.isNull());
    EXPECT_EQ(hits->textNumber, 10);
    EXPECT_TRUE(hits->markValues.isEmpty());
    EXPECT_TRUE(hits->markOffsets.isEmpty());
    EXPECT_TRUE(hits->markRanges.isEmpty());
}

TEST_F(VersesTest, UnreadableOrDamagedFileLeavesTheProcessorUnloaded)
{
    loaded();
    const QString path = host.file(QStringLiteral("verses.ng"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // Makes sure that something is left after five bytes are cut off, so that the file is damaged
    // and not empty.
    ASSERT_GT(bytes.size(), 12);
    {
        // The inner block closes the file, which flushes it before the processor reads it.
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bytes.left(bytes.size() - 5));
    }
    LogCapture log;
    // Made by hand because loaded() expects the load to succeed.
    Ref<VersesProcessor> p(new VersesProcessor(&host, &host, QStringLiteral("verses"), 2));
    // True here means that loading was started. Whether the file could be read is known from
    // waitLoaded(), whose argument names the caller in the log.
    ASSERT_TRUE(p->backgroundLoad());
    EXPECT_FALSE(p->waitLoaded(QStringLiteral("where")));
    // Refused and removed, so the next start builds it again.
    EXPECT_FALSE(QFile::exists(path));

    Ref<QueryResult> texts, verses;
    QString title = QStringLiteral("unchanged");
    // An invalid QVariant is the sign of no answer, as 0 is a valid mode. The result references
    // and the title must stay as the caller passed them.
    EXPECT_FALSE(p->query(term({{QStringLiteral("souraNum"), "2"}}), texts, verses, title).isValid());
    EXPECT_TRUE(texts.isNull());
    EXPECT_EQ(title, QStringLiteral("unchanged"));
    Ref<SearchResult> result;
    EXPECT_FALSE(p->getSearchResult({term({})}, 0, Ref<QueryResult>(), result, title).isValid());
    EXPECT_TRUE(result.isNull());
    // The bracketed text is the full signature of query(), so changing its declaration means
    // changing this string.
    EXPECT_TRUE(log.text().contains(QStringLiteral(
        "[virtual QVariant VersesProcessor::query(QMap<QString, QString>, Ref<QueryResult>&, Ref<QueryResult>&, "
        "QString&)]::VersesProcessor not loaded")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("[where]::VersesProcessor not loaded")));

    // Cells need the index; hits and the info of a text do not.
    Array<Ref<ColumnDefinition>> columns(3);
    for (int c = 0; c < 3; ++c)
        columns[c] = Ref<ColumnDefinition>(new ColumnDefinition(QString(), QStringLiteral("verses"), 1));
    // An unloaded processor gives no search result, so one is put together here to reach the
    // functions that take one.
    Ref<SearchResult> made(new SearchResult(&host, QStringLiteral("verses"), columns, Array<int>(0)));
    Array<Array<int>> data(3);
    // Data is stored by column: one row, with verse 2255 in the first two columns and text 10 in
    // the third.
    data[0] = Array<int>(QList<int>{2255});
    data[1] = data[0];
    data[2] = Array<int>(QList<int>{10});
    ASSERT_TRUE(made->setData(data, {term({})}, 0));
    EXPECT_TRUE(p->getViewText(made, 0, 0, 1).isEmpty());
    EXPECT_EQ(p->getHitText(made, 0)->markRanges, (QVector<int>{10, 11, 0, 3}));
    Ref<MarksListInfo> info(new MarksListInfo);
    info->entityIds = {3005};
    EXPECT_TRUE(p->getEntitiesInfo(20, Ref<TextData>(), info));
    EXPECT_EQ(info->columnValues.at(0).at(0), QStringLiteral("آل عمران"));

    // The damaged file was removed above, so this start builds a new one and the parts have their
    // old numbers.
    Ref<VersesProcessor> rebuilt = loaded();
    EXPECT_EQ(rebuilt->versesIndex.find({QStringLiteral("غفور")}), (QList<int>{2, 3}));
}

TEST_F(VersesTest, BuildFailuresFailTheLoad)
{
    {
        // There is no dtRelations table, so reading the quotations fails. The load must stop
        // before it registers the parts or adds a background task.
        FixtureHost broken("create table dtIndices (IndexID integer, IndexName text)");
        makeIndexer(broken.indexer);
        VersesProcessor p(&broken, &broken, QStringLiteral("verses"), 2);
        EXPECT_FALSE(p.backgroundLoad());
        EXPECT_TRUE(broken.indexer->getEntity(QStringLiteral("verseParts")).isNull());
        EXPECT_TRUE(broken.taskNames.isEmpty());
    }
    {
        // No "verses" entity to lead to: the file stays, the load fails.
        FixtureHost noVerses(QString::fromUtf8(kSchema));
        addEntity(noVerses.indexer, QStringLiteral("text"), {20, 10, 30, 40});
        // This host has the quotations but no words, so getTextData() returns null for each text.
        // The build still writes its file, and the load fails later, when the relation to the
        // verses is to be made.
        VersesProcessor p(&noVerses, &noVerses, QStringLiteral("verses"), 2);
        EXPECT_FALSE(p.backgroundLoad());
        EXPECT_TRUE(QFile::exists(noVerses.file(QStringLiteral("verses.ng"))));
        EXPECT_TRUE(noVerses.indexer->getRelation(QStringLiteral("verseParts-verses")).isNull());
    }
}

TEST_F(VersesTest, MissingRelationsGiveNoResult)
{
    Ref<VersesProcessor> p = loaded();
    // Result rows are listed from text-verses, so without it there is no result at all. The
    // removals in this test add up, as the same host is used throughout.
    host.indexer->removeRelation(host.indexer->getRelation(QStringLiteral("text-verses")));
    Ref<SearchResult> result;
    QString title;
    EXPECT_FALSE(p->getSearchResult({term({{QStringLiteral("souraNum"), "2"}})}, 0, Ref<QueryResult>(), result, title)
                     .isValid());
    EXPECT_TRUE(result.isNull());

    host.indexer->removeRelation(host.indexer->getRelation(QStringLiteral("verseParts-text")));
    Ref<QueryResult> texts, verses;
    // Words are still found in the index, but the parts can no longer be led to their texts. The
    // mode is returned as usual and both sets are empty.
    EXPECT_EQ(p->query(term({{QStringLiteral("ayaPart"), QStringLiteral("الله")}}), texts, verses, title).toInt(), 6);
    EXPECT_TRUE(members(texts).empty());
    EXPECT_TRUE(members(verses).empty());

    host.indexer->removeRelation(host.indexer->getRelation(QStringLiteral("soura-verse")));
    // Cleared because the call above may have set it, and the null check below must see what this
    // last call does.
    texts = Ref<QueryResult>();
    EXPECT_FALSE(p->query(term({{QStringLiteral("souraNum"), "2"}}), texts, verses, title).isValid());
    EXPECT_TRUE(texts.isNull());
}

} // namespace
