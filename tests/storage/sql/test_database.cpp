// The application's database: one-time encipherment, the named connection,
// per-thread connections and the stored properties.
#include "faultvfs.h"
#include "fixture.h"
#include "tests/testutil/bounded.h"
#include "tests/testutil/testdata.h"

#include "core/log.h"
#include "storage/db/database.h"
#include "storage/sql/ciphervfs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <iostream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sqltest;
using zvn::Database;

namespace {

// Gives each test a fresh temporary directory. SetUp sets the path but creates no file there, so a
// test decides whether Database meets a missing, a plain or an already enciphered file.
class DatabaseTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("6.bin");
        setLogFilePath(dir.filePath("ZVNI.log"));
    }
    void TearDown() override
    {
        // Passing false fetches the registered connection without opening it. The temporary handle
        // dies with the statement, so removeDatabase finds no copy of it here. Tests also call
        // TearDown midway to stand for the end of a run; the second pass then finds nothing
        // registered and does nothing.
        QSqlDatabase::database(Database::kConnectionName, false).close();
        QSqlDatabase::removeDatabase(Database::kConnectionName);
    }

    // Reads the first column of the first row. A failed query or an empty result gives -1, which
    // no row count can equal; an SQL NULL reads as 0.
    static long long count(QSqlDatabase db, const QString& sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toLongLong();
    }

    QString log() const { return QString::fromUtf8(readAll(dir.filePath("ZVNI.log"))); }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(DatabaseTest, FirstUseEnciphersPlainFileThenOpensWithKey)
{
    makePlainDatabase(path, 120);
    // Declared outside the block because the comparison comes after it. The block drops the
    // handles db and again before TearDown removes their connection; Qt warns about a connection
    // that is still in use.
    QByteArray stored;
    {
        Database database(path, "QKR");
        bool opened = false;
        QSqlDatabase db = database.get(&opened);
        ASSERT_TRUE(opened);
        EXPECT_EQ(db.connectionName(), Database::kConnectionName);
        EXPECT_FALSE(Database::isPlainFile(path));
        EXPECT_EQ(count(db, "SELECT count(*) FROM t"), 120);

        // The same open connection again, nothing reopened.
        auto handleOf = [](const QSqlDatabase& d) {
            // The driver's handle is a QVariant that holds a native pointer. Dereferencing
            // constData() yields that pointer, so two connections can be compared for identity
            // without naming the SQLite type.
            return *static_cast<void* const*>(d.driver()->handle().constData());
        };
        void* const handle = handleOf(db);
        QSqlDatabase again = database.get(nullptr);
        EXPECT_TRUE(again.isOpen());
        EXPECT_EQ(handleOf(again), handle);

        // Closed by someone: opened again with the key.
        db.close();
        // QSqlDatabase copies share one connection, so closing db has closed again too; get() must
        // notice this and reopen it.
        again = database.get(&opened);
        EXPECT_TRUE(opened);
        EXPECT_EQ(count(again, "SELECT count(*) FROM t"), 120);

        // A later run finds it enciphered and leaves the bytes alone.
        again.close();
        // Read after the close, so these are the bytes a finished run leaves on disk.
        stored = readAll(path);
    }
    TearDown();
    Database nextRun(path, "QKR");
    EXPECT_TRUE(nextRun.check());
    EXPECT_EQ(readAll(path), stored);
}

