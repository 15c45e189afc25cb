// Query evaluation against the brute-force oracle, over the text fixture and
// over the sample data that the build writes.
#include "ftsoracle.h"
#include "tests/testutil/testdata.h"
#include "ftstestutil.h"

#include <QMap>
#include <QTextCodec>
#include <map>
#include <set>
#include <sqlite3.h>

namespace {

// What the oracle works from. Both maps use the same collection id as the engine, and the position
// of a word list in recordWords is compared directly with the record index the engine returns, so
// records must be appended in the order in which they were written to the index.
struct Corpus {
    QMap<qint32, QString> collectionNames;        // collection id -> name
    QMap<qint32, QList<QStringList>> recordWords; // collection id -> words per record index
};

// Builds an index from the text fixture and loads it back, keeping the same records as word lists
// for the oracle. dir is declared before engine, so it is destroyed after it and the index folder
// outlives the engine that loaded from it.
struct FixtureIndex {
    QTemporaryDir dir;
    CRTSearch engine;
    Corpus corpus;

    // Writes first, then loads the dictionary, then each collection. Problems are reported with
    // ADD_FAILURE because the fatal ASSERT macros return from the function and cannot be used in a
    // constructor; construction therefore runs on after a failure.
    FixtureIndex()
    {
        FtsIndexWriter w;
        QMap<QString, qint32> ids;
        const QList<FixtureRecord> records = loadFixture();
        if (records.size() < 10)
            ADD_FAILURE() << "text fixture missing";
        for (const FixtureRecord& r : records) {
            if (!ids.contains(r.collection)) {
                // Ids count up from 1 in order of first appearance. The size is read before the
                // insertion, so the first collection gets 0 + 1 = 1 and the next 1 + 1 = 2; on the
                // following line the size has already grown and equals the id just given.
                ids.insert(r.collection, ids.size() + 1);
                corpus.collectionNames.insert(ids.size(), r.collection);
            }
            w.addText(r.collection, r.id, r.text);
            // Must stay in step with addText: the nth record added to a collection is the nth word
            // list here, and tests treat that position as the engine's record index.
            corpus.recordWords[ids.value(r.collection)].append(oracle::words(r.text));
        }
        QString error;
        if (!w.write(dir.path(), &error))
            ADD_FAILURE() << qPrintable(error);
        if (!engine.Initialize(dir.path() + "/dic"))
            ADD_FAILURE() << "dictionary did not load";
        // The writer names each collection's files after the collection, while the engine knows it
        // by number, so this is where the name and the id are tied together.
        for (auto it = ids.constBegin(); it != ids.constEnd(); ++it)
            if (!engine.AddCollection(it.value(), dir.path() + "/" + it.key()))
                ADD_FAILURE() << "collection did not load";
    }
};

// Hits and marks of every collection must equal the oracle's; answers the number of hits.
int expectOracle(CRTSearch& engine, const Corpus& corpus, const QString& query, int flags)
{
    int total = 0;
    SCOPED_TRACE(QString("query \"%1\" flags %2").arg(query).arg(flags).toStdString());
    // Starts with no terms; GetWordIDs fills in the term arrays and the count, and
    // rtsFreeParameters releases them once the last search with them is done.
    SSearchParameters p{nullptr, nullptr, 0, flags};
    // The three flag bits are independent: 1 asks for all words, 2 for complete words, 4 for the
    // exact sequence. So 5 is a phrase that may match inside words, and 7 is a phrase of whole
    // words.
    const oracle::Query q{oracle::terms(query), bool(flags & 1), bool(flags & 2), bool(flags & 4)};
    // A query without a letter is no query, as a blank one.
    EXPECT_EQ(engine.GetWordIDs(query, &p), !q.terms.isEmpty());
    if (q.terms.isEmpty())
        return 0;
    EXPECT_EQ(p.termCount, q.terms.size());
    if (p.termCount != q.terms.size())
        return 0;
    // The corpus drives the comparison, so every collection id in it must also have been loaded
    // into the engine. A collection with an empty list is still searched and must give no hits.
    for (auto it = corpus.recordWords.constBegin(); it != corpus.recordWords.constEnd(); ++it) {
        quint32* hits = nullptr;
        int count = 0;
        EXPECT_TRUE(engine.Search(it.key(), &p, &hits, &count));
        // Search hands over an array that the caller must free, so the hits are copied out first.
        // With a count of 0 the range is empty and so is the vector.
        std::vector<quint32> got(hits, hits + count);
        total += count;
        free(hits);
        std::vector<quint32> want;
        // Every record is put to the oracle, hit or not, so a record the engine misses shows up as
        // well as one it adds. Indexes are collected in rising order, which means the later
        // comparison also requires the engine's hits to be sorted and without duplicates.
        for (int r = 0; r < it->size(); ++r) {
            bool hit = false;
            QVector<int> marks = oracle::marks(q, it->at(r), &hit);
            if (hit)
                want.push_back(quint32(r));
            // With both arrays null the call only answers the number of words in the record. This
            // is checked for records that are not hits too.
            const int n = engine.GetHitMarks(it.key(), &p, quint32(r), nullptr, nullptr);
            EXPECT_EQ(n, it->at(r).size()) << "record " << r;
            // Marks are compared for hits only. The length check also keeps a wrong or negative
            // count from being used as a buffer size just below.
            if (!hit || n != it->at(r).size())
                continue;
            // This inner got holds the marks of one record and hides the outer got, which still
            // holds the hit list and is compared after the loop.
            std::vector<int> ids(static_cast<size_t>(n)), got(static_cast<size_t>(n));
            engine.GetHitMarks(it.key(), &p, quint32(r), ids.data(), got.data());
            EXPECT_EQ(QVector<int>(got.begin(), got.end()), marks) << "marks of record " << r;
        }
        EXPECT_EQ(got, want) << "collection " << qPrintable(corpus.collectionNames.value(it.key()));
    }
    // Has to follow the loop, since every collection is searched with the same term lists.
    rtsFreeParameters(&p);
    return total;
}

// Every combination of the three flag bits, from any word matched anywhere (0) to a phrase of
// whole words (7).
const int kAllFlags[] = {0, 1, 2, 3, 4, 5, 6, 7};

} // namespace

