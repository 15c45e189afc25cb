// The start-up step of the nine lookup caches: order, progress, which files
// it builds, how a failing cache stops it, and what each cache answers.
#include "cachehost.h"
#include "tests/testutil/testdata.h"

#include "core/ref.h"
#include "query/ngram/indexcaches.h"

#include <gtest/gtest.h>

#include "storage/sql/sqlitedriver.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QThread>

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

const QStringList kKeyOrder{"communities", "dates",  "garhGrades", "judgers",      "matenNames",
                            "persons",     "places", "rowah",      "strange-words"};

QStringList progressUpTo(int last, int n = 9)
{
    QStringList lines{u("إعداد الفهارس 0/%1").arg(n)};
    for (int i = 1; i <= last; ++i)
        lines.append(QStringLiteral("%1/%2").arg(i).arg(n));
    return lines;
}

QStringList cacheFiles(const CacheHost& host)
{
    return QDir(host.dataPath()).entryList({"*.ng"}, QDir::Files, QDir::Name);
}

} // namespace

TEST(InitIndexCaches, BuildsEveryMissingFileInKeyOrder)
{
    auto host = CacheHost::withFixture();
    QMap<QString, Ref<IndexCache>> caches;
    ASSERT_TRUE(initIndexCaches(host, caches));
    EXPECT_EQ(caches.keys(), kKeyOrder);
    EXPECT_EQ(host->progressLines, progressUpTo(9));
    EXPECT_EQ(host->databaseCalls, 9);
    QStringList expectedFiles;
    for (const QString& name : kKeyOrder)
        expectedFiles.append(name + ".ng");
    expectedFiles.sort();
    EXPECT_EQ(cacheFiles(*host), expectedFiles);
    // Built, not read: the caches load on first use.
    for (const Ref<IndexCache>& cache : caches) {
        EXPECT_FALSE(cache->isLoaded()) << qPrintable(cache->getName());
        EXPECT_EQ(cache->getPath(), host->file(cache->getName() + ".ng"));
    }
    EXPECT_TRUE(host->log.isEmpty());

    // The fixed table order of construction.
    QStringList order;
    for (const Ref<IndexCache>& cache : createIndexCaches(host))
        order.append(cache->getName());
    EXPECT_EQ(order, (QStringList{"strange-words", "places", "dates", "communities", "matenNames", "persons",
                                  "garhGrades", "judgers", "rowah"}));
}

TEST(InitIndexCaches, PresentFilesAreOnlyTested)
{
    auto host = CacheHost::withFixture();
    {
        QMap<QString, Ref<IndexCache>> first;
        ASSERT_TRUE(initIndexCaches(host, first));
    }
    // Stand-ins for the files: a start that read or rebuilt them would change them.
    for (const QString& name : kKeyOrder)
        host->write(name + ".ng", "kept");
    QFile::remove(host->file("dates.ng"));
    host->progressLines.clear();
    host->databaseCalls = 0;

    QMap<QString, Ref<IndexCache>> caches;
    ASSERT_TRUE(initIndexCaches(host, caches));
    EXPECT_EQ(host->progressLines, progressUpTo(9));
    EXPECT_EQ(host->databaseCalls, 1);
    for (const QString& name : kKeyOrder) {
        if (name == "dates")
            EXPECT_NE(host->read("dates.ng"), "kept");
        else
            EXPECT_EQ(host->read(name + ".ng"), "kept") << qPrintable(name);
    }
    EXPECT_EQ(caches.value("dates")->getIDs(u("بدر"), "name"), QList<int>{1});

    // A truncated file is rebuilt at its cache's first use, and only that one.
    EXPECT_EQ(caches.value("places")->getIDs(u("بكة"), "name"), QList<int>{1});
    EXPECT_NE(host->read("places.ng"), "kept");
    for (const QString& name : kKeyOrder) {
        if (name != "dates" && name != "places") {
            EXPECT_EQ(host->read(name + ".ng"), "kept") << qPrintable(name);
        }
    }
}

TEST(InitIndexCaches, AFailingCacheStopsTheStep)
{
    struct Case {
        const char* dropped;
        const char* cache;
        int initialised;
    };
    const Case cases[] = {
        {"dtStrangeWords2", "strange-words", 8}, // last in key order
        {"dtCommunities2", "communities", 0},    // first in key order
    };
    for (const Case& c : cases) {
        auto host = CacheHost::withFixture();
        ASSERT_TRUE(host->exec(QStringLiteral("drop table %1").arg(c.dropped)));
        QMap<QString, Ref<IndexCache>> caches;
        EXPECT_FALSE(initIndexCaches(host, caches)) << c.cache;
        EXPECT_EQ(caches.size(), 9);
        EXPECT_EQ(host->progressLines, progressUpTo(c.initialised)) << c.cache;
        EXPECT_EQ(
            host->log,
            QStringList{QStringLiteral("HadithApplication::initialize() failed to initialize %1 cache.").arg(c.cache)});
        EXPECT_EQ(cacheFiles(*host).size(), c.initialised) << c.cache;
    }
}

