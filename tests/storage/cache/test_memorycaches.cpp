// The connections cache (background job, filters, waiting) and the content
// index tree (links, look-ups, rows out of order and parent cycles).
#include "cachefixture.h"

#include "core/log.h"
#include "storage/cache/connectionscache.h"
#include "storage/cache/contentindexcache.h"
#include "tests/testutil/bounded.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

namespace {

const char* const kConnectionsSql =
    "create table dtConnectionIndex (IndexID integer, Title text, IndexName text);"
    "insert into dtConnectionIndex values (4, 'Four', 'four'), (3, 'Three', 'three');"
    "create table dtConnections (connOrder integer, IndexID integer, ConnID text, isAttached integer, "
    "attachmentNumber integer);"
    "insert into dtConnections values (5, 3, '13', 1, 2), (1, 3, '12', 1, 0), (2, 4, '12', 0, 0);";

TEST(ConnectionsCache, FiltersByConnIdIndexAndAttachment)
{
    CacheFixture db(kConnectionsSql);
    ConnectionsCache cache(&db);
    LogCapture log;
    ASSERT_TRUE(cache.loadItems());
    EXPECT_EQ(db.taskNames, QStringList({"loadConnections"}));
    EXPECT_TRUE(log.text().contains("[bool ConnectionsCache::loadItems()]::Connections Buffer size = 4"));

    struct Case {
        const char* connId;
        qint32 index, attached, attachment;
        QList<int> orders;
    };
    const Case cases[] = {
        {"12", -1, -1, -1, {1, 2}}, {"12", 3, -1, -1, {1}}, {"12", -1, 0, -1, {2}}, {"13", -1, -1, 2, {5}},
        {"13", -1, -1, 0, {}},      {"99", -1, -1, -1, {}}, {"", -1, 1, -1, {}}, // sorted below: the hash decides the order of the ConnIDs
        {"", 4, -1, -1, {2}},
    };
    for (const Case& c : cases) {
        QList<int> got = cache.getConnections(QString::fromLatin1(c.connId), c.index, c.attached, c.attachment);
        if (QByteArray(c.connId).isEmpty() && c.attached == 1) {
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, QList<int>({1, 5}));
            continue;
        }
        EXPECT_EQ(got, c.orders) << c.connId << " " << c.index << " " << c.attached << " " << c.attachment;
    }

    const Ref<TextConnection> two = cache.getTextConnection(2);
    ASSERT_FALSE(two.isNull());
    EXPECT_EQ(two->indexId, 4);
    EXPECT_EQ(two->connId, "12");
    EXPECT_EQ(two->isAttached, 0);
    EXPECT_TRUE(cache.getTextConnection(3).isNull());
    EXPECT_EQ(cache.getIndexIDs(), QList<int>({3, 4}));
    ASSERT_FALSE(cache.getConnectionIndex(4).isNull());
    EXPECT_EQ(cache.getConnectionIndex(4)->title, "Four");
    EXPECT_TRUE(cache.getConnectionIndex(5).isNull());
}

// Fills every thread of the fixture's job pool with a task that blocks until
// the guard ends, on every path out of the test.
class PoolBlockers {
public:
    PoolBlockers(QThreadPool* pool, int count) : count(count)
    {
        for (int i = 0; i < count; ++i)
            blockers.append(QtConcurrent::run(pool, [this] {
                started.release();
                // Bounded, should the guard never come to release it.
                release.tryAcquire(1, testutil::kWaitMs);
            }));
    }
    ~PoolBlockers()
    {
        release.release(count);
        for (const QFuture<void>& b : qAsConst(blockers))
            testutil::finishesWithin(b);
    }
    bool allStarted() { return testutil::acquireWithin(started, count); }

private:
    int count;
    QSemaphore started, release;
    QList<QFuture<void>> blockers;
};

TEST(ConnectionsCache, RequestsWaitForAQueuedJob)
{
    CacheFixture db(kConnectionsSql);
    ConnectionsCache cache(&db);
    // Every pool thread busy, so the job stays queued behind them.
    PoolBlockers blockers(&db.pool, db.pool.maxThreadCount());
    ASSERT_TRUE(blockers.allStarted());
    ASSERT_TRUE(cache.loadItems());
    EXPECT_FALSE(cache.isLoaded());
    // A request now must wait for the job, not answer from empty tables.
    EXPECT_EQ(cache.getConnections("12", -1, -1, -1), QList<int>({1, 2}));
    EXPECT_TRUE(cache.isLoaded());
}