TEST(FtsQuery, FixtureMatchesTheOracle)
{
    // One index serves the whole test; only the engine's tuning values change between passes, so
    // the answers must not.
    FixtureIndex f;
    const QStringList queries = {
        "الأعمال", // with and without harakat in the texts, and with a tatweel
        "الأَعْمَالُ", // the text's own harakat
        "الأَعمال", // some of them
        "الأعمال بالنيات",
        "بالنيات الأعمال", // order matters only for the phrase
        "إنما الأعمال بالنيات",
        "الأعمال الخواتيم", // second term matches only inside a word
        "ما",
        "ما ما",
        "ما ما ما ما",
        "م",
        "مَ",
        "ُ", // one character, a haraka alone
        "من",
        "لم",
        "سلم",
        "مسلم",
        "المسلم",
        "يؤمن بالله",
        "يؤمن",
        "الدين النصيحة",
        "ه",
        "ال",
        "لل",
        "للّه",
        "q",
        "الأعمال q", // a letter of the alphabet that no word has
    };
    // Candidate words checked one by one, then the trie walked for every term.
    for (size_t limit : {size_t(1) << 30, size_t(0)}) {
        SCOPED_TRACE(limit ? "words checked" : "trie walked");
        f.engine.setCandidateLimit(limit);
        // Counted anew for each candidate limit, so neither way of searching can hide behind the
        // other's hits.
        int answered = 0;
        for (const QString& q : queries)
            for (int flags : kAllFlags)
                answered += expectOracle(f.engine, f.corpus, q, flags) > 0;
        // 27 queries with 8 flag values make 216 cases a pass, and a case counts once however many
        // records it finds.
        EXPECT_GT(answered, 150); // most cases find something, so the comparison has substance
    }
    // A phrase's candidates shared among threads, a few each.
    f.engine.setPhraseShare(1);
    for (const QString& q : queries)
        for (int flags : {5, 7})
            expectOracle(f.engine, f.corpus, q, flags);
}

