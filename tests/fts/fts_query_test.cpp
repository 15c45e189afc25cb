// Query evaluation against the brute-force oracle, over the text fixture and
// over the sample data that the build writes.
#include "ftsoracle.h"
#include "tests/testutil/testdata.h"
#include "ftstestutil.h"

#include <QMap>
#include <sqlite3.h>

namespace {

// The expected side of each comparison: plain word lists that the oracle searches without the
// engine. A record's place in its list is the record index, from 0, that the engine reports.
struct Corpus {
    QMap<qint32, QString> collectionNames;          // collection id -> name
    QMap<qint32, QList<QStringList>> recordWords;   // collection id -> words per record index
};

// Writes the text fixture as an index and loads it back, so queries run over the files as the
// engine reads them. A constructor cannot use the ASSERT macros, which return from the function,
// so failures are added to the test's result instead.
struct FixtureIndex {
    // Declared before the engine, so it is destroyed after it: the folder is removed only when the
    // engine is gone.
    QTemporaryDir dir;
    CRTSearch engine;
    Corpus corpus;

    FixtureIndex()
    {
        FtsIndexWriter w;
        QMap<QString, qint32> ids;
        const QList<FixtureRecord> records = loadFixture();
        if (records.size() < 10)
            ADD_FAILURE() << "text fixture missing";
        for (const FixtureRecord& r : records) {
            if (!ids.contains(r.collection)) {
                // Collections are numbered from 1 in order of first appearance. For the first one
                // size() is 0 and the id is 1; after the insert size() is 1, so the next line can
                // use it as the same id.
                ids.insert(r.collection, ids.size() + 1);
                corpus.collectionNames.insert(ids.size(), r.collection);
            }
            // The index and the corpus get each record in the same order; otherwise the engine's
            // record indexes would point at other words than the oracle's.
            w.addText(r.collection, r.id, r.text);
            corpus.recordWords[ids.value(r.collection)].append(oracle::words(r.text));
        }
        QString error;
        if (!w.write(dir.path(), &error))
            ADD_FAILURE() << qPrintable(error);
        if (!engine.Initialize(dir.path() + "/dic"))
            ADD_FAILURE() << "dictionary did not load";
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
    SSearchParameters p{nullptr, nullptr, 0, flags};
    EXPECT_TRUE(engine.GetWordIDs(query, &p));
    // Bits 1, 2 and 4 of the flags become the oracle's three switches in turn; flags 5, for
    // example, sets the first and the third.
    const oracle::Query q{oracle::words(query), bool(flags & 1), bool(flags & 2), bool(flags & 4)};
    EXPECT_EQ(p.termCount, q.terms.size());
    // With a different number of terms the two sides answer different questions, so hits and marks
    // are not compared.
    if (p.termCount != q.terms.size())
        return 0;
    for (auto it = corpus.recordWords.constBegin(); it != corpus.recordWords.constEnd(); ++it) {
        quint32* hits = nullptr;
        int count = 0;
        EXPECT_TRUE(engine.Search(it.key(), &p, &hits, &count));
        // The hit array belongs to the caller, who releases it with free(); the copy is compared
        // after the marks have been checked.
        std::vector<quint32> got(hits, hits + count);
        total += count;
        free(hits);
        std::vector<quint32> want;
        // Records are tried in rising order, so the engine must report its hits in rising order
        // too, each one once.
        for (int r = 0; r < it->size(); ++r) {
            bool hit = false;
            QVector<int> marks = oracle::marks(q, it->at(r), &hit);
            if (hit)
                want.push_back(quint32(r));
            // Without arrays the call only answers the number of words in the record, which sizes
            // the arrays below. It must be right for records that are no hit as well.
            const int n = engine.GetHitMarks(it.key(), &p, quint32(r), nullptr, nullptr);
            EXPECT_EQ(n, it->at(r).size()) << "record " << r;
            // Marks are compared for hits alone; what the engine marks in other records is not
            // checked here.
            if (!hit || n != it->at(r).size())
                continue;
            // This got holds marks and hides the outer list of hits, which is visible again after
            // the loop.
            std::vector<int> ids(static_cast<size_t>(n)), got(static_cast<size_t>(n));
            engine.GetHitMarks(it.key(), &p, quint32(r), ids.data(), got.data());
            EXPECT_EQ(QVector<int>(got.begin(), got.end()), marks) << "marks of record " << r;
        }
        EXPECT_EQ(got, want) << "collection " << qPrintable(corpus.collectionNames.value(it.key()));
    }
    rtsFreeParameters(&p);
    return total;
}

// All combinations of the three flag bits, so each query runs under eight rules.
const int kAllFlags[] = {0, 1, 2, 3, 4, 5, 6, 7};

} // namespace

TEST(FtsQuery, FixtureMatchesTheOracle)
{
    FixtureIndex f;
    const QStringList queries = {
        "الأعمال",                  // with and without harakat in the texts, and with a tatweel
        "الأَعْمَالُ",               // the text's own harakat
        "الأَعمال",                  // some of them
        "الأعمال بالنيات",
        "بالنيات الأعمال",           // order matters only for the phrase
        "إنما الأعمال بالنيات",
        "الأعمال الخواتيم",          // second term matches only inside a word
        "ما", "ما ما", "ما ما ما ما",
        "م", "مَ", "ُ",               // one character, a haraka alone
        "من", "لم", "سلم", "مسلم", "المسلم",
        "يؤمن بالله", "يؤمن", "الدين النصيحة",
        "ه", "ال", "لل", "للّه",
        "q", "الأعمال q",            // a letter of the alphabet that no word has
    };
    // Counts cases with at least one hit, not the hits themselves. The 27 queries under 8 flag
    // values make 216 cases.
    int answered = 0;
    for (const QString& q : queries)
        for (int flags : kAllFlags)
            answered += expectOracle(f.engine, f.corpus, q, flags) > 0;
    EXPECT_GT(answered, 150); // most cases find something, so the comparison has substance
}

TEST(FtsQuery, HarakatAreSkippableOnlyInTheText)
{
    FixtureIndex f;
    // Answers the ids of the records found in all collections, by rising collection id since the
    // map's keys are sorted. The terms are looked up once and serve each collection, so they are
    // freed only after the loop.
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
                    // Search gives record indexes within a collection; this turns them into the
                    // ids that the fixture gave to addText.
                    f.engine.GetRecordID(c, qint32(h[i]), &id);
                    ids.push_back(id);
                }
            free(h);
        }
        rtsFreeParameters(&p);
        return ids;
    };
    const int exact = SearchAllWords | SearchExactSequence;
    EXPECT_EQ(hits("الأعمال بالنيات", exact), (std::vector<qint32>{1, 6, 11}));
    // Harakat typed in the query must be in the text, so only record 1 is left of the three found
    // above. Harakat in the text that the query lacks are passed over.
    EXPECT_EQ(hits("الأَعْمَالُ بِالنِّيَّاتِ", exact), (std::vector<qint32>{1}));
    EXPECT_EQ(hits("الدين", SearchCompleteWords), (std::vector<qint32>{4, 15}));
    EXPECT_EQ(hits("من", SearchCompleteWords), (std::vector<qint32>{2, 5, 14}));
}

