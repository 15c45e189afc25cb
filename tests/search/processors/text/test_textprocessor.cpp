/*
 * Tests the full-text processor against a fake host and a fake engine that logs its calls. A query
 * makes sure the books are loaded, parses the words under option flags, keeps the parse for equal
 * term maps and gathers the hits of the books into a set of text numbers. getSearchResult turns
 * that set into rows, and the caller has to store its answer in the result's queryValues before
 * snippets or row hits can be drawn. Failures that stop the program arrive here as a thrown
 * FatalStop, whose message the tests compare.
 */
#include "textfakes.h"

#include "search/processors/text/textprocessor.h"
#include "search/result/searchresult.h"

#include <gtest/gtest.h>

namespace {

QueryTerm term(const QString& words, std::initializer_list<std::pair<const char*, const char*>> options = {})
{
    QueryTerm t{{QStringLiteral("_entityType"), QStringLiteral("text")}, {QStringLiteral("searchString"), words}};
    for (const auto& o : options)
        t.insert(QString::fromUtf8(o.first), QString::fromUtf8(o.second));
    return t;
}

// Construction is split in two: the processor's constructor already asks the engine for its
// dictionary, so a test sets up the host and engine first and calls make afterwards. Call make
// once per fixture, because the processor owns the engine and replacing the processor would
// destroy the engine that was just handed to the new one.
struct Fixture {
    FakeTextHost host;
    FakeEngine* engine = new FakeEngine; // owned by the processor
    std::unique_ptr<TextProcessor> processor;

    // Both of the host's books load unless a test narrows this set.
    Fixture() { engine->loadableBooks = {1, 2}; }
    TextProcessor& make(const QString& name = QStringLiteral("text"))
    {
        processor.reset(new TextProcessor(&host, &host, name, 1, engine));
        return *processor;
    }
};

// Reads the set back through toArray, so the expected lists below also fix the order of the
// numbers.
QList<int> members(const Ref<QueryResult>& r)
{
    QList<int> out;
    const Array<int> a = r->toArray();
    for (int i = 0; i < a.size(); ++i)
        out << a[i];
    return out;
}

QList<int> list(const Array<int>& a)
{
    QList<int> out;
    for (int i = 0; i < a.size(); ++i)
        out << a[i];
    return out;
}

} // namespace

TEST(TextProcessor, LoadsTheKindsDictionaryThenEveryBookThatHasACollectionAtTheFirstSearch)
{
    Fixture f;
    f.engine->loadableBooks = {2}; // book 1 has no collection: skipped
    // The name chooses the folder under collections, while the entity that is answered stays
    // "text", as the last check shows.
    f.make(QStringLiteral("content"));
    EXPECT_TRUE(f.processor->backgroundLoad());
    // The start reads the dictionary only; the collections wait for a search.
    EXPECT_EQ(f.engine->calls, (QStringList{"init /data/collections/content/dic"}));
    Ref<QueryResult> r;
    QString title;
    f.processor->query(term(QStringLiteral("صلاة")), r, title);
    f.processor->query(term(QStringLiteral("زكاة")), r, title);
    const QStringList books = f.engine->calls.filter(QStringLiteral("book "));
    // Book 1 is in the log although it does not load: the engine is asked for each book, and a
    // refusal does not keep the next one from being tried. Two queries leave one entry per book,
    // so loading is not repeated.
    EXPECT_EQ(books, (QStringList{"book 1 /data/collections/content/bukhari",
                                  "book 2 /data/collections/content/muslim"})); // once
    // Index 0 is the dictionary's init, so index 1 means that no look-up of words came before the
    // books.
    EXPECT_EQ(f.engine->calls.indexOf(books.first()), 1) << "loaded before the first look-up";
    EXPECT_EQ(f.processor->getResultEntityType(), QStringLiteral("text"));
}

TEST(TextProcessor, ADictionaryThatDoesNotLoadStopsTheProgram)
{
    Fixture f;
    f.engine->initOk = false;
    try {
        f.make();
        // FAIL returns from the test and throws nothing here, so the catch below sees only the
        // stop raised by the constructor.
        FAIL() << "constructed without a dictionary";
    } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.message, QStringLiteral("[TextProcessor::ctor] Failed to initialize Full-Text search runtime"));
    }
}