TEST(ConnectionsCache, RequestFromAPoolThreadWhileTheJobIsQueued)
{
    CacheFixture db(kConnectionsSql);
    ConnectionsCache cache(&db);
    // Every pool thread busy, one of them the asker: the job can only run if
    // the waiting request does not block its own thread forever.
    PoolBlockers blockers(&db.pool, db.pool.maxThreadCount() - 1);
    QSemaphore askerStarted, go;
    QFuture<QList<int>> request;
    // The asker uses the cache: it must end before the cache does.
    testutil::ScopeExit letGo([&] {
        go.release();
        testutil::finishesWithin(request);
    });
    request = QtConcurrent::run(&db.pool, [&] {
        askerStarted.release();
        if (!go.tryAcquire(1, testutil::kWaitMs))
            return QList<int>({-1});
        return cache.getConnections("13", -1, -1, -1);
    });
    ASSERT_TRUE(blockers.allStarted());
    ASSERT_TRUE(testutil::acquireWithin(askerStarted));
    ASSERT_TRUE(cache.loadItems());
    go.release();
    ASSERT_TRUE(testutil::finishesWithin(request)) << "the request on a pool thread did not end";
    EXPECT_EQ(request.result(), QList<int>({5}));
}

TEST(ConnectionsCache, AFailedJobAnswersEmptyAndLogsEachRequest)
{
    CacheFixture db(kConnectionsSql);
    db.exec("drop table dtConnections");
    db.exec("create table dtConnections (x integer)");
    ConnectionsCache cache(&db);
    ASSERT_TRUE(cache.loadItems());
    ASSERT_TRUE(testutil::finishesWithin(db.tasks.first()));
    EXPECT_FALSE(db.tasks.first().result());
    LogCapture log;
    EXPECT_TRUE(cache.getTextConnection(1).isNull());
    EXPECT_TRUE(cache.getTextConnection(2).isNull());
    EXPECT_TRUE(cache.getConnections("12", -1, -1, -1).isEmpty());
    const QString text = log.text();
    EXPECT_EQ(text.count("[Ref<TextConnection> ConnectionsCache::getTextConnection(qint32)]::_isLoaded = false !!!"),
              2);
    EXPECT_EQ(text.count("[QList<int> ConnectionsCache::getConnections(QString, qint32, qint32, qint32)]::"
                         "_isLoaded = false !!!"),
              1);
    // The index table was read before the job and stays usable.
    EXPECT_EQ(cache.getIndexIDs(), QList<int>({3, 4}));
}

TEST(ConnectionsCache, LoadItemsFailsOnAMissingTable)
{
    CacheFixture db("create table dtConnectionIndex (IndexID integer, Title text, IndexName text)");
    ConnectionsCache cache(&db);
    EXPECT_FALSE(cache.loadItems()); // no dtConnections to count
    EXPECT_TRUE(db.taskNames.isEmpty());
    CacheFixture none("create table dtConnections (connOrder integer)");
    EXPECT_FALSE(ConnectionsCache(&none).loadItems());
}

Ref<ContentIndexNode> row(qint32 id, qint32 parent, qint32 ref, qint32 start, qint32 end)
{
    auto* n = new ContentIndexNode;
    n->id = id, n->parentId = parent, n->refId = ref, n->startSerial = start, n->endSerial = end;
    n->nodeTitle = QStringLiteral("n%1").arg(id);
    return Ref<ContentIndexNode>(n);
}

struct Links {
    qint32 id, firstChild, nextSibling;
};

void expectLinks(const ContentIndexCache& cache, const std::vector<Links>& links)
{
    for (const Links& l : links) {
        const Ref<ContentIndexNode> n = cache.getNode(l.id);
        ASSERT_FALSE(n.isNull()) << l.id;
        EXPECT_EQ(n->firstChild, l.firstChild) << "node " << l.id;
        EXPECT_EQ(n->nextSibling, l.nextSibling) << "node " << l.id;
    }
}