TEST(FtsQuery, HarakatAreSkippableOnlyInTheText)
{
    FixtureIndex f;
    // Runs the query over all collections and turns the record indexes into the ids given to
    // addText. QMap keys come in rising order, so ids are listed collection by collection, and the
    // expected lists below depend on that order.
    auto hits = [&](const QString& q, int flags) {
        SSearchParameters p{nullptr, nullptr, 0, flags};
        EXPECT_TRUE(f.engine.GetWordIDs(q, &p));
        std::vector<qint32> ids;
        for (qint32 c : f.corpus.recordWords.keys()) {
            quint32* h = nullptr;
            int n = 0;
            if (f.engine.Search(c, &p, &h, &n))
                for (int i = 0; i < n; ++i) {
                    qint32 id = 0;
                    // Search answers positions within a collection; this call turns one into the
                    // record's own id, so it needs the same collection the hit came from.
                    f.engine.GetRecordID(c, qint32(h[i]), &id);
                    ids.push_back(id);
                }
            free(h);
        }
        rtsFreeParameters(&p);
        return ids;
    };
    const int exact = SearchAllWords | SearchExactSequence;
    // Typed without harakat, the phrase finds three records, whatever marks their texts carry.
    // Typed with full harakat on the next line it narrows to record 1, because a mark in the query
    // must be present in the text.
    EXPECT_EQ(hits("الأعمال بالنيات", exact), (std::vector<qint32>{1, 6, 11}));
    EXPECT_EQ(hits("الأَعْمَالُ بِالنِّيَّاتِ", exact), (std::vector<qint32>{1}));
    // With complete words alone, letters inside a longer word do not count, so a short query such
    // as the one on the next line stays limited to the records that have it as a word of its own.
    EXPECT_EQ(hits("الدين", SearchCompleteWords), (std::vector<qint32>{4, 15}));
    EXPECT_EQ(hits("من", SearchCompleteWords), (std::vector<qint32>{2, 5, 14}));
}

// What a typist or a pasted text writes differently from the texts: alef and a
// madda mark for alef with madda, a tatweel stretching a word.
TEST(FtsQuery, MaddaAsAMarkAndTatweelFindTheTexts)
{
    FixtureIndex f;
    // Here a query that is refused gives an empty list instead of a failure, which is why the
    // caller checks that the expected list is not empty.
    auto hits = [&](const QString& q) {
        SSearchParameters p{nullptr, nullptr, 0, SearchAllWords | SearchCompleteWords};
        std::vector<qint32> ids;
        if (!f.engine.GetWordIDs(q, &p))
            return ids;
        for (qint32 c : f.corpus.recordWords.keys()) {
            quint32* h = nullptr;
            int n = 0;
            if (f.engine.Search(c, &p, &h, &n))
                for (int i = 0; i < n; ++i) {
                    qint32 id = 0;
                    f.engine.GetRecordID(c, qint32(h[i]), &id);
                    ids.push_back(id);
                }
            free(h);
        }
        rtsFreeParameters(&p);
        return ids;
    };
    // Each pair is one word in two spellings, written as code points because the difference hardly
    // shows on screen: U+0627 U+0653 against the single U+0622, or one and two U+0640 against
    // none.
    const struct {
        const char* typed;
        const char* asTheTextsWriteIt;
    } cases[] = {
        {"\u0627\u0644\u0627\u0653\u062e\u0631", "\u0627\u0644\u0622\u062e\u0631"}, // الآخر, madda as a mark
        {"\u0628\u0627\u0644\u0640\u0644\u0647", "\u0628\u0627\u0644\u0644\u0647"}, // بالـله
        {"\u0648\u0627\u0644\u0640\u0640\u064a\u0648\u0645", "\u0648\u0627\u0644\u064a\u0648\u0645"}, // والــيوم
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asTheTextsWriteIt);
        // The expected records come from the engine itself, searched with the texts' spelling. The
        // test thus claims that both spellings are equal, not which records they find.
        const std::vector<qint32> expected = hits(QString::fromUtf8(c.asTheTextsWriteIt));
        // Without this, two spellings that both find nothing would compare equal and pass.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(hits(QString::fromUtf8(c.typed)), expected);
    }
}