// The viewer killed while it enciphers: the next start finds the plain file
// again (not a half-enciphered one taken for enciphered) and enciphers it.
TEST_F(DatabaseTest, EncipherInterruptedByCrashIsRedoneAtNextStart)
{
    makePlainDatabase(path, 200);
    const QByteArray plain = readAll(path);
    // The fork comes before Database is constructed, so parent and child each build their own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opening writes nothing to the file: the first write is the new copy's.
        faultvfs::arm(faultvfs::Fault::Crash, 1, faultvfs::Target::MainDatabase);
        Database database(path, "QKR");
        database.check();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child's own _exit gives 0, which would mean that check() returned and the armed crash
    // did not strike.
    ASSERT_EQ(WEXITSTATUS(status), 42);
    ASSERT_EQ(readAll(path), plain);

    Database database(path, "QKR");
    bool opened = false;
    QSqlDatabase db = database.get(&opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(count(db, "SELECT count(*) FROM t"), 200);
    EXPECT_FALSE(Database::isPlainFile(path));
    // The sync runs beside the start, so leftover side files are looked for only once it has
    // ended.
    database.waitUntilDurable();
    for (const char* suffix : {"-zvnrekey", "-zvnnew", "-zvnplain"})
        EXPECT_FALSE(QFile::exists(path + suffix)) << suffix;
}

// SIGKILL at moments spread over a whole first start (encipherment, its
// sync beside the start, the end): the file left is the plain one or the
// wholly enciphered one, and the next start opens it with every row.
TEST_F(DatabaseTest, KilledAnywhereInTheEnciphermentLeavesOneWholeFile)
{
    constexpr int kRows = 60000;
    makePlainDatabase(path, kRows);
    const QByteArray plain = readAll(path);
    // Returns the child's pid to the parent, or -1 if fork fails, which callers catch by asserting
    // a value above 0. The child leaves through _exit and so does not run on into the test body.
    auto firstStart = [this]() {
        const pid_t child = fork();
        if (child == 0) {
            Database database(path, "QKR");
            const bool ok = database.check();
            // Keeps the child alive until the sync is over, so the timed run covers that stage and
            // kills can land in it.
            database.waitUntilDurable();
            _exit(ok ? 0 : 1);
        }
        return child;
    };
    // Puts the plain bytes back before each round. A leftover journal must go as well, since
    // SQLite could roll it back into the restored file at the next open.
    auto restorePlain = [&]() {
        for (const char* suffix : {"-zvnnew", "-zvnplain", "-journal"})
            QFile::remove(path + suffix);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(plain), plain.size());
    };

    // One whole run gives the enciphered bytes and the span to kill within.
    QElapsedTimer timer;
    timer.start();
    const pid_t whole = firstStart();
    ASSERT_GT(whole, 0);
    int status = 0;
    ASSERT_EQ(waitpid(whole, &status, 0), whole);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Microseconds, at least 1000 so that the steps stay apart. With a span of 320000, step 4
    // kills after 320000 * 4 / 16 = 80000.
    const qint64 spanUs = qMax<qint64>(timer.nsecsElapsed() / 1000, 1000);
    // The reference for every round below. Comparing whole files relies on the same plain file and
    // key giving the same bytes each time; encipherment with a random part per run would fail
    // here.
    const QByteArray enciphered = readAll(path);
    ASSERT_NE(enciphered, plain);

    int plainLeft = 0, encipheredLeft = 0;
    // Makes 17 rounds: step 0 kills at once, step 16 after the full measured span. A child that
    // has already exited stays a zombie until waitpid, so its pid still belongs to it when the
    // signal is sent.
    for (int step = 0; step <= 16; ++step) {
        SCOPED_TRACE(step);
        restorePlain();
        const pid_t child = firstStart();
        ASSERT_GT(child, 0);
        ::usleep(useconds_t(spanUs * step / 16));
        ::kill(child, SIGKILL);
        // Reaping first ensures that the child no longer writes while the file is read. The status
        // is not checked, as both a kill and a normal exit are possible.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const QByteArray left = readAll(path);
        ASSERT_TRUE(left == plain || left == enciphered) << "a mix of " << left.size() << " bytes";

        // The next start: whatever was left opens with every row.
        {
            Database next(path, "QKR");
            bool opened = false;
            QSqlDatabase db = next.get(&opened);
            ASSERT_TRUE(opened);
            EXPECT_EQ(count(db, "SELECT count(*) FROM t"), kRows);
            db.close();
            next.waitUntilDurable();
        }
        // Every round uses the same connection name, so it is removed before the next Database is
        // made.
        TearDown();
        EXPECT_EQ(readAll(path), enciphered);
        for (const char* suffix : {"-zvnrekey", "-zvnnew", "-zvnplain"})
            EXPECT_FALSE(QFile::exists(path + suffix)) << suffix;
        (left == plain ? plainLeft : encipheredLeft)++;
    }
    // The split depends on timing, so it is printed and not asserted.
    std::cout << "killed: " << plainLeft << " left the plain file, " << encipheredLeft << " the enciphered one\n";
}

TEST_F(DatabaseTest, MissingFileFailsWithoutCreatingOne)
{
    Database database(path, "QKR");
    // Starts as true so that the check proves get() wrote false.
    bool opened = true;
    QSqlDatabase db = database.get(&opened);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(db.isOpen());
    // SQLite's default open mode creates a missing file, which would leave an empty database
    // behind.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(log().contains("failed to open database."));
    EXPECT_FALSE(database.check());
    EXPECT_TRUE(database.property("LUCState").isNull());
    EXPECT_FALSE(database.setProperty("LUCState", "failed"));
}