TEST(InitIndexCaches, LookupsOfEveryCache)
{
    auto host = CacheHost::withFixture();
    QMap<QString, Ref<IndexCache>> caches;
    ASSERT_TRUE(initIndexCaches(host, caches));
    struct Case {
        const char* cache;
        const char* field;
        const char* typed;
        QList<int> expected;
    };
    const Case cases[] = {
        {"places", "name", "مكة", {1}},
        {"places", "Name", "مَكَّة", {1}},      // harakat removed before comparing
        {"places", "name", "بكة", {1}},      // an alternate form
        {"places", "name", "المسجد", {3}},   // a substring
        {"places", "name", "ال", {2, 3, 1}}, // main-query order, each element once
        {"places", "name", "يتيم", {}},      // a form without a main row is dropped
        {"places", "name", "مكان", {}},      // not in the index
        {"places", "name", "يثرب ", {}},     // trailing blanks are searched as typed
        {"places", "name", "", {1, 2, 3}},   // blank: every id ascending
        {"dates", "name", "بدر", {1}},       // main row and form: listed once
        {"dates", "name", "غزوة", {1}},
        {"communities", "name", "هاشم", {2}},
        {"matenNames", "name", "الصديق", {1}},
        {"strange-words", "wordtext", "غَرِيب", {1}},
        {"strange-words", "root", "غرب", {1}},
        {"persons", "name", "علي", {2}}, // no normaliser: the stored harakat stay
        {"persons", "name", "عَلِيّ", {1}},
        {"persons", "name", "zayd", {}},    // case counts
        {"persons", "name", "", {1, 2, 3}}, // only narrators of chains of texts
        {"garhGrades", "gradestatement", "ثقة ثبت", {2}},
        {"garhGrades", "gradestatement", "ثقة", {1, 2, 4, 4}},
        {"garhGrades", "gradestatement", "كذاب", {5}},
        {"judgers", "name", "", {20, 21}},
        {"judgers", "name", "شعبة", {21}},
        {"rowah", "name", "", {1, 2, 3}},
        {"rowah", "name", "Zayd", {3}},
    };
    for (const Case& c : cases) {
        Ref<IndexCache> cache = caches.value(c.cache);
        ASSERT_FALSE(cache.isNull()) << c.cache;
        EXPECT_EQ(cache->getIDs(u(c.typed), c.field), c.expected) << c.cache << " " << c.typed;
    }
}

TEST(InitIndexCaches, TheCachesKeepTheirHost)
{
    std::shared_ptr<CacheHost> host = CacheHost::withFixture();
    QMap<QString, Ref<IndexCache>> caches;
    ASSERT_TRUE(initIndexCaches(host, caches));
    EXPECT_EQ(host->progressLines, progressUpTo(9));
    EXPECT_EQ(cacheFiles(*host).size(), 9);
    // The host outlives the step: the first use reads through it later.
    host.reset();
    EXPECT_EQ(caches.value("matenNames")->getIDs(u("الصديق"), "name"), QList<int>{1});
}

TEST(InitIndexCaches, SampleDataPlaces)
{
    const QString sample = testutil::sampleData() + "/6.bin";
    if (!QFile::exists(sample))
        FAIL() << "no sample database at " << qPrintable(sample);
    auto host = std::make_shared<CacheHost>(sample);
    QMap<QString, Ref<IndexCache>> caches;
    ASSERT_TRUE(initIndexCaches(host, caches));
    Ref<IndexCache> places = caches.value("places");
    for (const char* typed : {"مكة", "مَكَّة", "بكة", "أم القرى"}) {
        const QList<int> ids = places->getIDs(u(typed), "name");
        ASSERT_EQ(ids.size(), 1) << typed;
        EXPECT_EQ(places->getValue(ids.first(), "name"), u("مكة")) << typed;
    }
    // Every cache of the sample answers something for a blank text.
    for (const Ref<IndexCache>& cache : caches)
        EXPECT_FALSE(cache->getAllIDs().isEmpty()) << qPrintable(cache->getName());
}

