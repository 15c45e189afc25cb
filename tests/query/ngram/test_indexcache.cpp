// The substring lookup cache: its file, its answers and values, and how a
// missing, damaged or unbuildable file is handled.
#include "cachehost.h"

#include "core/ref.h"
#include "query/ngram/indexcaches.h"
#include "query/ngram/ngramindexcache.h"
#include "query/ngram/pcdindexcache.h"
#include "tests/testutil/mutants.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

QStringList us(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out.append(t ? u(t) : QString());
    return out;
}

// One of the nine caches over the fixture, initialised.
Ref<IndexCache> fixtureCache(const std::shared_ptr<CacheHost>& host, const QString& name)
{
    for (const Ref<IndexCache>& cache : createIndexCaches(host)) {
        if (cache->getName() == name) {
            EXPECT_TRUE(cache->init()) << qPrintable(name);
            return cache;
        }
    }
    ADD_FAILURE() << "no cache " << qPrintable(name);
    return Ref<IndexCache>();
}

const char* const kPcdExample =
    "00 00 00 01 | 00 00 00 08 00 6e 00 61 00 6d 00 65 | 00 00 00 01 | 00 00 00 05 | 00 00 00 01 | 00 00 00 01 | "
    "00 00 00 01 | 00 00 00 02 00 78 | 00 00 00 01 | 00 00 00 05 | 00 00 00 01 | 00 00 00 02 00 78 | 00 00 00 00";

QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', "").replace('|', ""));
}

} // namespace

TEST(PCDIndexCache, BuildWritesTheExampleAndLoadReadsIt)
{
    auto host = std::make_shared<CacheHost>();
    ASSERT_TRUE(host->execScript("create table t (id integer, name text); insert into t values (5, 'x')"));
    PCDIndexCache cache(host, "one", "id", {"Name"}, "select id, name from t", {}, nullptr);
    ASSERT_TRUE(cache.init());
    EXPECT_FALSE(cache.isLoaded());
    EXPECT_EQ(host->read("one.ng").toHex(' '), hex(kPcdExample).toHex(' '));

    // The same bytes under another name, with a statement that cannot run: only
    // reading the file can answer.
    host->write("two.ng", hex(kPcdExample));
    PCDIndexCache two(host, "two", "id", {"name"}, "select nothing from nowhere", {}, nullptr);
    ASSERT_TRUE(two.init());
    EXPECT_EQ(two.getIDs("x", "name"), QList<int>{5});
    EXPECT_TRUE(two.isLoaded());
    EXPECT_EQ(two.getValue(5, 0), "x");
    EXPECT_EQ(two.getAllIDs(), QList<int>{5});
    EXPECT_TRUE(host->log.isEmpty());
}

TEST(PCDIndexCache, MatchedFormsAndMainValues)
{
    auto host = CacheHost::withFixture();
    Ref<IndexCache> places = fixtureCache(host, "places");
    ASSERT_FALSE(places.isNull());

    QList<int> ids;
    QStringList values;
    EXPECT_EQ(places->getIDs(u("بكة"), "name", ids, values), 1);
    EXPECT_EQ(ids, QList<int>{1});
    EXPECT_EQ(values, us({"بكة"}));

    // A blank text: every element with its main value, in the statement's order by name.
    EXPECT_EQ(places->getIDs(" ", "Name", ids, values), 3);
    EXPECT_EQ(ids, (QList<int>{2, 3, 1}));
    EXPECT_EQ(values, us({"المدينة", "المسجد الحرام", "مكة"}));

    // Harakat are dropped from the typed text here, and the first matching row answers.
    EXPECT_EQ(places->getIDs(u("مَكَّة"), "name", ids, values), 1);
    EXPECT_EQ(values, us({"مكة"}));
}

TEST(PCDIndexCache, ValuesWithFormsRewriteTheIds)
{
    auto host = CacheHost::withFixture();
    Ref<IndexCache> places = fixtureCache(host, "places");
    ASSERT_FALSE(places.isNull());

    QList<int> ids{1, 2, 42};
    EXPECT_EQ(places->getValues(ids, 0), us({"مكة", "أم القرى", "بكة", "المدينة", "يثرب", nullptr}));
    EXPECT_EQ(ids, (QList<int>{1, 1, 1, 2, 2, 42}));
    EXPECT_TRUE(places->getValue(42, "name").isNull());
    EXPECT_EQ(places->getValue(1, "NAME"), u("مكة"));

    // The completer's list: every main value and form.
    EXPECT_EQ(places->findValues("", "name").size(), 6);

    // No forms: one value per id, ids left alone.
    Ref<IndexCache> persons = fixtureCache(host, "persons");
    QList<int> personIds{3, 1, 77};
    EXPECT_EQ(persons->getValues(personIds, "name"), us({"Zayd", "عَلِيّ", nullptr}));
    EXPECT_EQ(personIds, (QList<int>{3, 1, 77}));

    // Several fields in request order; values were stored without harakat.
    Ref<IndexCache> words = fixtureCache(host, "strange-words");
    QList<int> wordIds{1};
    EXPECT_EQ(words->getValues(wordIds, QStringList{"root", "wordtext", "meaning"}),
              QList<QStringList>{us({"غرب", "غريب", nullptr})});
    EXPECT_EQ(words->getValue(1, "root"), u("غرب"));
}

TEST(PCDIndexCache, ARebuildStartsFromEmpty)
{
    auto host = CacheHost::withFixture();
    Ref<IndexCache> places = fixtureCache(host, "places");
    ASSERT_TRUE(places->build());
    ASSERT_TRUE(places->build());
    QList<int> ids;
    QStringList values;
    EXPECT_EQ(places->getIDs("", "name", ids, values), 3);
    EXPECT_EQ(places->getAllIDs(), (QList<int>{1, 2, 3}));
    QList<int> one{1};
    EXPECT_EQ(places->getValues(one, 0).size(), 3);
}