TEST_F(DatabaseTest, WrongKeyFailsAndLogs)
{
    makePlainDatabase(path, 5);
    ASSERT_TRUE(Database::encipherPlainFile(path, "OTHER"));
    Database database(path, "QKR");
    bool opened = true;
    database.get(&opened);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(log().contains("failed to open database."));
    // Not plain: no second encipherment.
    QString error;
    // Enciphering again would wrap the bytes in a second key, so a file that is not plain must be
    // refused with a message.
    EXPECT_FALSE(Database::encipherPlainFile(path, "QKR", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DatabaseTest, PropertiesKeepOneRowPerName)
{
    makePlainDatabase(path, 1);
    Database database(path, "QKR");
    EXPECT_TRUE(database.property("LUCState").isNull());
    ASSERT_TRUE(database.setProperty("LUCState", "failed"));
    EXPECT_EQ(database.property("LUCState"), "failed");
    ASSERT_TRUE(database.setProperty("LUCState", "successfull"));
    EXPECT_EQ(database.property("LUCState"), "successfull");
    ASSERT_TRUE(database.setProperty("LUCTS", "20261231093000"));
    EXPECT_EQ(count(database.get(), "SELECT count(*) FROM dtProperties WHERE name = 'LUCState'"), 1);
    // Three writes under two names leave 2 rows.
    EXPECT_EQ(count(database.get(), "SELECT count(*) FROM dtProperties"), 2);
    // Values are data, not SQL.
    const QString quoted = QStringLiteral("it's '; DROP TABLE dtProperties; --");
    ASSERT_TRUE(database.setProperty("manuscriptsThanks", quoted));
    EXPECT_EQ(database.property("manuscriptsThanks"), quoted);
    // A third name makes 3. Had the quoted text run as SQL, the table would be gone and count()
    // would give -1.
    EXPECT_EQ(count(database.get(), "SELECT count(*) FROM dtProperties"), 3);
}

// Several properties go in one transaction: all of them, or, when one is
// refused, none (the earlier rows keep their values).
TEST_F(DatabaseTest, PropertiesWrittenTogetherAreAllOrNothing)
{
    makePlainDatabase(path, 1);
    Database database(path, "QKR");
    ASSERT_TRUE(database.setProperty("LUCState", "failed"));
    ASSERT_TRUE(database.setProperties({{"LUCState", "successfull"}, {"LUCTS", "20261231093000"}, {"LSUCTS", "1"}}));
    EXPECT_EQ(database.property("LUCState"), "successfull");
    EXPECT_EQ(database.property("LUCTS"), "20261231093000");
    EXPECT_EQ(count(database.get(), "SELECT count(*) FROM dtProperties"), 3);

    QSqlQuery refuse(database.get());
    // RAISE(ABORT) undoes just the failing statement and leaves the transaction open, so the rows
    // written before it disappear only if setProperties rolls back.
    ASSERT_TRUE(refuse.exec("CREATE TRIGGER refuse BEFORE INSERT ON dtProperties WHEN NEW.name = 'refused' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The refused name stands last, after a changed value and a new name that must both be undone.
    EXPECT_FALSE(database.setProperties({{"LUCState", "failed"}, {"fresh", "x"}, {"refused", "y"}}));
    EXPECT_EQ(count(database.get(), "SELECT count(*) FROM dtProperties WHERE name = 'LUCState' AND "
                                    "value = 'successfull'"),
              1);
    // Still 3: a surviving "fresh" row would make it 4.
    EXPECT_EQ(count(database.get(), "SELECT count(*) FROM dtProperties"), 3);
    // The connection is usable again: no transaction was left open.
    EXPECT_TRUE(database.setProperty("LUCTS", "20270101000000"));
    EXPECT_EQ(database.property("LUCTS"), "20270101000000");
}

TEST_F(DatabaseTest, PoolJobsQueryAtOnceThroughTheirOwnConnections)
{
    makePlainDatabase(path, 200);
    Database database(path, "QKR");
    ASSERT_TRUE(database.check());

    // Both jobs hold their connection and a running query at the same time.
    QSemaphore arrived;
    // The jobs report on arrived, then wait on go with their queries still open.
    QSemaphore go;
    auto job = [&](int offset) {
        bool opened = false;
        QSqlDatabase db = database.get(&opened);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const bool ran = opened && q.exec(QStringLiteral("SELECT id FROM t WHERE id % 2 = %1").arg(offset));
        // Released even when the query failed, so the test thread is not left waiting for a job
        // that cannot succeed.
        arrived.release();
        go.tryAcquire(1, testutil::kWaitMs);
        long long sum = 0;
        while (ran && q.next())
            sum += q.value(0).toLongLong();
        return qMakePair(db.connectionName(), ran ? sum : -1);
    };
    QThreadPool pool;
    // With a single thread the second job would queue behind the first, which is blocked on go,
    // and the two would not overlap.
    pool.setMaxThreadCount(2);
    QFuture<QPair<QString, long long>> even = QtConcurrent::run(&pool, job, 0);
    QFuture<QPair<QString, long long>> odd = QtConcurrent::run(&pool, job, 1);
    // Declared after the semaphores and the pool, so it runs before they are destroyed. If an
    // assertion returns early, it frees the jobs, which hold references to these locals; after a
    // normal run the extra permits do no harm.
    testutil::ScopeExit letGo([&] {
        go.release(2);
        pool.waitForDone(testutil::kWaitMs);
    });
    ASSERT_TRUE(testutil::acquireWithin(arrived, 2));
    // Meanwhile the named connection works on this thread.
    EXPECT_EQ(count(database.get(), "SELECT count(*) FROM t"), 200);
    go.release(2);
    ASSERT_TRUE(testutil::finishesWithin(even) && testutil::finishesWithin(odd));
    const auto a = even.result();
    const auto b = odd.result();
    // Even ids up to 200 sum to 2 * (1 + ... + 100) = 10100; the odd ones sum to 100 squared =
    // 10000.
    EXPECT_EQ(a.second, 100 * 101);
    EXPECT_EQ(b.second, 100 * 100);
    EXPECT_NE(a.first, b.first);
    EXPECT_NE(a.first, Database::kConnectionName);
    EXPECT_NE(b.first, Database::kConnectionName);
    // The connection belongs to the pool thread, not to the job, so it is still registered after
    // the job has returned.
    EXPECT_TRUE(QSqlDatabase::contains(a.first));
    pool.waitForDone();
    pool.clear();
}

TEST_F(DatabaseTest, ThreadConnectionGoesWithItsThread)
{
    makePlainDatabase(path, 3);
    Database database(path, "QKR");
    QString name;
    long long rows = -1;
    QThread* thread = QThread::create([&] {
        QSqlDatabase db = database.get();
        name = db.connectionName();
        rows = count(db, "SELECT count(*) FROM t");
    });
    thread->start();
    // The thread writes name and rows by reference; they may be read once wait() has succeeded.
    ASSERT_TRUE(thread->wait(10000));
    delete thread;
    EXPECT_EQ(rows, 3);
    // An empty name would let the next check pass without proving anything.
    ASSERT_FALSE(name.isEmpty());
    EXPECT_FALSE(QSqlDatabase::contains(name));
}

TEST_F(DatabaseTest, KeyComesFromEnvironmentWhenSet)
{
    qunsetenv("ZVN_DB_KEY");
    EXPECT_EQ(Database::key(), "QKR");
    // Qt splits connection options at semicolons and equals signs, so this key would be cut apart
    // if passed that way.
    qputenv("ZVN_DB_KEY", "K;=1");
    EXPECT_EQ(Database::key(), "K;=1");
    // A key that the option syntax could not carry still works.
    makePlainDatabase(path, 4);
    Database database(path);
    bool opened = false;
    EXPECT_EQ(count(database.get(&opened), "SELECT count(*) FROM t"), 4);
    EXPECT_TRUE(opened);
    qunsetenv("ZVN_DB_KEY");
}

TEST_F(DatabaseTest, SampleDatabaseReadsTheSameEnciphered)
{
    const QString sample = testutil::sampleData() + "/6.bin";
    if (!QFile::exists(sample))
        FAIL() << "no sample database at " << sample.toStdString();
    // Works on a copy, because opening it through Database enciphers the file in place.
    ASSERT_TRUE(QFile::copy(sample, path));
    ASSERT_TRUE(Database::isPlainFile(path));
    sqlite3* plain = nullptr;
    // The reference figures come from the untouched sample, read directly through SQLite without
    // the Database class.
    ASSERT_EQ(sqlite3_open_v2(sample.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const long long texts = scalar(plain, "SELECT count(*) FROM dtText");
    const long long xml = scalar(plain, "SELECT sum(length(clearedText)) FROM dtXmlText");
    sqlite3_close(plain);
    ASSERT_GT(texts, 0);

    Database database(path, "QKR");
    QSqlDatabase db = database.get();
    EXPECT_FALSE(Database::isPlainFile(path));
    EXPECT_EQ(count(db, "SELECT count(*) FROM dtText"), texts);
    // The summed text length also catches content that was cut short, which a row count would
    // miss.
    EXPECT_EQ(count(db, "SELECT sum(length(clearedText)) FROM dtXmlText"), xml);
}