// The viewer leaves the dictionary to the collections' loading job: the
// processor is made without it, the job loads it first, and a dictionary
// that does not load is the job's failure, not a stop on the job's thread.
TEST(TextProcessor, ADictionaryLeftToTheLoadingJobIsLoadedFirstThere)
{
    for (const bool loads : {true, false}) {
        Fixture f;
        // This has to be set before make, since the constructor decides by it whether to read the
        // dictionary.
        f.host.dictionaryLater = true;
        f.engine->initOk = loads;
        f.make();
        EXPECT_TRUE(f.engine->calls.isEmpty()) << "nothing read while the processor is made";
        QList<int> told;
        EXPECT_EQ(f.processor->loadCollections([&told](int done, int total) { told << done << total; }), loads);
        EXPECT_EQ(f.processor->collectionsLoaded(), loads);
        // The double negation says that the second call gives the same answer as the first. The
        // exact call lists below then prove that it read nothing again, and the null argument
        // shows that progress reporting is optional.
        EXPECT_FALSE(f.processor->loadCollections(nullptr) != loads) << "once only";
        if (loads) {
            EXPECT_EQ(f.engine->calls,
                      (QStringList{"init /data/collections/text/dic", "book 1 /data/collections/text/bukhari",
                                   "book 2 /data/collections/text/muslim"}));
            // Progress is told once per book as done and total: (1, 2), then (2, 2).
            EXPECT_EQ(told, (QList<int>{1, 2, 2, 2}));
        } else {
            // After a failed dictionary no book is tried and no progress is told.
            EXPECT_EQ(f.engine->calls, (QStringList{"init /data/collections/text/dic"}));
            EXPECT_TRUE(told.isEmpty());
            try {
                // The job only returned false; the stop is raised when the engine is asked for,
                // with the same message as the constructor's.
                f.processor->engine(); // a search on the window's thread still stops the program
                FAIL() << "searched without a dictionary";
            } catch (const FatalStop& stop) {
                EXPECT_EQ(stop.message,
                          QStringLiteral("[TextProcessor::ctor] Failed to initialize Full-Text search runtime"));
            }
        }
    }
}

TEST(TextProcessor, OptionsGiveFlagsAndTheComposedTitle)
{
    // The flags are a sum: 1 for allWords, 2 for completeWords and 4 for exactSequence.
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> options;
        int flags;
        const char* title;
    };
    // Three rows hold rules that are easy to miss. Only the exact lower-case "true" switches an
    // option on, so "TRUE" and "True" leave the flags at 0. An exact sequence implies all words,
    // even against allWords "false", so 4 + 1 gives 5. A queryTitle replaces the composed title
    // but leaves the flags alone, here 2.
    const Case cases[] = {
        {{}, 0, "فهرس المتون عن (صلاة) بعض الكلمات ، متباعد ، كلمات جزئية"},
        {{{"allWords", "true"}}, 1, "فهرس المتون عن (صلاة) كل الكلمات ، متباعد ، كلمات جزئية"},
        {{{"allWords", "TRUE"}, {"completeWords", "True"}},
         0,
         "فهرس المتون عن (صلاة) بعض الكلمات ، متباعد ، كلمات جزئية"},
        {{{"exactSequence", "true"}, {"allWords", "false"}},
         5,
         "فهرس المتون عن (صلاة) كل الكلمات ، متقارب ، كلمات جزئية"},
        {{{"completeWords", "true"}}, 2, "فهرس المتون عن (صلاة) بعض الكلمات ، متباعد ، كلمات كاملة"},
        {{{"allWords", "true"}, {"exactSequence", "true"}, {"completeWords", "true"}},
         7,
         "فهرس المتون عن (صلاة) كل الكلمات ، متقارب ، كلمات كاملة"},
        {{{"queryTitle", "عنواني"}, {"completeWords", "true"}}, 2, "عنواني"},
    };
    for (const Case& c : cases) {
        // A new fixture per case gives each an empty call log and an empty parse cache.
        Fixture f;
        TextProcessor& p = f.make();
        Ref<QueryResult> r;
        QString title;
        const QVariant answer = p.query(term(QStringLiteral("صلاة"), c.options), r, title);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        ASSERT_TRUE(answer.canConvert<SSearchParameters*>());
        EXPECT_EQ(answer.value<SSearchParameters*>()->flags, c.flags) << c.title;
        // The flags must reach the engine as well as the returned parameters, so the log is
        // checked too.
        EXPECT_EQ(f.engine->calls.last(), QStringLiteral("words صلاة flags %1").arg(c.flags));
    }
}