TEST(PCDIndexCache, MissingDamagedOrForeignFilesAreRebuiltAtFirstUse)
{
    auto host = CacheHost::withFixture();
    const QByteArray good = [&] {
        fixtureCache(host, "places");
        return host->read("places.ng");
    }();
    ASSERT_FALSE(good.isEmpty());

    struct Case {
        const char* what;
        QByteArray bytes; // empty: the file is removed
    };
    QByteArray foreign = hex(kPcdExample);
    foreign.replace(foreign.indexOf(QByteArray::fromHex("006e0061006d0065")), 8,
                    QByteArray::fromHex("006e006f006d0065"));
    // The id count follows the field count and the one name (4 + 4 + 8 bytes).
    QByteArray hugeCount = good;
    hugeCount.replace(16, 4, QByteArray::fromHex("7fffffff"));
    const Case cases[] = {
        {"missing", QByteArray()},
        {"truncated", good.left(good.size() / 2)},
        {"short by four bytes", good.left(good.size() - 4)},
        {"count beyond the data", hugeCount},
        {"other field names", foreign},
        {"garbage", QByteArray(200, '\xff')},
    };
    for (const Case& c : cases) {
        Ref<IndexCache> places = fixtureCache(host, "places");
        if (c.bytes.isEmpty())
            QFile::remove(host->file("places.ng"));
        else
            host->write("places.ng", c.bytes);
        EXPECT_EQ(places->getIDs(u("يثرب"), "name"), QList<int>{2}) << c.what;
        EXPECT_EQ(host->read("places.ng"), good) << c.what;
    }
}

TEST(PCDIndexCache, FailuresAreReportedNotFatal)
{
    auto host = CacheHost::withFixture();
    Ref<IndexCache> places = fixtureCache(host, "places");
    const QByteArray good = host->read("places.ng");

    // A form statement that fails: build answers false and the file stays.
    ASSERT_TRUE(host->exec("drop table dtPlacesForms"));
    EXPECT_FALSE(places->build());
    EXPECT_EQ(host->read("places.ng"), good);

    // Without a file the start-up step cannot build it.
    QFile::remove(host->file("places.ng"));
    Ref<IndexCache> fresh = createIndexCaches(host).at(1);
    ASSERT_EQ(fresh->getName(), "places");
    EXPECT_FALSE(fresh->init());

    // A damaged file that cannot be rebuilt at first use: empty answers and a log line.
    host->write("places.ng", good.left(10));
    EXPECT_TRUE(fresh->getIDs(u("مكة"), "name").isEmpty());
    EXPECT_TRUE(fresh->getAllIDs().isEmpty());
    EXPECT_TRUE(fresh->findValues("", 0).isEmpty());
    EXPECT_TRUE(fresh->getValue(1, 0).isNull());
    EXPECT_FALSE(fresh->isLoaded());
    ASSERT_FALSE(host->log.isEmpty());
    EXPECT_EQ(host->log.first(), "[IndexCache:loadOnDemand] data load/build failed places");
}

using IndexCacheDeathTest = ::testing::Test;

TEST_F(IndexCacheDeathTest, CallerErrorsStopTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto host = CacheHost::withFixture();
    Ref<IndexCache> places = fixtureCache(host, "places");
    Ref<IndexCache> grades = fixtureCache(host, "garhGrades");
    QList<int> ids{1};
    QStringList values;
    EXPECT_DEATH(places->getIDs("x", "title"), "field name: 'title' doesn't exist");
    EXPECT_DEATH(grades->getIDs("x", "title"), "field name: 'title' doesn't exist");
    EXPECT_DEATH(places->getIDs("x", 1), "\\[IndexCache:getIDs\\] field index 1 out of range");
    EXPECT_DEATH(places->getValues(ids, "title"), "\\[IndexCache:getIDs\\] field index -1 out of range");
    EXPECT_DEATH(places->getValue(1, 3), "\\[IndexCache:getValue\\] field index 3 out of range");
    EXPECT_DEATH(grades->getIDs("x", "gradestatement", ids, values), "Not implemented");
}

// Damage that keeps the old checksum beside the file: every mutant is
// rebuilt, so the answers are the good file's, whatever the reader alone
// would have made of the bytes.
TEST(PCDIndexCache, MutantsAreRebuilt)
{
    auto host = CacheHost::withFixture();
    ASSERT_TRUE(fixtureCache(host, "places")->init());
    const QByteArray good = host->read("places.ng");
    const QByteArray sums = host->read("places.ng.crc");
    ASSERT_FALSE(sums.isEmpty());
    int rebuilt = 0;
    for (const testutil::Mutant& m : testutil::mutantsOf(good, 100, 10)) {
        host->writeUnsealed("places.ng", m.bytes);
        Ref<IndexCache> places = fixtureCache(host, "places");
        ASSERT_TRUE(places->init());
        EXPECT_EQ(places->getIDs(u("يثرب"), "name"), QList<int>{2}) << qPrintable(m.what);
        EXPECT_EQ(places->getAllIDs(), (QList<int>{1, 2, 3})) << qPrintable(m.what);
        rebuilt += host->read("places.ng") == good;
    }
    EXPECT_EQ(rebuilt, 110);
    // A damaged checksum file rebuilds a sound cache too.
    host->writeUnsealed("places.ng.crc", sums.left(sums.size() - 1));
    Ref<IndexCache> places = fixtureCache(host, "places");
    ASSERT_TRUE(places->init());
    EXPECT_EQ(places->getIDs(u("يثرب"), "name"), QList<int>{2});
    EXPECT_EQ(host->read("places.ng.crc"), sums);
}