TEST(FtsQuery, UnknownBytesGiveTermsWithoutWords)
{
    FixtureIndex f;
    for (const char* q : {"# الأعمال", "ζ الأعمال", "الأعمال ؟"}) {
        SCOPED_TRACE(q);
        SSearchParameters p{nullptr, nullptr, 0, 0};
        ASSERT_TRUE(f.engine.GetWordIDs(QString::fromUtf8(q), &p));
        ASSERT_EQ(p.termCount, 2);
        // Index of the term that the dictionary cannot know: 1 when the query starts with the
        // known word, otherwise 0.
        const int unknown = QString::fromUtf8(q).startsWith(QString::fromUtf8("الأعمال")) ? 1 : 0;
        // The unknown term keeps its place in the query with an empty word list. Dropping it would
        // make an all-words search succeed on the known term alone.
        EXPECT_EQ(p.counts[unknown], 0);
        EXPECT_EQ(p.wordIds[unknown], nullptr);
        EXPECT_GT(p.counts[1 - unknown], 0);
        // Any word: the known term's records; all words: nothing.
        quint32* h = nullptr;
        int n = 0;
        ASSERT_TRUE(f.engine.Search(1, &p, &h, &n));
        EXPECT_EQ(n, 2);
        free(h);
        // The flags are read at each search, so terms already looked up can be searched again
        // under another rule.
        p.flags = SearchAllWords;
        ASSERT_TRUE(f.engine.Search(1, &p, &h, &n));
        EXPECT_EQ(n, 0);
        free(h);
        rtsFreeParameters(&p);
    }
    // The tables are not grown: the same byte is unknown the second time too.
    SSearchParameters p{nullptr, nullptr, 0, 0};
    ASSERT_TRUE(f.engine.GetWordIDs("#", &p));
    EXPECT_EQ(p.counts[0], 0);
    // An index of -1 means that the character is not in the alphabet, even after it was queried.
    EXPECT_EQ(f.engine.tokenizerTables()->alphabetIndexOf('#'), -1);
    rtsFreeParameters(&p);
}