TEST(TextProcessor, ALongSearchStringIsElidedInTheTitle)
{
    Fixture f;
    TextProcessor& p = f.make();
    // Thirty times five characters, less the trimmed last space, makes 149, long enough for
    // elideText to shorten it.
    const QString words = QString(QStringLiteral("كلمة ")).repeated(30).trimmed();
    Ref<QueryResult> r;
    QString title;
    p.query(term(words), r, title);
    EXPECT_TRUE(title.contains(QStringLiteral("(%1)").arg(elideText(words))));
    EXPECT_TRUE(title.contains(QStringLiteral(" ...)")));
}

TEST(TextProcessor, EqualTermMapsShareOneParse)
{
    Fixture f;
    TextProcessor& p = f.make();
    const QueryTerm a = term(QStringLiteral("صلاة"), {{"allWords", "true"}});
    // queryTitle does not change what is searched, yet it is part of the map and so makes a
    // different key.
    QueryTerm titled = a;
    titled.insert(QStringLiteral("queryTitle"), QStringLiteral("x"));
    Ref<QueryResult> r;
    QString title;
    const auto parses = [&] { return f.engine->calls.filter(QStringLiteral("words ")).size(); };

    SSearchParameters* first = p.query(a, r, title).value<SSearchParameters*>();
    SSearchParameters* again = p.query(a, r, title).value<SSearchParameters*>();
    // The pointers are compared, not the contents: an equal map has to give back the very same
    // parameters object.
    EXPECT_EQ(first, again);
    EXPECT_EQ(parses(), 1);
    EXPECT_EQ(p.findCachedParameters(a), 0);

    SSearchParameters* other = p.query(titled, r, title).value<SSearchParameters*>();
    EXPECT_NE(other, first);
    EXPECT_EQ(parses(), 2);
    // The cache index follows the order of first use, 0 for the first map and 1 for the second; -1
    // means never parsed.
    EXPECT_EQ(p.findCachedParameters(titled), 1);
    EXPECT_EQ(p.findCachedParameters(term(QStringLiteral("زكاة"))), -1);
}

TEST(TextProcessor, AQueryTheEngineCannotParseStopsTheProgram)
{
    Fixture f;
    TextProcessor& p = f.make();
    // Set after make, so the dictionary loads normally and only the parsing of the words fails.
    f.engine->wordIdsOk = false;
    Ref<QueryResult> r;
    QString title;
    try {
        p.query(term(QStringLiteral("صلاة")), r, title);
        FAIL() << "no stop";
    } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.message, QStringLiteral("[TextProcessor::query] failed to get wordIDs"));
    }
    // A failed parse must not stay in the cache, or a later equal query would get parameters that
    // were never completed.
    EXPECT_EQ(p.findCachedParameters(term(QStringLiteral("صلاة"))), -1);
}

TEST(TextProcessor, QueryCollectsTheRecordIdsOfEveryBook)
{
    Fixture f;
    f.engine->loadableBooks = {1, 2};
    const int a = f.engine->addRecord(1, 3, 4, {});
    const int b = f.engine->addRecord(1, 7, 4, {});
    const int c = f.engine->addRecord(2, 20, 4, {});
    const int outside = f.engine->addRecord(2, 99, 4, {}); // not an element of "text"
    // The hits are given out of order (b before a) to show that the answer is sorted by text
    // number, not by engine order.
    f.engine->hits = {{1, {b, a}}, {2, {c, outside}}};
    TextProcessor& p = f.make();
    Ref<QueryResult> r;
    QString title;
    p.query(term(QStringLiteral("صلاة")), r, title);
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(r->entity->name, QStringLiteral("text"));
    EXPECT_EQ(members(r), (QList<int>{3, 7, 20}));

    f.engine->failingSearch = {1}; // a failing book adds nothing
    p.query(term(QStringLiteral("زكاة")), r, title);
    // The earlier 3 and 7 are gone, so r is replaced by each query and not added to.
    EXPECT_EQ(members(r), (QList<int>{20}));
}