TEST(FtsQuery, UnknownBytesGiveTermsWithoutWords)
{
    FixtureIndex f;
    // The unknown term stands first in two queries and last in the third, so that its place in the
    // term arrays is tested as well.
    for (const char* q : {"# الأعمال", "ζ الأعمال", "الأعمال ؟"}) {
        SCOPED_TRACE(q);
        SSearchParameters p{nullptr, nullptr, 0, 0};
        ASSERT_TRUE(f.engine.GetWordIDs(QString::fromUtf8(q), &p));
        ASSERT_EQ(p.termCount, 2);
        // Index of the unknown term: 1 if the query starts with the known word, otherwise 0. With
        // two terms, 1 - unknown is then the index of the known one.
        const int unknown = QString::fromUtf8(q).startsWith(QString::fromUtf8("الأعمال")) ? 1 : 0;
        EXPECT_EQ(p.counts[unknown], 0);
        // An unknown term still takes up its place in the arrays, with a count of 0 and a null
        // list, so code that walks the terms must go by the count before reading the list.
        EXPECT_EQ(p.wordIds[unknown], nullptr);
        EXPECT_GT(p.counts[1 - unknown], 0);
        // Any word: the known term's records; all words: nothing.
        quint32* h = nullptr;
        int n = 0;
        ASSERT_TRUE(f.engine.Search(1, &p, &h, &n));
        EXPECT_EQ(n, 2);
        free(h);
        // The terms are not looked up again: Search reads the flags at the time of the call, so
        // the same lists now answer the stricter question. One term without words makes that
        // impossible to satisfy, and 2 hits become 0.
        p.flags = SearchAllWords;
        ASSERT_TRUE(f.engine.Search(1, &p, &h, &n));
        EXPECT_EQ(n, 0);
        free(h);
        rtsFreeParameters(&p);
    }
    // The tables are not grown: the same byte is unknown the second time too.
    SSearchParameters p{nullptr, nullptr, 0, 0};
    ASSERT_TRUE(f.engine.GetWordIDs(QString::fromUtf8("# ما"), &p));
    EXPECT_EQ(p.counts[0], 0);
    // -1 means that the character has no place in the alphabet; looking it up in earlier queries
    // must not have added it.
    EXPECT_EQ(f.engine.tokenizerTables()->alphabetIndexOf('#'), -1);
    rtsFreeParameters(&p);
}

TEST(FtsQuery, EmptyQueriesHaveNoTerms)
{
    FixtureIndex f;
    // An empty string, one blank and a run of blanks all have to be refused.
    for (const char* q : {"", " ", "    "}) {
        SSearchParameters p{nullptr, nullptr, 0, 1};
        EXPECT_FALSE(f.engine.GetWordIDs(QString::fromLatin1(q), &p)) << '"' << q << '"';
        // A refused query leaves the parameters as they were initialised, so there is nothing to
        // release here.
        EXPECT_EQ(p.termCount, 0);
        EXPECT_EQ(p.wordIds, nullptr);
    }
}

TEST(FtsQuery, HitMarksOfPhrases)
{
    FixtureIndex f;
    // Record 5 of the first collection: "من كان يؤمن بالله واليوم الآخر ...".
    SSearchParameters p{nullptr, nullptr, 0, SearchAllWords | SearchExactSequence};
    ASSERT_TRUE(f.engine.GetWordIDs(QString::fromUtf8("كان يؤمن بالله"), &p));
    // Record indexes start at 0, so the fifth record is 4. The call with null arrays gives the
    // length needed for the buffers.
    const int n = f.engine.GetHitMarks(1, &p, 4, nullptr, nullptr);
    ASSERT_EQ(n, 10);
    // Marks start at -1, a value the expected results do not contain, so an entry that was never
    // written can be told from one written as 0.
    std::vector<int> ids(n), marks(n, -1);
    EXPECT_EQ(f.engine.GetHitMarks(1, &p, 4, ids.data(), nullptr), n); // marks untouched
    EXPECT_EQ(marks, std::vector<int>(n, -1));
    f.engine.GetHitMarks(1, &p, 4, ids.data(), marks.data());
    // The phrase covers positions 1 to 3: one word before it and six after it stay 0, which makes
    // up the ten words of the record.
    EXPECT_EQ(marks, (std::vector<int>{0, 4, 4, 4, 0, 0, 0, 0, 0, 0}));
    QString word;
    // The word ids line up with the marks, position by position. The dictionary gives back the
    // word as the text has it, with its harakat, though the query was typed without them.
    f.engine.GetWordString(&word, quint32(ids[1]));
    EXPECT_EQ(word, QString::fromUtf8("كَانَ"));
    rtsFreeParameters(&p);

    // The phrase's first two words at the very end of the record, without the third.
    SSearchParameters q{nullptr, nullptr, 0, SearchAllWords | SearchExactSequence};
    ASSERT_TRUE(f.engine.GetWordIDs(QString::fromUtf8("النصيحة الدين"), &q));
    quint32* h = nullptr;
    int count = 0;
    ASSERT_TRUE(f.engine.Search(1, &q, &h, &count));
    EXPECT_EQ(count, 0);
    free(h);
    // Filled with -1 again, so the zeros expected below must have been written by the call.
    // GetHitMarks is asked here about a record that the search did not return.
    std::vector<int> m4(2, -1), i4(2);
    f.engine.GetHitMarks(1, &q, 3, i4.data(), m4.data());
    EXPECT_EQ(m4, (std::vector<int>{0, 0}));
    rtsFreeParameters(&q);
}