TEST(FtsQuery, EmptyQueriesHaveNoTerms)
{
    FixtureIndex f;
    for (const char* q : {"", " ", "    "}) {
        SSearchParameters p{nullptr, nullptr, 0, 1};
        // A query of blanks is refused and leaves the parameters as they were, so there is nothing
        // to free.
        EXPECT_FALSE(f.engine.GetWordIDs(QString::fromLatin1(q), &p)) << '"' << q << '"';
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
    // Records are counted from 0 here, so index 4 is record 5.
    const int n = f.engine.GetHitMarks(1, &p, 4, nullptr, nullptr);
    ASSERT_EQ(n, 10);
    std::vector<int> ids(n), marks(n, -1);
    // Each output array may be left out on its own.
    EXPECT_EQ(f.engine.GetHitMarks(1, &p, 4, ids.data(), nullptr), n); // marks untouched
    EXPECT_EQ(marks, std::vector<int>(n, -1));
    f.engine.GetHitMarks(1, &p, 4, ids.data(), marks.data());
    // Words 1 to 3 are the phrase and carry the same mark; word 0 and words 4 to 9 are outside it
    // and stay 0.
    EXPECT_EQ(marks, (std::vector<int>{0, 4, 4, 4, 0, 0, 0, 0, 0, 0}));
    QString word;
    f.engine.GetWordString(&word, quint32(ids[1]));
    // The id names the word as the record has it, with its harakat, though the query was typed
    // without them.
    EXPECT_EQ(word, QString::fromUtf8("كَانَ"));
    rtsFreeParameters(&p);

    // The phrase's first two words at the very end of the record, without the third.
    SSearchParameters q{nullptr, nullptr, 0, SearchAllWords | SearchExactSequence};
    ASSERT_TRUE(f.engine.GetWordIDs(QString::fromUtf8("النصيحة الدين"), &q));
    quint32* h = nullptr;
    int count = 0;
    // The terms stand in the other order in the text. Where the first term matches a record's last
    // word no word follows, and the comparison must end there without a hit.
    ASSERT_TRUE(f.engine.Search(1, &q, &h, &count));
    EXPECT_EQ(count, 0);
    free(h);
    std::vector<int> m4(2, -1), i4(2);
    f.engine.GetHitMarks(1, &q, 3, i4.data(), m4.data());
    // A phrase matched only in part leaves no marks behind.
    EXPECT_EQ(m4, (std::vector<int>{0, 0}));
    rtsFreeParameters(&q);
}

// The sample data folder of the build: the collections of both kinds against
// the database's own texts and titles.
TEST(FtsQuery, SampleDataMatchesTheOracle)
{
    const QString data = testutil::sampleData();
    const QString db = data + "/6.bin";
    // Missing sample data fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    if (!QFile::exists(db))
        FAIL() << "no sample database in " << qPrintable(data);
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto rows = [&](const char* sql) {
        QList<QStringList> out;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, sql, -1, &s, nullptr), SQLITE_OK) << sql;
        // The statement stays null when the SQL cannot be prepared; the loop is then skipped, and
        // finalizing null does nothing.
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
    // The order matters: a row's place within its REFID is taken as the record index, so it must
    // be the order of the records in the index.
    const auto texts = rows("select t.REFID, x.clearedText from dtText t join dtXmlText x "
                            "on x.TextNumber = t.TextNumber order by t.REFID, t.TextNumber");
    const auto titles = rows("select REFID, NodeTitle from dtContentIndex order by REFID, StartSerial, ID");
    // The rows are already copied into strings, so the database is not needed during the queries.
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
            // Looking the id up creates an empty list, so a book without rows is searched too and
            // must give no hits.
            corpus.recordWords[b[0].toInt()];
        }
        // Cleared texts are split at spaces only, while titles go through the oracle's own word
        // splitting.
        for (const QStringList& t : kind == "text" ? texts : titles)
            corpus.recordWords[t[0].toInt()].append(kind == "text" ? t[1].split(' ', Qt::SkipEmptyParts)
                                                                   : oracle::words(t[1]));
        const QStringList queries = kind == "text"
            ? QStringList{"الأعمال بالنيات", "إِنَّمَا الأَعْمَالُ بِالنِّيَّاتِ", "النبي", "قال رسول الله",
                          "عن", "ع", "حدثنا", "الله", "صلاة الصلاة"}
            : QStringList{"كتاب", "باب", "الإيمان", "ب", "كتاب الإيمان"};
        int found = 0;
        for (const QString& q : queries)
            for (int flags : kAllFlags)
                found += expectOracle(engine, corpus, q, flags);
        // If nothing were found on either side, all comparisons would pass without having tested
        // anything.
        EXPECT_GT(found, 0);
    }
}