TEST(TextProcessor, SearchResultHasSnippetAndLocationColumnsOverTheRestrictedTexts)
{
    Fixture f;
    // Text 3 gets ten words with word 5 marked, which the snippet check below relies on.
    const int a = f.engine->addRecord(1, 3, 10, {5});
    const int b = f.engine->addRecord(1, 7, 4, {0});
    const int c = f.engine->addRecord(2, 20, 4, {1});
    f.engine->hits = {{1, {a, b}}, {2, {c}}};
    f.host.addText(3, 1);
    f.host.addText(7, 1);
    f.host.addText(20, 2);
    TextProcessor& p = f.make();

    // All three texts are hits, but 7 is outside the scope and must not become a row.
    Ref<QueryResult> scope = f.host.indexer->createEmptyResult(QStringLiteral("text"));
    scope->add(3);
    scope->add(20);
    const QueryTerms terms{term(QStringLiteral("صلاة"), {{"queryTitle", "ت"}})};
    Ref<SearchResult> result;
    QString title;
    const QVariant answer = p.getSearchResult(terms, 0, scope, result, title);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(title, QStringLiteral("ت"));
    EXPECT_EQ(result->entityType, QStringLiteral("text"));
    ASSERT_EQ(result->columnCount(), 2);
    EXPECT_EQ(result->columns[0]->title, QStringLiteral("النص"));
    EXPECT_EQ(result->columns[0]->kind, 2);
    EXPECT_EQ(result->columns[1]->title, QStringLiteral("الموطن"));
    EXPECT_EQ(result->columns[1]->kind, 1);
    EXPECT_EQ(result->columns[1]->entityType, QStringLiteral("text"));
    EXPECT_EQ(list(result->data[0]), (QList<int>{3, 20}));
    // Both columns carry the same text numbers; they differ in the kind of cell drawn from them.
    EXPECT_EQ(list(result->data[1]), (QList<int>{3, 20}));
    EXPECT_EQ(result->terms, terms);

    // Cells read the parsed query back from the result's first value.
    result->queryValues = {answer};
    EXPECT_EQ(p.getViewText(result, 1, 1, 1).parts, QStringList{"title 20"});
    const HighlightedString snippet = p.getViewText(result, 0, 0, 2);
    // Word 5 is shown with three words on either side, w2 to w8, and dots mark the cut at both
    // ends.
    EXPECT_EQ(snippet.parts, QStringList{"... w2 w3 w4 w5 w6 w7 w8 ..."});
    // The text column knows no kind 3, so the cell is empty rather than a failure.
    EXPECT_TRUE(p.getViewText(result, 0, 0, 3).isEmpty());
    // A value of another type gives an empty snippet, so a row without usable parameters can still
    // be drawn.
    result->queryValues = {QVariant(QStringLiteral("not parameters"))};
    EXPECT_TRUE(p.getViewText(result, 0, 0, 2).isEmpty());

    // Without a restriction every hit is a row.
    p.getSearchResult(terms, 0, Ref<QueryResult>(), result, title);
    EXPECT_EQ(list(result->data[0]), (QList<int>{3, 7, 20}));
}