namespace {

// Record ids of every collection that the engine finds for a query as given.
std::map<qint32, std::set<int>> engineHits(CRTSearch& engine, const QList<qint32>& collections, const QString& query,
                                           int flags)
{
    // The sets hold the record indexes that Search returns, not ids translated by GetRecordID, so
    // callers can compare them with their loop counters. A refused query gives an empty map.
    std::map<qint32, std::set<int>> out;
    SSearchParameters p{nullptr, nullptr, 0, flags};
    if (!engine.GetWordIDs(query, &p))
        return out;
    for (qint32 c : collections) {
        quint32* h = nullptr;
        int n = 0;
        // Indexing the map creates the entry, so a collection searched without hits has an empty
        // set, while one whose search failed has none.
        if (engine.Search(c, &p, &h, &n))
            out[c].insert(h, h + n);
        free(h);
    }
    rtsFreeParameters(&p);
    return out;
}

// The sample texts as the full-text writer took them, by book (REFID).
struct SampleTexts {
    QString data;
    QList<QStringList> books;                 // REFID, access name
    QMap<qint32, QList<QStringList>> entries; // per book: head-word entries per record
    // Reads everything into memory and closes the database. False means that the database is
    // absent, cannot be opened or lists no books, and the callers then skip their test.
    bool load()
    {
        data = qEnvironmentVariable("ZVN_SAMPLE_DATA");
        sqlite3* h = nullptr;
        if (!QFile::exists(data + "/6.bin")
            || sqlite3_open_v2((data + "/6.bin").toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return false;
        // If the statement cannot be prepared, s stays null, the loop is not entered and
        // finalizing null does nothing, so the result is an empty list. A NULL column becomes a
        // null string, which keeps the columns at their places.
        auto rows = [&](const char* sql) {
            QList<QStringList> out;
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
            while (s && sqlite3_step(s) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < sqlite3_column_count(s); ++c)
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
                out << row;
            }
            sqlite3_finalize(s);
            return out;
        };
        books = rows("select REFID, REFAccessName from dtReferences order by REFID");
        // The order matters: within a book, the position of a row becomes the record index that is
        // compared with the engine's hits.
        for (const QStringList& t : rows("select t.REFID, x.clearedText from dtText t join dtXmlText x "
                                         "on x.TextNumber = t.TextNumber order by t.REFID, t.TextNumber"))
            entries[t[0].toInt()].append(t[1].split(' ', Qt::SkipEmptyParts));
        sqlite3_close(h);
        return !books.isEmpty();
    }
};

} // namespace

// On the texts written in windows-1256 characters alone, the folding only adds
// hits, and each added hit comes from what it folds (final yeh and alef maksura
// alike, marks in either order): the folded rules find it, today's do not.
TEST(FtsQuery, FoldingKeepsEveryHitOfThePlainTexts)
{
    SampleTexts sample;
    if (!sample.load())
        GTEST_SKIP() << "no sample database";
    CRTSearch engine;
    ASSERT_TRUE(engine.Initialize(sample.data + "/collections/text/dic"));
    QList<qint32> books;
    for (const QStringList& b : sample.books) {
        // The REFID serves as the collection id and the access name as the name of its files, so a
        // hit's collection leads straight to sample.entries.
        ASSERT_TRUE(engine.AddCollection(b[0].toInt(), sample.data + "/collections/text/" + b[1]));
        books << b[0].toInt();
    }
    QTextCodec* codec = QTextCodec::codecForName("windows-1256");
    // True only if every character of the record exists in windows-1256. Records with any other
    // character are left out of the comparison between old and new rules.
    auto plain = [&](const QStringList& words) { return codec->canEncode(words.join(' ')); };
    struct Case {
        const char* query;
        bool adds; // does the folding add hits on this corpus?
    };
    const Case cases[] = {
        {"في", true},  // the corpus writes فى: a final yeh typed as the text would have it in ي
        {"على", true}, // alef maksura also stands for a yeh inside a word: عليه
        {"النبي", true}, {"الله", false},   {"قال رسول الله", false}, {"حدثنا", false},
        {"عَلَيْهِ", false}, {"الصّلاة", false}, {"رسول", false},          {"شَدِيدُ", false},
    };
    for (const Case& c : cases) {
        // 4 and 6, the phrase bit without the all-words bit, are not tried here.
        for (int flags : {0, 1, 2, 3, 5, 7}) {
            SCOPED_TRACE(QString("query \"%1\" flags %2").arg(QString::fromUtf8(c.query)).arg(flags).toStdString());
            const QString query = QString::fromUtf8(c.query);
            const auto got = engineHits(engine, books, query, flags);
            int added = 0, plainRecords = 0;
            for (qint32 b : books) {
                const QList<QStringList>& records = sample.entries.value(b);
                for (int r = 0; r < records.size(); ++r) {
                    if (!plain(records[r]))
                        continue;
                    ++plainRecords;
                    // The old rules get the query split at blanks and the raw entries, without the
                    // steps oracle::terms and oracle::positions that the folding oracle needs.
                    const bool before =
                        oracle::legacy::hit(query.split(' '), records[r], flags & 1, flags & 2, flags & 4);
                    // The count check comes first because at() throws for a book that has no entry
                    // in the map.
                    const bool now = got.count(b) && got.at(b).count(r);
                    EXPECT_TRUE(!before || now) << "record " << r << " of book " << b << " lost";
                    if (now && !before) {
                        ++added;
                        bool folded = false;
                        // The last argument is the one expectOracle reads as the hit flag. A
                        // record that only the engine finds must therefore be a hit for the
                        // folding oracle too; the returned marks are not needed.
                        oracle::marks(
                            oracle::Query{oracle::terms(query), bool(flags & 1), bool(flags & 2), bool(flags & 4)},
                            oracle::positions(records[r]), &folded);
                        EXPECT_TRUE(folded) << "record " << r << " of book " << b << " gained without a fold";
                    }
                }
            }
            // Guards against an empty comparison, in which no record would be plain and nothing
            // could be lost or gained.
            EXPECT_GT(plainRecords, 30);
            // A query marked as adding nothing must gain no record with any of the flags. For the
            // others a gain is required only with flags 0, the loosest search, since the stricter
            // ones may rule the added records out again.
            if (!c.adds) {
                EXPECT_EQ(added, 0);
            } else if (flags == 0) {
                EXPECT_GT(added, 0);
            }
        }
    }
}

// The two texts that quote the Fatiha and al-Kawthar as the mushaf writes them
// (texts 40 and 41): what a reader types or pastes, against the folding oracle,
// and each query finds its text.
TEST(FtsQuery, QuranicScriptMatchesTheOracle)
{
    SampleTexts sample;
    if (!sample.load())
        GTEST_SKIP() << "no sample database";
    CRTSearch engine;
    ASSERT_TRUE(engine.Initialize(sample.data + "/collections/text/dic"));
    Corpus corpus;
    QList<qint32> books;
    for (const QStringList& b : sample.books) {
        const qint32 id = b[0].toInt();
        ASSERT_TRUE(engine.AddCollection(id, sample.data + "/collections/text/" + b[1]));
        corpus.collectionNames.insert(id, b[1]);
        // The entries are turned into word positions once here, so expectOracle can use them like
        // the fixture's word lists.
        for (const QStringList& r : sample.entries.value(id))
            corpus.recordWords[id].append(oracle::positions(r));
        books << id;
    }
    struct Case {
        // Written as code points so that the order of the marks can be seen, for instance kasra
        // U+0650 before shadda U+0651, which is what some of the cases are about.
        const char16_t* query;
        int text; // the text it must find with any flags but a whole-word phrase that it is not
        const char* what;
    };
    const Case cases[] = {
        {u"\u0627\u0644\u0644\u0647", 40, "الله typed with alef"},
        {u"\u0671\u0644\u0644\u0651\u064E\u0647\u0650", 41, "ٱللَّهِ pasted, alef wasla"},
        {u"\u0631\u064E\u0628\u0650\u0651", 40, "رَبِّ typed kasra before shadda"},
        {u"\u0631\u0628 \u0627\u0644\u0639\u0627\u0644\u0645\u064A\u0646", 40, "رب العالمين: article and a typed alef"},
        {u"\u0631\u0628 \u0671\u0644\u0639\u0644\u0645\u064A\u0646", 40, "رب ٱلعلمين: wasla, no alef"},
        {u"\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u0627\u0644\u0631\u062D\u0645\u0646 "
         u"\u0627\u0644\u0631\u062D\u064A\u0645",
         41, "بسم الله الرحمن الرحيم"},
        {u"\u0628\u0650\u0633\u0652\u0645\u0650", 41, "sukun typed as U+0652"},
        {u"\u0628\u0650\u0633\u06E1\u0645\u0650", 41, "sukun as the mushaf's U+06E1"},
        {u"\u0627\u0644\u0631\u062D\u0645\u0627\u0646", 40, "الرحمان: alef for the superscript alef"},
        {u"\u0645\u0627\u0644\u0643 \u064A\u0648\u0645 \u0627\u0644\u062F\u064A\u0646", 40, "مالك يوم الدين"},
        {u"\u0645\u0644\u0643 \u064A\u0648\u0645 \u0627\u0644\u062F\u064A\u0646", 40, "ملك يوم الدين"},
        {u"\u0645\u064E\u0670\u0644\u0650\u0643\u0650 \u064A\u064E\u0648\u06E1\u0645\u0650 "
         u"\u0671\u0644\u062F\u0651\u0650\u064A\u0646\u0650",
         40, "the verse pasted"},
        {u"\u0645\u064E\u0627\u0644\u0650\u0643\u0650", 40, "مَالِكِ with its alef written"},
        {u"\u0627\u0644\u0635\u0631\u0627\u0637 \u0627\u0644\u0645\u0633\u062A\u0642\u064A\u0645", 40,
         "الصراط المستقيم"},
        {u"\u0627\u0644\u0636\u0627\u0644\u064A\u0646", 40, "الضالين: the madda sign left out"},
        {u"\u0625\u064A\u0627\u0643 \u0646\u0639\u0628\u062F", 40, "إياك نعبد"},
        {u"\u0641\u064E\u0635\u064E\u0644\u0650\u0651", 41, "فَصَلِّ kasra before shadda"},
        {u"\u0623\u0639\u0637\u064A\u0646\u0627\u0643 \u0627\u0644\u0643\u0648\u062B\u0631", 41, "أعطيناك الكوثر"},
        {u"\u0641\u064A", 40, "في: the text writes فى"},
        {u"\u0639\u0644\u064A\u0647\u0645", 40, "عليهم"},
    };
    for (const Case& c : cases) {
        const QString query = QString::fromUtf16(c.query);
        SCOPED_TRACE(c.what);
        // As in the fixture test, both ways of finding words are compared with the oracle, for
        // each query and all eight flag values.
        for (size_t limit : {size_t(1) << 30, size_t(0)}) {
            engine.setCandidateLimit(limit);
            for (int flags : kAllFlags)
                expectOracle(engine, corpus, query, flags);
        }
        // The loop above leaves the limit at 0; the check that follows runs with a value between
        // the two extremes.
        engine.setCandidateLimit(2048);
        qint32 index = -1;
        // engineHits gives record indexes, so the text number has to be translated before it can
        // be looked for in the sets.
        ASSERT_TRUE(engine.GetInternalRecordID(c.text, &index));
        for (int flags : {0, 1, 3, 7}) {
            const auto hits = engineHits(engine, books, query, flags);
            bool found = false;
            for (const auto& b : hits)
                found = found || b.second.count(index);
            // The one exception: في as a whole-word phrase is allowed to miss its text. With flags
            // 0, 1 and 3 it still has to find it.
            const bool wholeWordPhrase = flags == 7 && query == QString::fromUtf16(u"\u0641\u064A");
            EXPECT_TRUE(found || wholeWordPhrase) << "flags " << flags;
        }
    }
}

// The sample data folder of the build: the collections of both kinds against
// the database's own texts and titles.
TEST(FtsQuery, SampleDataMatchesTheOracle)
{
    const QString data = testutil::sampleData();
    const QString db = data + "/6.bin";
    // Unlike the tests that use SampleTexts, this one fails when the database is not there instead
    // of being skipped.
    if (!QFile::exists(db))
        FAIL() << "no sample database in " << qPrintable(data);
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto rows = [&](const char* sql) {
        QList<QStringList> out;
        sqlite3_stmt* s = nullptr;
        // A statement that cannot be prepared fails the test and shows its SQL; s is then null and
        // the list stays empty.
        EXPECT_EQ(sqlite3_prepare_v2(h, sql, -1, &s, nullptr), SQLITE_OK) << sql;
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
            out << row;
        }
        sqlite3_finalize(s);
        return out;
    };
    const auto books = rows("select REFID, REFAccessName from dtReferences order by REFID");
    const auto texts = rows("select t.REFID, x.clearedText from dtText t join dtXmlText x "
                            "on x.TextNumber = t.TextNumber order by t.REFID, t.TextNumber");
    // Titles have their own order, by place in the book and then by ID, and their position within
    // a book is the record index in the content collections.
    const auto titles = rows("select REFID, NodeTitle from dtContentIndex order by REFID, StartSerial, ID");
    sqlite3_close(h);
    ASSERT_FALSE(books.isEmpty());