namespace {

// The application's kind of host: every thread that asks gets a connection
// of its own on the same file, so the builds may run side by side.
class ThreadedCacheHost : public CacheHost {
public:
    using CacheHost::CacheHost;
    ~ThreadedCacheHost() override
    {
        for (const QString& name : qAsConst(names))
            QSqlDatabase::removeDatabase(name);
    }
    bool threadSafe() const override { return true; }
    QSqlDatabase database() override
    {
        if (QThread::currentThread() == thread)
            return CacheHost::database();
        const QString name =
            QStringLiteral("threaded-%1-%2").arg(quintptr(this)).arg(quintptr(QThread::currentThreadId()));
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isValid()) {
            QMutexLocker lock(&mutex);
            ++workerConnections;
            names.append(name);
            db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), name);
            db.setDatabaseName(file(QStringLiteral("6.bin")));
        }
        if (!db.isOpen())
            db.open();
        return db;
    }
    int workerConnections = 0;

private:
    QThread* thread = QThread::currentThread();
    QMutex mutex;
    QStringList names;
};

QMap<QString, QByteArray> builtFiles(const CacheHost& host)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(host.dataPath()).entryList({"*.ng", "*.ng.crc"}, QDir::Files, QDir::Name))
        files.insert(name, host.read(name));
    return files;
}

} // namespace

// Built side by side, every file is the one a build of one cache after
// another writes over the same rows, byte for byte.
TEST(InitIndexCaches, BuiltOnAllCoresTheFilesAreThoseOfOneAfterAnother)
{
    const QString sample = testutil::sampleData() + "/6.bin";
    if (!QFile::exists(sample))
        FAIL() << "no sample database at " << qPrintable(sample);
    auto serial = std::make_shared<CacheHost>(sample);
    auto threaded = std::make_shared<ThreadedCacheHost>(sample);
    QMap<QString, Ref<IndexCache>> one, all;
    ASSERT_TRUE(initIndexCaches(serial, one));
    ASSERT_TRUE(initIndexCaches(threaded, all));
    if (QThread::idealThreadCount() > 1) {
        EXPECT_GT(threaded->workerConnections, 0); // the builds did run on the pool
    }
    const QMap<QString, QByteArray> expected = builtFiles(*serial);
    EXPECT_EQ(expected.size(), 18); // nine files and their checksums
    EXPECT_EQ(builtFiles(*threaded), expected);
    EXPECT_EQ(threaded->progressLines, progressUpTo(9));
    EXPECT_TRUE(threaded->log.isEmpty());
    for (const QString& name : kKeyOrder)
        EXPECT_EQ(all.value(name)->getAllIDs(), one.value(name)->getAllIDs()) << qPrintable(name);
}

// A failing cache stops the step on all cores as it does one after another:
// its log line, the progress before it, and no files after it in key order.
TEST(InitIndexCaches, AFailingCacheStopsTheStepOnAllCores)
{
    const struct {
        const char* dropped;
        const char* cache;
        int initialised;
    } cases[] = {
        {"dtStrangeWords2", "strange-words", 8},
        {"dtCommunities2", "communities", 0},
        {"dtPersons", "judgers", 3}, // judgers, persons and rowah all fail: the first is named
    };
    for (const auto& c : cases) {
        auto host = std::make_shared<ThreadedCacheHost>();
        ASSERT_TRUE(host->execScript(QString::fromUtf8(kCacheFixtureSql)));
        ASSERT_TRUE(host->exec(QStringLiteral("drop table %1").arg(c.dropped)));
        QMap<QString, Ref<IndexCache>> caches;
        EXPECT_FALSE(initIndexCaches(host, caches)) << c.cache;
        EXPECT_EQ(host->progressLines, progressUpTo(c.initialised)) << c.cache;
        EXPECT_EQ(
            host->log,
            QStringList{QStringLiteral("HadithApplication::initialize() failed to initialize %1 cache.").arg(c.cache)});
        QStringList expected;
        for (int i = 0; i < c.initialised; ++i)
            expected.append(kKeyOrder.at(i) + ".ng");
        EXPECT_EQ(cacheFiles(*host), expected) << c.cache;
    }
}

// The builds keep their temporary tables in memory only while they run: the
// connection's own setting is what it was, whichever it was.
TEST(InitIndexCaches, TheConnectionKeepsItsTemporaryStore)
{
    for (const char* setting : {"DEFAULT", "FILE", "MEMORY"}) {
        auto host = CacheHost::withFixture();
        ASSERT_TRUE(host->exec(QStringLiteral("PRAGMA temp_store = %1").arg(setting)));
        auto storeNow = [&host]() {
            QSqlQuery q(host->database());
            return q.exec(QStringLiteral("PRAGMA temp_store")) && q.next() ? q.value(0).toInt() : -1;
        };
        const int before = storeNow();
        ASSERT_GE(before, 0);
        QMap<QString, Ref<IndexCache>> caches;
        ASSERT_TRUE(initIndexCaches(host, caches));
        EXPECT_EQ(storeNow(), before) << setting;
        EXPECT_EQ(caches.value("persons")->getIDs(u(""), "name"), (QList<int>{1, 2, 3})) << setting;
    }
}