TEST(TextProcessor, NoResultGivesNoSearchResultAndAnInvalidAnswer)
{
    FakeTextHost host;
    host.indexer = Ref<Indexer>(new Indexer); // no "text" entity to answer over
    auto* engine = new FakeEngine;
    TextProcessor p(&host, &host, QStringLiteral("text"), 1, engine);
    // The result starts out non-null on purpose: the check at the end then proves that the call
    // cleared it.
    Ref<SearchResult> result(
        new SearchResult(&host, QStringLiteral("text"), Array<Ref<ColumnDefinition>>(0), Array<int>(0)));
    QString title;
    const QVariant answer = p.getSearchResult({term(QStringLiteral("صلاة"))}, 0, Ref<QueryResult>(), result, title);
    EXPECT_FALSE(answer.isValid());
    EXPECT_TRUE(result.isNull());
}

// Snippets over records of words "w0" "w1" ...: the text and the highlighted
// (start, length) pairs.
TEST(TextProcessor, SnippetWindowsRunsAndMerging)
{
    struct Case {
        const char* what;
        int length;
        QList<int> marked;
        const char* text;
        QList<int> ranges;
    };
    // Ranges count characters of the finished text, dots included. In the first case "... " takes
    // 4 characters and w2 to w4 take 9, so w5 starts at 13. For words 2 and 9 the windows 0..5 and
    // 6..12 only touch, so they stay apart: 18 characters, six dots and a space put w6 at 25 and
    // w9 at 34.
    const Case cases[] = {
        {"one word in the middle", 10, {5}, "... w2 w3 w4 w5 w6 w7 w8 ...", {13, 2}},
        {"first word: no leading dots", 10, {0}, "w0 w1 w2 w3 ...", {0, 2}},
        {"run to the last word: no trailing dots", 10, {8, 9}, "... w5 w6 w7 w8 w9 ", {13, 5}},
        {"whole short record", 3, {0, 1, 2}, "w0 w1 w2 ", {0, 8}},
        {"2 and 5 share a window", 20, {2, 5}, "w0 w1 w2 w3 w4 w5 w6 w7 w8 ...", {6, 2, 15, 2}},
        {"2 and 9 get two windows", 20, {2, 9}, "w0 w1 w2 w3 w4 w5 ...... w6 w7 w8 w9 w10 w11 w12 ...", {6, 2, 34, 2}},
        {"nothing marked", 10, {}, "", {}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.engine->addRecord(1, 3, c.length, c.marked);
        f.host.addText(3, 1);
        TextProcessor& p = f.make();
        // Empty parameters are enough, because the fake engine takes the marked words from
        // addRecord and not from a parsed query.
        SSearchParameters params{nullptr, nullptr, 0, 0};
        const HighlightedString s = p.getHitText(3, &params);
        // Even with nothing marked there is one part, an empty string, so parts[0] and marks[0]
        // can be read in each case.
        ASSERT_EQ(s.parts.size(), 1) << c.what;
        EXPECT_EQ(s.parts[0], QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(list(s.marks[0]), c.ranges) << c.what;
        for (int i = 0; i + 1 < c.ranges.size(); i += 2) // a range covers whole words only
            EXPECT_TRUE(s.parts[0].mid(c.ranges[i], c.ranges[i + 1]).startsWith(QLatin1Char('w'))) << c.what;
    }
}

TEST(TextProcessor, SnippetStopsAfterFiveRuns)
{
    Fixture f;
    // Runs far apart, so none merge: seven windows would follow.
    f.engine->addRecord(1, 3, 100, {10, 20, 30, 40, 50, 60, 70});
    f.host.addText(3, 1);
    TextProcessor& p = f.make();
    SSearchParameters params{nullptr, nullptr, 0, 0};
    const HighlightedString s = p.getHitText(3, &params);
    // Ten numbers are five pairs of start and length.
    EXPECT_EQ(s.marks[0].size(), 10);
    EXPECT_TRUE(s.parts[0].contains(QStringLiteral(" w50 ")));
    // w57 would open the window of word 60, three words before it, so its absence shows that the
    // sixth run was not begun.
    EXPECT_FALSE(s.parts[0].contains(QStringLiteral("w57")));
    // The last window belongs to word 50 and ends three words later.
    EXPECT_TRUE(s.parts[0].endsWith(QStringLiteral("w53 ...")));

    // Runs close together merge into one window until the fifth.
    Fixture g;
    g.engine->addRecord(1, 3, 40, {2, 4, 6, 8, 10, 12, 14});
    g.host.addText(3, 1);
    TextProcessor& q = g.make();
    const HighlightedString m = q.getHitText(3, &params);
    EXPECT_EQ(m.marks[0].size(), 10);
    // The fifth run is word 10, so the text ends at w13. Word 12 is visible as context but carries
    // no mark, and 14 is not reached.
    EXPECT_EQ(m.parts[0], QStringLiteral("w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 ..."));
}

TEST(TextProcessor, AWordTheEngineCannotSpellIsLeftEmpty)
{
    Fixture f;
    f.engine->addRecord(1, 3, 3, {1});
    // 1001 is the key under which the fake engine keeps the spelling of w1.
    f.engine->words.remove(1001);
    f.host.addText(3, 1);
    TextProcessor& p = f.make();
    SSearchParameters params{nullptr, nullptr, 0, 0};
    const HighlightedString s = p.getHitText(3, &params);
    EXPECT_EQ(s.parts[0], QStringLiteral("w0  w2 "));
    // The unspelled word keeps its place: its range starts at 3, after "w0 ", and has length 0, so
    // later ranges are not shifted.
    EXPECT_EQ(list(s.marks[0]), (QList<int>{3, 0}));
}

TEST(TextProcessor, ATextWithoutARecordIndexStopsTheProgram)
{
    Fixture f;
    // The host knows the text but the engine was given no record for it, which is the mismatch
    // being tested.
    f.host.addText(3, 1);
    TextProcessor& p = f.make();
    SSearchParameters params{nullptr, nullptr, 0, 0};
    try {
        p.getHitText(3, &params);
        FAIL() << "no stop";
    } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.message, QStringLiteral("[TextProcessor::getHitText] IRTSearch->GetInternalRecordID failed"));
    }
}

