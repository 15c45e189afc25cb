/*
 * Uses the sample database as the measure of what the processor should find. The host works on a
 * copy of it; the catalogue's queries fill the indexer first, because the processor needs the
 * number of the verses entity, and the word and relations caches are opened before the load. The
 * quotations are then read with plain SQL and replayed: as word searches, as surah searches whose
 * rows must cover the same texts, and as hits whose ranges must equal the stored ones.
 */
#include "search/fts/ftsfold.h"
#include <QRegExp>
// The verses processor on the sample corpus, with the indexer the catalogue
// builds and the real word data and relations caches: every quotation found
// by its own words, every surah by its verses, every hit at its stored range.
#include "versesfixture.h"
#include "tests/testutil/testdata.h"

#include "core/log.h"
#include "storage/cache/textdata.h"
#include "query/engine/catalogue.h"
#include "query/ngram/normalise.h"
#include "search/processors/verses/versesprocessor.h"
#include "search/result/searchresult.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>

namespace {

// Takes the temporary database and the connections from FixtureHost, but answers getTextData() and
// getRanges() from the real caches instead of the word lists and SQL used there.
class SampleHost : public FixtureHost, public ICatalogueHost {
public:
    // The SQL is empty because the tables come with the copied database.
    explicit SampleHost(const QString& db)
        : FixtureHost(QString(), db), words(this, file(QStringLiteral("2.bin"))),
          relations(this, file(QStringLiteral("4.bin")))
    {
    }

    // A connection that could not be opened is exchanged for an invalid one, so a caller can test
    // the object it gets.
    QSqlDatabase database() override
    {
        bool open = false;
        QSqlDatabase db = cacheDatabase(&open);
        return open ? db : QSqlDatabase();
    }
    QString dataFile(const QString& name) const override { return file(name); }
    void indexProgress(qint32) override {}
    void progress(const QString&, qint32, qint32) override {}
    void writeLog(const QString& line) override { log << line; }

    Ref<TextData> getTextData(qint32 textNumber) override
    {
        // The cache is a member of this host, so the Ref is told not to own it. An owning one
        // would delete the member.
        return Ref<TextData>(TextData::create(Ref<HadithDataCache>(&words, false), textNumber));
    }
    bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<qint32, qint32>>& ranges) override
    {
        return relations.getRanges(textNumber, indexId, entityId, ranges);
    }

    HadithDataCache words;
    RelationsCache relations;
    QStringList log;
};

QueryTerm term(const QString& key, const QString& value)
{
    return {{QStringLiteral("_entityType"), QStringLiteral("verses")}, {key, value}};
}

} // namespace

TEST(VersesSample, QuotationsSurahsAndHitsAgreeWithTheDatabase)
{
    const QString db = testutil::sampleData() + QStringLiteral("/6.bin");
    ASSERT_TRUE(QFile::exists(db)) << "no sample database at " << qPrintable(db);
    SampleHost host(db);
    CatalogueNames names;
    CatalogueSql sql;
    initQueries(names, sql);
    ASSERT_TRUE(buildIndexer(host, names, sql, host.indexer)) << qPrintable(host.log.join('\n'));
    ASSERT_TRUE(host.words.open());
    ASSERT_TRUE(host.relations.open());

    // The entity number is taken from the built catalogue, where the small corpus test simply
    // passes 2.
    VersesProcessor p(&host, &host, names.verses, host.indexer->getEntity(names.verses)->number);
    ASSERT_TRUE(p.backgroundLoad());
    ASSERT_TRUE(p.waitLoaded(QStringLiteral("test")));

    struct Quote {
        int verse, text, start, end;
        QString verseText;
    };
    QList<Quote> quotes;
    QSqlQuery q(host.getDatabase());
    // The join brings the verse's own text along and leaves out quotations whose verse is not in
    // dtVerses.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "select r.EntityID, r.TextNumber, r.RangeStart, r.RangeEnd, v.VerseText from dtRelations r join dtVerses v on "
        "v.VerseID = r.EntityID where r.IndexID = (select IndexID from dtIndices where IndexName = 'verses')")));
    while (q.next())
        quotes.append(
            {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toString()});
    // Guards against a sample with too few quotations, with which the loops below would pass
    // without checking much.
    ASSERT_GE(quotes.size(), 7);

    std::map<int, std::set<int>> textsOfSurah;
    for (const Quote& quote : quotes) {
        // Dividing by 1000 leaves the surah: 96002 / 1000 is 96.
        textsOfSurah[quote.verse / 1000].insert(quote.text);
        const Ref<TextData> data = host.getTextData(quote.text);
        ASSERT_FALSE(data.isNull());
        // Both ends of a range count, hence the + 1: a range of 4 to 4 is one word.
        const QString quoted =
            zvn::removeDiacritics(data->headWords.mid(quote.start, quote.end - quote.start + 1).join(QLatin1Char(' ')));
        // The stored range holds words of the verse.
        // (compared folded and without harakat: some quotes are in the mushaf's script)
        auto plain = [](QString s) {
            return fts::foldScript(s).remove(QRegExp(QStringLiteral("[\\x064B-\\x0653\\x0670]")));
        };
        EXPECT_TRUE(plain(quote.verseText).contains(plain(quoted))) << qPrintable(quoted);

        Ref<QueryResult> texts, verses;
        QString title;
        EXPECT_EQ(p.query(term(QStringLiteral("ayaPart"), quoted), texts, verses, title).toInt(), 6);
        // Tests membership and not equality, since the same words may also be quoted from other
        // verses.
        EXPECT_TRUE(members(verses).count(quote.verse)) << qPrintable(quoted);
        EXPECT_TRUE(members(texts).count(quote.text)) << qPrintable(quoted);
    }

    for (const auto& s : textsOfSurah) {
        Ref<SearchResult> result;
        QString title;
        const QueryTerms terms{term(QStringLiteral("souraNum"), QString::number(s.first))};
        EXPECT_EQ(p.getSearchResult(terms, 0, Ref<QueryResult>(), result, title).toInt(), 1);
        ASSERT_FALSE(result.isNull());
        const QList<int> rowTexts = column(result->data, 2);
        // A text may fill several rows, so the two sides are compared as sets.
        EXPECT_EQ(std::set<int>(rowTexts.begin(), rowTexts.end()), s.second) << s.first;
        for (int row = 0; row < result->rowCount(); ++row) {
            const int verse = result->data[0][row];
            EXPECT_EQ(verse / 1000, s.first);
            const Ref<HitMarks> hits = p.getHitText(result, row);
            // The ranges expected for a row are those of all quotations of this verse in this
            // text, as pairs of first and last word.
            QVector<int> expected;
            for (const Quote& quote : quotes)
                if (quote.verse == verse && quote.text == hits->textNumber)
                    expected << quote.start << quote.end;
            EXPECT_EQ(hits->markRanges, expected) << verse;
        }
    }

    // The three-verse quotation of surah 96 is three parts: a run inside one
    // is found, a run across two is not.
    Ref<QueryResult> texts, verses;
    QString title;
    p.query(term(QStringLiteral("ayaPart"), QStringLiteral("خلق الإنسان")), texts, verses, title);
    EXPECT_EQ(members(verses), (std::set<int>{96002}));
    // The first verse ends with this word and the second begins with it. The words are neighbours
    // in the text but lie in different parts.
    p.query(term(QStringLiteral("ayaPart"), QStringLiteral("خلق خلق")), texts, verses, title);
    EXPECT_TRUE(members(verses).empty());
}
