// The word and character caches: whole-token phrase look-ups, answers read
// back from the file, values kept as the database gave them.
#include "cachehost.h"

#include "core/ref.h"
#include "query/ngram/indexcaches.h"
#include "query/ngram/ngramindexcache.h"
#include "query/ngram/normalise.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

Ref<IndexCache> gradesCache(const std::shared_ptr<CacheHost>& host)
{
    for (const Ref<IndexCache>& cache : createIndexCaches(host)) {
        if (cache->getName() == "garhGrades")
            return cache;
    }
    return Ref<IndexCache>();
}

struct WordCase {
    const char* typed;
    QList<int> expected;
};

// Grades: 1 "ثقة", 2 "ثقة ثبت", 3 "صدوق ربما وهم", 4 "ثبت ثقة ثقة", 5 "كذاب".
const WordCase kGradeCases[] = {
    {"ثقة", {1, 2, 4, 4}}, // every exact occurrence, twice in grade 4
    {"ثقة ثبت", {2}},      // adjacent and in order
    {"ثبت ثقة", {4}},
    {"ثقة ثقة", {4}},
    {"  ثقة   ثبت ", {2}}, // extra spaces change nothing
    {"ثق", {}},            // part of a word
    {"صدوق وهم", {}},      // a word between them
    {"ثبت ثقة ثبت", {}},
    {"وهم", {3}},
    {"", {1, 2, 3, 4, 5}}, // blank: every id ascending
    {"   ", {1, 2, 3, 4, 5}},
};

} // namespace

TEST(WordNGramIndexCache, LooksUpWholeWordsAndPhrases)
{
    auto host = CacheHost::withFixture();
    Ref<IndexCache> grades = gradesCache(host);
    ASSERT_TRUE(grades->init());
    for (const WordCase& c : kGradeCases)
        EXPECT_EQ(grades->getIDs(u(c.typed), "GradeStatement"), c.expected) << c.typed;
    EXPECT_EQ(grades->getValue(2, 0), u("ثقة ثبت"));
}

TEST(WordNGramIndexCache, ASecondStartAnswersFromTheFile)
{
    auto host = CacheHost::withFixture();
    ASSERT_TRUE(gradesCache(host)->init());
    const QByteArray file = host->read("garhGrades.ng");
    // The database goes away: only the file can answer now.
    ASSERT_TRUE(host->exec("drop table dtGarhGrade"));
    const int calls = host->databaseCalls;

    Ref<IndexCache> again = gradesCache(host);
    ASSERT_TRUE(again->init());
    for (const WordCase& c : kGradeCases)
        EXPECT_EQ(again->getIDs(u(c.typed), "gradestatement"), c.expected) << c.typed;
    EXPECT_EQ(again->getAllIDs(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(host->databaseCalls, calls);
    EXPECT_EQ(host->read("garhGrades.ng"), file);
}

TEST(WordNGramIndexCache, DamagedFileIsRebuilt)
{
    auto host = CacheHost::withFixture();
    ASSERT_TRUE(gradesCache(host)->init());
    const QByteArray good = host->read("garhGrades.ng");
    for (int cut : {0, 3, 20, good.size() / 2, good.size() - 1}) {
        host->write("garhGrades.ng", good.left(cut));
        Ref<IndexCache> grades = gradesCache(host);
        ASSERT_TRUE(grades->init());
        EXPECT_EQ(grades->getIDs(u("ثقة ثبت"), "gradestatement"), QList<int>{2}) << cut;
        EXPECT_EQ(host->read("garhGrades.ng"), good) << cut;
    }
}

TEST(WordNGramIndexCache, NormalisedWordsAndFormsKeepTheirStoredValues)
{
    auto host = std::make_shared<CacheHost>();
    ASSERT_TRUE(host->execScript(u("create table s (id integer, subject text);"
                                   "insert into s values (1, 'حديث جِبْرِيل'), (2, 'حديث الإفك');"
                                   "create table f (id integer, form text);"
                                   "insert into f values (1, 'سؤال جبريل'), (9, 'جبريل')")));
    WordNGramIndexCache cache(host, "subjects", "id", {"Subject"}, "select id, subject from s",
                              {FormsSource{"id", {"form"}, "select id, form from f"}}, &zvn::removeDiacritics);
    ASSERT_TRUE(cache.init());
    // Main row of 1, its form, then the form of 9, which has no main row.
    EXPECT_EQ(cache.getIDs(u("جِبْرِيل"), "subject"), (QList<int>{1, 1, 9}));
    EXPECT_EQ(cache.getIDs(u("حديث جبريل"), "subject"), QList<int>{1});
    EXPECT_EQ(cache.getValue(1, "subject"), u("حديث جِبْرِيل"));
    QList<int> ids{1};
    EXPECT_EQ(cache.getValues(ids, 0), (QStringList{u("حديث جِبْرِيل"), u("سؤال جبريل")}));
    EXPECT_EQ(ids, (QList<int>{1, 1}));
    // A second build writes the same file: nothing is added twice.
    const QByteArray first = host->read("subjects.ng");
    ASSERT_TRUE(cache.build());
    EXPECT_EQ(host->read("subjects.ng"), first);
}

TEST(WordNGramIndexCache, AFailingStatementFailsTheBuild)
{
    auto host = std::make_shared<CacheHost>();
    ASSERT_TRUE(host->exec("create table s (id integer, subject text)"));
    WordNGramIndexCache missingTable(host, "a", "id", {"subject"}, "select id, subject from nowhere", {}, nullptr);
    EXPECT_FALSE(missingTable.init());
    WordNGramIndexCache missingForms(host, "b", "id", {"subject"}, "select id, subject from s",
                                     {FormsSource{"id", {"form"}, "select id, form from nowhere"}}, nullptr);
    EXPECT_FALSE(missingForms.init());
    EXPECT_FALSE(QFile::exists(host->file("a.ng")));
    EXPECT_FALSE(QFile::exists(host->file("b.ng")));
}

TEST(CharNGramIndexCache, LooksUpCharacterRuns)
{
    auto host = std::make_shared<CacheHost>();
    ASSERT_TRUE(host->execScript(u("create table n (id integer, name text);"
                                   "insert into n values (3, 'مكة'), (1, 'مَكَّة المكرمة'), (2, 'يثرب')")));
    CharNGramIndexCache cache(host, "chars", "id", {"name"}, "select id, name from n", {}, &zvn::removeDiacritics);
    ASSERT_TRUE(cache.init());
    struct Case {
        const char* typed;
        QList<int> expected;
    };
    const Case cases[] = {
        {"", {}},            // empty: no ids, unlike the word cache
        {"م", {3, 1, 1, 1}}, // one character: every occurrence, rows in query order
        {"مكة", {3, 1}},
        {"مَكَّة", {3, 1}}, // harakat removed from the typed text too
        {"ثرب", {2}},
        {"كم", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cache.getIDs(u(c.typed), "name"), c.expected) << c.typed;
    EXPECT_EQ(cache.getValue(1, 0), u("مَكَّة المكرمة"));

    // Read back from the file by a second cache.
    CharNGramIndexCache again(host, "chars", "id", {"name"}, "select broken", {}, &zvn::removeDiacritics);
    ASSERT_TRUE(again.init());
    for (const Case& c : cases)
        EXPECT_EQ(again.getIDs(u(c.typed), "name"), c.expected) << c.typed;

    CharNGramIndexCache failing(host, "broken", "id", {"name"}, "select id, name from nowhere", {}, nullptr);
    EXPECT_FALSE(failing.init());
}