    for (const QString& kind : {QStringLiteral("text"), QStringLiteral("content")}) {
        SCOPED_TRACE(kind.toStdString());
        CRTSearch engine;
        ASSERT_TRUE(engine.Initialize(data + "/collections/" + kind + "/dic"));
        Corpus corpus;
        for (const QStringList& b : books) {
            ASSERT_TRUE(engine.AddCollection(b[0].toInt(), data + "/collections/" + kind + "/" + b[1]));
            corpus.collectionNames.insert(b[0].toInt(), b[1]);
            // Indexing alone creates an empty list, so a book without any records is still
            // searched and must give no hits.
            corpus.recordWords[b[0].toInt()];
        }
        // The two kinds differ in how a record becomes words: a text is already a row of entries
        // parted by blanks, while a title is running text that the oracle has to split itself.
        for (const QStringList& t : kind == "text" ? texts : titles)
            corpus.recordWords[t[0].toInt()].append(
                kind == "text" ? oracle::positions(t[1].split(' ', Qt::SkipEmptyParts)) : oracle::words(t[1]));
        const QStringList queries = kind == "text" ? QStringList{"الأعمال بالنيات",
                                                                 "إِنَّمَا الأَعْمَالُ بِالنِّيَّاتِ",
                                                                 "النبي",
                                                                 "قال رسول الله",
                                                                 "عن",
                                                                 "ع",
                                                                 "حدثنا",
                                                                 "الله",
                                                                 "صلاة الصلاة"}
                                                   : QStringList{"كتاب", "باب", "الإيمان", "ب", "كتاب الإيمان"};
        // Declared inside the loop, so the text and the content collections must each find
        // something.
        int found = 0;
        for (const QString& q : queries)
            for (int flags : kAllFlags)
                found += expectOracle(engine, corpus, q, flags);
        EXPECT_GT(found, 0);
    }
}