TEST(TextProcessor, RowHitsMarkEveryRunAtTheTextsWordPositions)
{
    Fixture f;
    // Seven runs (more than a snippet shows); full-text word i stands for text word 2i + 1.
    const int rec = f.engine->addRecord(1, 3, 30, {0, 1, 5, 9, 12, 15, 18, 29});
    f.engine->hits = {{1, {rec}}};
    f.host.addText(3, 1);
    QStringList positions;
    for (int i = 0; i < 30; ++i)
        positions << QString::number(2 * i + 1);
    // The fifth argument is the list of positions, "1,3,5,...,59", which maps a full-text word
    // number to a word of the displayed text.
    f.host.textData.insert(3, Ref<TextData>(new TextData(3, QString(), QString(), QString(),
                                                         positions.join(QLatin1Char(',')), QString())));
    TextProcessor& p = f.make();
    Ref<SearchResult> result;
    QString title;
    const QueryTerms terms{term(QStringLiteral("صلاة"))};
    const QVariant answer = p.getSearchResult(terms, 0, Ref<QueryResult>(), result, title);
    ASSERT_FALSE(result.isNull());
    // The row's hits are worked out from the parsed query, so the answer has to be in place before
    // getHitText is called.
    result->queryValues = {answer};

    const Ref<HitMarks> hits = p.getHitText(result, 0);
    ASSERT_FALSE(hits.isNull());
    EXPECT_EQ(hits->entityType, QStringLiteral("text"));
    EXPECT_EQ(hits->textNumber, 3);
    // Pairs of first and last position, both inclusive. The run of words 0 and 1 becomes 1 and 3;
    // word 5 becomes 11 twice, since 2 * 5 + 1 = 11; word 29 becomes 59 twice.
    EXPECT_EQ(hits->markRanges, (QVector<int>{1, 3, 11, 11, 19, 19, 25, 25, 31, 31, 37, 37, 59, 59}));
    // Each offset is the index in markRanges where a run's pair begins, hence steps of two.
    EXPECT_EQ(hits->markOffsets, (QVector<int>{0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(hits->markValues, QVector<int>(7, 3));
    // There is one row, so row 1 is past the end and gives a null Ref instead of reading outside
    // the data.
    EXPECT_TRUE(p.getHitText(result, 1).isNull());
}