// More than 65536 words: record word ids no longer fit 16 bits, and every
// query path must still agree with the oracle.
TEST(FtsQuery, LargeDictionaryMatchesTheOracle)
{
    const QString letters = QString::fromUtf8("ابتثجحخدذرزسشصضطظعغفقكلمنهوي");
    QStringList vocabulary;
    for (QChar a : letters)
        for (QChar b : letters)
            for (QChar c : letters)
                for (QChar d : QString::fromUtf8("اوي"))
                    vocabulary << QString(a) + b + c + d;
    // 28 letters in three places and 3 in the last give 28 * 28 * 28 * 3 = 65856 different words,
    // just 320 above the limit.
    ASSERT_GT(vocabulary.size(), 65536);
    FtsIndexWriter w;
    Corpus corpus;
    corpus.collectionNames.insert(1, "big");
    const int perRecord = 120;
    // 65856 words at 120 a record make 549 records, the last one with 96 words of the vocabulary.
    for (int r = 0; r * perRecord < vocabulary.size(); ++r) {
        QStringList words = vocabulary.mid(r * perRecord, perRecord);
        // Each seventh record ends with the phrase and each fifth adds two of its words in
        // reverse, so order decides some hits. Every 35th record, starting with the first, has
        // both.
        if (r % 7 == 0)
            words << QString::fromUtf8("قال") << QString::fromUtf8("رسول") << QString::fromUtf8("الله");
        if (r % 5 == 0)
            words << QString::fromUtf8("رسول") << QString::fromUtf8("قال");
        // Record ids start at 1 while the corpus list, like the engine's record index, starts at
        // 0.
        w.addWords("big", r + 1, words);
        corpus.recordWords[1].append(words);
    }
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(w.write(dir.path(), &error)) << qPrintable(error);
    CRTSearch engine;
    ASSERT_TRUE(engine.Initialize(dir.path() + "/dic"));
    ASSERT_TRUE(engine.AddCollection(1, dir.path() + "/big"));
    int found = 0;
    // The last two queries are three letters long and occur only inside longer words: the first
    // begins three words of the vocabulary, and the second also ends 28 of them.
    for (const char* q : {"قال رسول الله", "رسول قال", "بتث", "يوي"})
        for (int flags : {1, 3, 5, 7})
            found += expectOracle(engine, corpus, QString::fromUtf8(q), flags);
    EXPECT_GT(found, 0);
    // Reading a record back shows that its stored word ids still lead to the right words in a
    // dictionary of this size.
    EXPECT_EQ(engine.GetRecordText(1, 0).split(' ', Qt::SkipEmptyParts).mid(0, 3),
              corpus.recordWords[1][0].mid(0, 3));
}