// More than 65536 words: record word ids no longer fit 16 bits, and every
// query path must still agree with the oracle.
TEST(FtsQuery, LargeDictionaryMatchesTheOracle)
{
    const QString letters = QString::fromUtf8("ابتثجحخدذرزسشصضطظعغفقكلمنهوي");
    // 28 letters in three places and 3 in the last give 28 * 28 * 28 * 3 = 65856 different words,
    // only 320 above the 16-bit limit. Dropping a single letter would bring the test below it.
    QStringList vocabulary;
    for (QChar a : letters)
        for (QChar b : letters)
            for (QChar c : letters)
                for (QChar d : QString::fromUtf8("اوي"))
                    vocabulary << QString(a) + b + c + d;
    ASSERT_GT(vocabulary.size(), 65536);
    FtsIndexWriter w;
    Corpus corpus;
    corpus.collectionNames.insert(1, "big");
    const int perRecord = 120;
    // 65856 words at 120 a record make 549 records; mid() stops at the end of the list, so the
    // last one has the remaining 96.
    for (int r = 0; r * perRecord < vocabulary.size(); ++r) {
        QStringList words = vocabulary.mid(r * perRecord, perRecord);
        // The three words are not in the vocabulary, whose words all have four letters and end in
        // one of three others. Records divisible by both 7 and 5, such as 0 and 35, get both
        // additions, so both phrases occur in them.
        if (r % 7 == 0)
            words << QString::fromUtf8("قال") << QString::fromUtf8("رسول") << QString::fromUtf8("الله");
        if (r % 5 == 0)
            words << QString::fromUtf8("رسول") << QString::fromUtf8("قال");
        // The record's id is r + 1, but its index in the engine and in the corpus is r.
        w.addWords("big", r + 1, words);
        corpus.recordWords[1].append(oracle::positions(words));
    }
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(w.write(dir.path(), &error)) << qPrintable(error);
    CRTSearch engine;
    ASSERT_TRUE(engine.Initialize(dir.path() + "/dic"));
    ASSERT_TRUE(engine.AddCollection(1, dir.path() + "/big"));
    int found = 0;
    // The last two queries have three letters, so among the generated words they occur only inside
    // longer ones: flags 1 and 5 can find them there, while 3 and 7 ask for whole words.
    for (const char* q : {"قال رسول الله", "رسول قال", "بتث", "يوي"})
        for (int flags : {1, 3, 5, 7})
            found += expectOracle(engine, corpus, QString::fromUtf8(q), flags);
    EXPECT_GT(found, 0);
    // Reads the first record back as text, which checks the way from stored word ids to words
    // without a query.
    EXPECT_EQ(engine.GetRecordText(1, 0).split(' ', Qt::SkipEmptyParts).mid(0, 3), corpus.recordWords[1][0].mid(0, 3));
}