// Loaded in the step, or by the job started ahead that the step waits for:
// the same tree and the same answers.
TEST(ContentIndexCache, LoadsAndLinksTheTree)
{
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "loaded ahead" : "loaded in the step");
        auto load = [ahead](ContentIndexCache& cache) {
            if (!ahead)
                return cache.loadItems();
            cache.loadAhead();
            return cache.takeLoaded();
        };
        CacheFixture db("create table dtContentIndex (ID integer, ParentID integer, REFID integer, NodeTitle text, "
                        "StartSerial integer, EndSerial integer);"
                        "insert into dtContentIndex values (4, 0, 2, 'd', 1, 8), (3, 1, 1, 'c', 6, 10), "
                        "(1, 0, 1, 'a', 1, 10), (2, 1, 1, 'b', 2, 5)");
        ContentIndexCache cache(&db);
        ASSERT_TRUE(load(cache));
        ASSERT_EQ(cache.count(), 2);
        EXPECT_EQ(cache.node(0)->id, 1);
        EXPECT_EQ(cache.node(1)->id, 4);
        EXPECT_TRUE(cache.node(2).isNull());
        EXPECT_TRUE(cache.node(-1).isNull());
        expectLinks(cache, {{1, 2, 4}, {2, 0, 3}, {3, 0, 0}, {4, 0, 0}});
        EXPECT_EQ(cache.getNode(3)->nodeTitle, "c");
        EXPECT_EQ(cache.getNode(3)->endSerial, 10);
        EXPECT_TRUE(cache.getNode(9).isNull());
        EXPECT_EQ(cache.nodeCount(), 4);

        CacheFixture empty("create table dtContentIndex (ID integer, ParentID integer, REFID integer, NodeTitle text, "
                           "StartSerial integer, EndSerial integer)");
        ContentIndexCache none(&empty);
        EXPECT_TRUE(load(none));
        EXPECT_EQ(none.count(), 0);
        CacheFixture missing("create table other (x integer)");
        ContentIndexCache failing(&missing);
        EXPECT_FALSE(load(failing));
        // A load started ahead and never taken is waited for when the cache goes.
        ContentIndexCache(&db).loadAhead();
    }
}

TEST(ContentIndexCache, ParentAfterChildAndCyclesNeitherCrashNorLoop)
{
    ContentIndexCache cache(nullptr);
    // 5 comes before its parent 6; 7 and 8 name each other; 9 is its own
    // parent; 10 hangs under a missing node; 11 under the cycle.
    cache.setNodes({row(1, 0, 1, 1, 20), row(5, 6, 1, 2, 3), row(6, 1, 1, 2, 9), row(7, 8, 1, 4, 4), row(8, 7, 1, 5, 5),
                    row(9, 9, 1, 6, 6), row(10, 77, 1, 7, 7), row(11, 7, 1, 8, 8)});
    expectLinks(cache, {{1, 6, 0}, {6, 5, 0}, {5, 0, 0}, {7, 0, 0}, {8, 0, 0}, {9, 0, 0}, {10, 0, 0}});
    EXPECT_EQ(cache.count(), 1);

    // Every walk down from the roots ends.
    int visited = 0;
    std::function<void(qint32)> walk = [&](qint32 id) {
        for (qint32 c = id; c && visited < 100; c = cache.getNode(c)->nextSibling) {
            ++visited;
            walk(cache.getNode(c)->firstChild);
        }
    };
    walk(cache.node(0)->id);
    EXPECT_EQ(visited, 3);

    // Climbs are bounded.
    EXPECT_EQ(cache.climb(5).size(), 3);
    EXPECT_LE(cache.climb(7).size(), cache.nodeCount() + 1);
    EXPECT_LE(cache.climb(9).size(), cache.nodeCount() + 1);
    EXPECT_EQ(cache.climb(10).size(), 1);
    EXPECT_TRUE(cache.climb(77).isEmpty());
}

TEST(ContentIndexCache, ALaterRowOfTheSameIdReplacesTheEarlier)
{
    ContentIndexCache cache(nullptr);
    cache.setNodes({row(1, 0, 1, 1, 9), row(2, 1, 1, 2, 3), row(2, 1, 1, 4, 5), row(3, 1, 1, 6, 7)});
    EXPECT_EQ(cache.getNode(2)->startSerial, 4);
    expectLinks(cache, {{1, 2, 0}, {2, 0, 3}});
}

} // namespace
