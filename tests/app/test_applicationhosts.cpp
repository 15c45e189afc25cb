// Both processors made by their creators over the application object on the
// sample data, through the application's services.
#include "app/hadithapplication.h"
#include "tests/testutil/testdata.h"
#include "core/log.h"
#include "query/engine/indexer.h"
#include "search/processors/processorhost.h"
#include "app/applicationservices.h"
#include "app/buildsahead.h"
#include "search/processors/verses/connectionsprocessor.h"
#include "search/processors/verses/versescreators.h"
#include "search/processors/verses/versesprocessor.h"
#include "search/result/searchresult.h"
#include "storage/sql/sqlitedriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <set>
#include <type_traits>

namespace {

using testutil::programFile;

struct Args {
    int argc = 1;
    char name[40] = "app_hosts_tests";
    char* argv[2] = {name, nullptr};
};

class ApplicationHosts : public ::testing::Test {
protected:
    // Unlike a cache test, this needs the whole chain loaded up front: the processors look up
    // their entities in the indexer and read the word, relation and connection caches. The steps
    // are joined by &&, so the first that fails stops the rest and leaves ready false.
    static void SetUpTestSuite()
    {
        const QString sample = testutil::sampleData() + QStringLiteral("/6.bin");
        if (!QFile::exists(sample))
            return;
        QDir(programFile("data")).removeRecursively();
        QDir().mkpath(programFile("data"));
        if (!QFile::copy(sample, programFile("data/6.bin")))
            return;
        setLogFilePath(programFile("ZVNI.log"));
        zvn::sql::registerSqliteDriver();
        testutil::useArabicLocale();
        static Args args;
        app = new HadithApplication(args.argc, args.argv);
        app->initQueries();
        ready = app->initializeSettings() && app->checkDatabase() && app->loadIndexer() && app->loadReferences()
                && app->initHadithDataCache() && app->initRelationsCache() && app->initConnectionsCache();
        // The services belong to the application; hosts only borrows the pointer, which is why the
        // teardown clears it and does not delete it.
        hosts = app->services();
        // The one services object is passed twice, as it fills both host roles that the creators
        // ask for.
        addVersesCreators(creators, hosts, hosts);
    }
    static void TearDownTestSuite()
    {
        // The processors hold a host pointer obtained from the application, so they have to be
        // released before it is deleted.
        processors.clear();
        hosts = nullptr;
        delete app;
        app = nullptr;
    }
    void SetUp() override
    {
        if (!ready)
            FAIL() << "no sample data or no database";
    }

    // Makes a processor by looking up its creator under the class name, with a row that uses the
    // entity name for both of its name fields. The entity must already be in the indexer, because
    // its number is read without a null check; that holds once loadIndexer has run.
    static Ref<EntityProcessor> make(const char* className, const QString& name)
    {
        ProcessorInputs in;
        in.app = app->processorHost();
        in.entityNumber = app->getIndexer()->getEntity(name)->number;
        const ProcessorRow row{className, name, name, ProcessorMaker::Constructor};
        const Ref<EntityProcessor> p = creators.value(QLatin1String(className))(row, in);
        processors << p; // kept until the application goes: the job reads its data
        return p;
    }

