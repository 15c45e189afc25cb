/*
 * Checks the cache of text records and references over a small SQL fixture. Each test builds a
 * host and an indexer, then calls loadReferences, which reads the references at once and leaves
 * the texts to a background job. The lookups that follow wait for that job, so a failure to read
 * the texts shows only there, while a failure to read the references shows in the call itself.
 */
#include "query/engine/catalogue.h"
#include "query/engine/textrecords.h"
#include "sqlfixture.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>

#include <thread>

namespace {

// The host is declared first and so destroyed last, after the cache and the indexer that were
// filled from it.
struct Loaded {
    SqlFixtureHost host;
    Ref<Indexer> indexer;
    TextRecordCache cache;

    explicit Loaded(const QStringList& extraSql = {})
    {
        // The extra rows go in before the indexer is built, so that its entities are read from the
        // completed tables.
        for (const QString& s : extraSql)
            host.exec(s);
        CatalogueNames names;
        CatalogueSql sql;
        initQueries(names, sql);
        EXPECT_TRUE(buildIndexer(host, names, sql, indexer));
    }
};

} // namespace

TEST(TextRecords, RecordsReferencesAndSacredTexts)
{
    Loaded x;
    ASSERT_TRUE(x.cache.loadReferences(&x.host, x.indexer, QStringLiteral("text")));
    EXPECT_EQ(x.host.tasks, QStringList{QStringLiteral("loadTextCache")});
    EXPECT_EQ(x.cache.getReferenceIds(), (QList<int>{1, 2}));
    ASSERT_NE(x.cache.getReference(2), nullptr);
    EXPECT_EQ(x.cache.getReference(2)->title, QStringLiteral("B2"));
    EXPECT_EQ(x.cache.getReference(2)->accessName, QStringLiteral("b2"));
    // An unknown reference gives null, not an empty record.
    EXPECT_EQ(x.cache.getReference(3), nullptr);

    TextRecord* r = x.cache.getTextRecord(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->refId, 1);
    EXPECT_EQ(r->contentNodeId, 11);
    EXPECT_EQ(r->hadithNumber, 3);
    EXPECT_EQ(r->nextText, 2);
    EXPECT_FALSE(r->isQodsi);
    EXPECT_FALSE(r->excluded);
    EXPECT_TRUE(r->spareText.isEmpty());
    EXPECT_EQ(x.cache.getTextRecord(6), nullptr);

    // Only the value 1 is sacred; 4 is sacred but no element of the text entity.
    EXPECT_TRUE(x.cache.getTextRecord(4)->isQodsi);
    EXPECT_FALSE(x.cache.getTextRecord(5)->isQodsi);
    EXPECT_FALSE(x.cache.getTextRecord(7)->isQodsi);
    ASSERT_FALSE(x.cache.qudsiTexts.isNull());
    // Text 2 alone is left: 4 is flagged but outside the entity, and 5 and 7 are not flagged as
    // sacred.
    EXPECT_EQ(x.cache.qudsiTexts->toArray().size(), 1);
    EXPECT_TRUE(x.cache.qudsiTexts->contains(2));

    EXPECT_EQ(x.cache.getTextNumber(1, 1), 2);
    EXPECT_EQ(x.cache.getTextNumber(2, 1), 7); // two texts share the number: the last read wins
    EXPECT_EQ(x.cache.getTextNumber(1, 99), -1);
    EXPECT_TRUE(x.host.log.isEmpty());
}

TEST(TextRecords, BookAndHadithNumberKeysDoNotCollide)
{
    // (0, 0x1000005) and (1, 5) would share a key packed into 32 bits.
    Loaded x({QStringLiteral("insert into dtText values (30, 0, 1, 10, 9, 16777221, 0, 0, 0)"),
              QStringLiteral("insert into dtText values (31, 1, 1, 10, 8, 5, 0, 0, 0)"),
              QStringLiteral("insert into dtText values (32, 300, 1, 10, 7, 5, 0, 0, 0)")});
    ASSERT_TRUE(x.cache.loadReferences(&x.host, x.indexer, QStringLiteral("text")));
    // 16777221 is 0x1000005, that is 1 * 2^24 + 5. With the book shifted up by 24 bits, book 0
    // with this number and book 1 with number 5 would be one key.
    EXPECT_EQ(x.cache.getTextNumber(0, 16777221), 30);
    EXPECT_EQ(x.cache.getTextNumber(1, 5), 31);
    EXPECT_EQ(x.cache.getTextNumber(300, 5), 32);
    // 300 is 256 + 44, so a book cut to eight bits would answer here with text 32.
    EXPECT_EQ(x.cache.getTextNumber(44, 5), -1);
}

TEST(TextRecords, UnreadableTextTableIsLoggedOnlyByTheWaitingCaller)
{
    Loaded x;
    // Dropped only after Loaded has built its indexer from the table.
    x.host.exec(QStringLiteral("drop table dtText"));
    // Hold the job until the GUI thread is already waiting on it.
    QSemaphore gate;
    x.host.jobGate = &gate;
    ASSERT_TRUE(x.cache.loadReferences(&x.host, x.indexer, QStringLiteral("text")));
    // The release has to come from another thread because this one blocks in getTextRecord. The
    // join keeps `gate` alive until the opener is done with it.
    std::thread opener([&gate] {
        QThread::msleep(50);
        gate.release();
    });
    EXPECT_EQ(x.cache.getTextRecord(1), nullptr);
    opener.join();
    EXPECT_EQ(x.cache.getTextNumber(1, 1), -1);
    EXPECT_EQ(x.cache.getTextRecord(2), nullptr);
    // Three lookups failed, but only the first, which waited for the job, left a line.
    EXPECT_EQ(x.host.log,
              QStringList{QStringLiteral(
                  "[TextRecord* HadithApplication::getTextRecord(qint32)]::loadTextCacheItems returned false")});
}

TEST(TextRecords, UnreadableReferencesFailWithoutAJob)
{
    Loaded x;
    x.host.exec(QStringLiteral("drop table dtReferences"));
    EXPECT_FALSE(x.cache.loadReferences(&x.host, x.indexer, QStringLiteral("text")));
    EXPECT_TRUE(x.host.tasks.isEmpty());
    EXPECT_FALSE(x.cache.waitForTextCache(QStringLiteral("w")));
}