    static HadithApplication* app;
    static ApplicationServices* hosts;
    static ProcessorCreators creators;
    static QList<Ref<EntityProcessor>> processors;
    static bool ready;
};

HadithApplication* ApplicationHosts::app = nullptr;
ApplicationServices* ApplicationHosts::hosts = nullptr;
ProcessorCreators ApplicationHosts::creators;
QList<Ref<EntityProcessor>> ApplicationHosts::processors;
bool ApplicationHosts::ready = false;

TEST_F(ApplicationHosts, VersesProcessorBuildsInTheDataFolderAndAnswers)
{
    const Ref<EntityProcessor> p = make("VersesProcessor", QStringLiteral("verses"));
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(p->name, QStringLiteral("verses"));
    ASSERT_TRUE(p->backgroundLoad());
    // The suite emptied the data folder at its start, so the file can only come from this run.
    EXPECT_TRUE(QFile::exists(app->dataPath() + QStringLiteral("/verses.ng")));
    EXPECT_TRUE(app->backgroundJobNames().contains(QStringLiteral("VersesProcessor::backgroundLoad")));
    // The verse parts entity is expected in the indexer after the load, so look it up only once
    // backgroundLoad has returned.
    EXPECT_FALSE(app->getIndexer()->getEntity(QStringLiteral("verseParts")).isNull());

    Ref<SearchResult> result;
    QString title;
    // One group of two conditions: the entity type names the index to search, and the number 96
    // picks the sura. The title and the first column below show it by its name, العلق, not by the
    // number.
    const QueryTerms terms{{{QStringLiteral("_entityType"), QStringLiteral("verses")},
                            {QStringLiteral("souraNum"), QStringLiteral("96")}}};
    EXPECT_EQ(p->getSearchResult(terms, 0, Ref<QueryResult>(), result, title).toInt(), 1);
    ASSERT_FALSE(result.isNull());
    ASSERT_EQ(result->rowCount(), 3);
    EXPECT_EQ(title, QStringLiteral("فهرس الآيات عن سورة (العلق)"));
    EXPECT_EQ(p->getViewText(result, 0, 0, 1).parts, QStringList{QStringLiteral("العلق")});
    // Numbers are shown in Arabic digits, so a comparison with "3" would fail.
    EXPECT_EQ(p->getViewText(result, 1, 2, 2).parts, QStringList{QStringLiteral("٣")});
    // Three verses quoted one after another: each row marks its own words.
    QList<int> ends;
    for (int row = 0; row < 3; ++row) {
        const Ref<HitMarks> hits = p->getHitText(result, row);
        // Two entries per row, the start and the end of that row's words in the quoting text.
        ASSERT_EQ(hits->markRanges.size(), 2) << row;
        ends << hits->markRanges.at(0) << hits->markRanges.at(1);
    }
    // The six ends are in order only if each row's range starts no earlier than the previous one
    // ends. Ranges 4-9, 10-15 and 16-22 pass; if each row marked the first verse, 4, 9, 4, 9 would
    // fail at the third number.
    EXPECT_TRUE(std::is_sorted(ends.begin(), ends.end()));
}

TEST_F(ApplicationHosts, ConnectionsProcessorTablesUseTheApplicationsCaptions)
{
    const Ref<EntityProcessor> p = make("ConnectionsProcessor", QStringLiteral("connections"));
    ASSERT_FALSE(p.isNull());
    EXPECT_TRUE(p->backgroundLoad());
    // Bukhari 1 (text 2): its Tuhfa link, then the sample's own index.
    const Ref<TextConnectionsTable> t = getTextConnections(p, 2);
    ASSERT_FALSE(t.isNull());
    EXPECT_EQ(t->connOrders.size(), 2);
    // Group i covers the rows from entry i up to, but not including, entry i + 1, so the list is
    // one longer than the groups: row 0, then row 1, then the row count 2 as the end.
    EXPECT_EQ(t->groupStarts, (QList<int>{0, 1, 2}));
    EXPECT_EQ(t->rowTexts, (QList<int>{2, 2}));
    ASSERT_EQ(t->columnValues.size(), 2);
    // Only the index name and the link number are compared here; the third column, the text's
    // caption, is checked against the application below.
    EXPECT_EQ(t->columnValues.at(0).mid(0, 2), (QStringList{QStringLiteral("تحفة الأشراف"), QStringLiteral("١٠٦١٢")}));
    EXPECT_EQ(t->columnValues.at(1).mid(0, 2), (QStringList{QStringLiteral("المتفق عليه"), QStringLiteral("١")}));
    EXPECT_EQ(t->columnValues.at(0).at(2), app->getTextTitle(2));
    // Two empty captions would also be equal, so the comparison above proves something only with
    // this check.
    EXPECT_FALSE(app->getTextTitle(2).isEmpty());

    // The same link number under Muslim 1907 (text 34).
    Ref<QueryResult> linked;
    QString linkTitle;
    // The number goes in as plain digits, though the table shows the same link as ١٠٦١٢. The
    // answer comes back through the last two arguments, the texts and the title.
    p->query({{QStringLiteral("_entityType"), QStringLiteral("connections")}, {QStringLiteral("connID"), "10612"}},
             linked, linkTitle);
    ASSERT_FALSE(linked.isNull());
    EXPECT_EQ(linked->count(), 2);
    EXPECT_TRUE(linked->contains(2) && linked->contains(34));

    Ref<QueryResult> texts;
    QString title;
    // This asks for the number of the hadith within its book, not for the text number, so one
    // value can match a text in each book: here 11 and 27.
    p->query({{QStringLiteral("_entityType"), QStringLiteral("connections")}, {QStringLiteral("hadithNo"), "16"}},
             texts, title);
    ASSERT_FALSE(texts.isNull());
    // Bukhari 16 and Muslim 16.
    EXPECT_EQ(texts->count(), 2);
    EXPECT_TRUE(texts->contains(11) && texts->contains(27));

    // Without a processor there is no table, and the caller gets null instead of a crash.
    EXPECT_TRUE(getTextConnections(Ref<EntityProcessor>(), 2).isNull());
}

// The builds ahead answer as the services because both take these answers
// from ApplicationHost; one given again in ApplicationServices would reach the
// services only.
static_assert(std::is_same_v<decltype(&ApplicationServices::database), QSqlDatabase (ApplicationHost::*)()>);
// The type of a pointer to an inherited member names the class that declares it. An override added
// to ApplicationServices would change ApplicationHost::* to ApplicationServices::*, and the
// program would no longer compile.
static_assert(std::is_same_v<decltype(&ApplicationServices::threadSafe), bool (ApplicationHost::*)() const>);
static_assert(std::is_same_v<decltype(&ApplicationServices::runLength), int (ApplicationHost::*)() const>);
static_assert(std::is_same_v<decltype(&ApplicationServices::singlePass), bool (ApplicationHost::*)() const>);
static_assert(
    std::is_same_v<decltype(&ApplicationServices::dataFile), QString (ApplicationHost::*)(const QString&) const>);
static_assert(std::is_same_v<decltype(&ApplicationServices::addBackgroundTask),
                             void (ApplicationHost::*)(const QString&, const QFuture<bool>&)>);
static_assert(
    std::is_same_v<decltype(&ApplicationServices::rebuildingDerivedFile), void (ApplicationHost::*)(const QString&)>);
static_assert(std::is_same_v<decltype(&ApplicationServices::indexProgress), void (ApplicationHost::*)(qint32)>);
// This one and logMessage must come from further up, from IAppHost itself, so a redeclaration in
// ApplicationHost would break the build as well.
static_assert(std::is_same_v<decltype(&ApplicationServices::writeLog), void (IAppHost::*)(const QString&)>);
static_assert(
    std::is_same_v<decltype(&ApplicationServices::logMessage), void (IAppHost::*)(const QString&, const QString&)>);
static_assert(std::is_same_v<decltype(&ApplicationServices::jobPool), QThreadPool* (ApplicationHost::*)()>);
static_assert(std::is_same_v<decltype(&ApplicationServices::closeDatabase), void (ICatalogueHost::*)()>);

TEST_F(ApplicationHosts, BuildsAheadAnswerAsTheServicesAndHoldTheirProgressInOrder)
{
    AheadHost ahead(app);
    // The calls go through the interface, as a processor makes them, so the virtual answers are
    // what is compared.
    IAppHost& services = *hosts;
    EXPECT_EQ(ahead.threadSafe(), services.threadSafe());
    EXPECT_EQ(ahead.runLength(), services.runLength());
    EXPECT_EQ(ahead.singlePass(), services.singlePass());
    EXPECT_EQ(ahead.dataFile(QStringLiteral("5.bin")), services.dataFile(QStringLiteral("5.bin")));
    EXPECT_EQ(ahead.jobPool(), services.jobPool());
    const QSqlDatabase aheadDb = ahead.database();
    EXPECT_TRUE(aheadDb.isOpen());
    // Both must hand out the same named connection when asked from the same thread, not merely one
    // to the same file.
    EXPECT_EQ(aheadDb.connectionName(), services.database().connectionName());

    QStringList sent;
    // The lambdas write to sent by reference. The guard is their context object and is declared
    // after sent, so it is destroyed first and the connections end before the list does, while the
    // application lives on.
    QObject guard;
    // The three signals feed one list, which shows the order between the different kinds of
    // report; a list for each signal could not. Sender and guard share a thread, so an entry is
    // there as soon as the emitting call returns.
    QObject::connect(app, qOverload<QString, qint32, qint32>(&HadithApplication::progress), &guard,
                     [&](const QString& text, qint32 value, qint32 maximum) {
                         sent << QStringLiteral("%1 %2/%3").arg(text).arg(value).arg(maximum);
                     });
    QObject::connect(app, qOverload<qint32, qint32>(&HadithApplication::progress), &guard,
                     [&](qint32 value, qint32 maximum) { sent << QStringLiteral("%1/%2").arg(value).arg(maximum); });
    QObject::connect(app, &HadithApplication::indexProgress, &guard,
                     [&](qint32 percent) { sent << QStringLiteral("%1%").arg(percent); });

    // The percentage stands between two reports of the other kinds, so a host that kept a separate
    // queue for each kind would send them in the wrong order.
    ahead.progress(QStringLiteral("a"), 1, 4);
    ahead.indexProgress(30);
    ahead.progress(2, 4);
    EXPECT_TRUE(sent.isEmpty()) << "kept while the build runs ahead";
    ahead.sendKept();
    EXPECT_EQ(sent, (QStringList{"a 1/4", "30%", "2/4"}));
    ahead.sendKept();
    EXPECT_EQ(sent.size(), 3) << "each report once";
    ahead.progress(3, 4);
    // After passOn the earlier report must have gone out, and later ones are no longer held, so
    // 4/4 arrives without another call.
    ahead.passOn();
    EXPECT_EQ(sent.last(), QStringLiteral("3/4"));
    ahead.progress(4, 4);
    EXPECT_EQ(sent, (QStringList{"a 1/4", "30%", "2/4", "3/4", "4/4"})) << "straight through after passOn";
}

} // namespace
