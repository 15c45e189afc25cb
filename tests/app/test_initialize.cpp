// initialize() in process on the sample corpus: the real indexer, text-record
// and processor set-up steps, the steps of subsystems this build lacks replaced.
#include "tests/testutil/controllersegment.h"
#include "app/applicationservices.h"
#include "app/hadithapplication.h"
#include "search/processors/chains/chainsprocessor.h"
#include "search/processors/verses/versesprocessor.h"
#include "app/hadithapplication_init.h"
#include "app/viewerentry.h"
#include "tests/testutil/testdata.h"
#include "platform/sharedsegment.h"
#include "query/editable/textindex.h"
#include "shaper/renderer/zomelprocessor.h"
#include "mainwindow/dialogs/gototemvodlg.h"
#include "mainwindow/main/mainview.h"
#include "mainwindow/main/splashscreen.h"
#include "tests/testutil/uicloser.h"
#include "core/log.h"
#include "tests/search/fakeprocessor.h"
#include "query/engine/indexer.h"
#include "search/processors/processorsetup.h"
#include "storage/sql/sqlitedriver.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlDriverCreator>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Reads the link of the running program because SetUp needs the folder before an application
// object exists, and QCoreApplication::applicationDirPath() depends on one.
QString programFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// A plain join: the name may hold a subfolder, as in "data/6.bin", and nothing is created or
// checked.
QString programFile(const QString& name)
{
    return programFolder() + QLatin1Char('/') + name;
}

// A missing file and an empty one both give empty bytes, so a test that must tell them apart asks
// QFile::exists as well.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Processors of every row, loaded without data.
class Factory : public IEntityProcessorFactory {
public:
    Ref<EntityProcessor> create(const ProcessorRow& row, const ProcessorInputs& in) override
    {
        auto* p = new FakeProcessor(in.app, row.name, &log);
        // The row named in failingLoad still gets its processor; it is the load that reports
        // false. This lets a test fail the processors' step from within.
        p->loadResult = row.name != failingLoad;
        return Ref<EntityProcessor>(p);
    }
    // Its address goes to each processor, so the factory must outlive the application. It does:
    // the factory is a fixture member, the application a local of start().
    CallLog log;
    // Empty by default, which matches no named row and lets the processors load.
    QString failingLoad;
};

// argv points into the struct's own name array, so use the object in place: the argv of a copy
// would still point into the original.
struct Args {
    int argc = 1;
    char name[32] = "app_initialize_tests";
    char* argv[2] = {name, nullptr};
};

// Fixture for starts of the real application. SetUp lays out a program folder with a new copy of
// the sample database; start() makes one application, runs initialize() and destroys it; the tests
// then read the log, the files and the members. Some tests call TearDown() and SetUp() themselves
// to get a clean folder for a further case, so both must stand being called repeatedly.
class Initialize : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before an application object exists, so what is kept under the home folder lands in
        // a temporary one.
        qputenv("HOME", home.path().toLocal8Bit());
        for (const char* name : {"ZVNI.log", "zvn-ver.xml", "zvnc-k", "settings.xml"})
            QFile::remove(programFile(QLatin1String(name)));
        // With the whole folder gone, the next start is a first one and cannot reuse files built
        // by an earlier test.
        QDir(programFile("data")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(programFile("data")));
        const QString sample = testutil::sampleData() + QStringLiteral("/6.bin");
        // QFile::copy does not overwrite, so this relies on the removal above.
        ASSERT_TRUE(QFile::copy(sample, programFile("data/6.bin"))) << qPrintable(sample);
        writeFile("zvn-ver.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>2.0.0</version>\n");
        QString key;
        // The key written to zvnc-k leads the application to this segment, which has to stay alive
        // until TearDown.
        controller = testutil::makeControllerSegment(QStringLiteral("zvn-query-test-"), &key);
        ASSERT_TRUE(controller);
        writeFile("zvnc-k", key.toUtf8() + "\n");
        setLogFileName(QStringLiteral("ZVNI.log"));

        fakes();
        // Points to a fixture member, which lives longer than the application made in start().
        hooks.processorFactory = &factory;
    }

    // Resetting the hooks keeps a step that one case made to fail out of the next. The factory,
    // ran and lastIndexer are not reset here.
    void TearDown() override
    {
        hooks = LoadingStepHooks();
        controller.reset();
    }

    // An ASSERT in a helper leaves the helper alone: after a failure the caller goes on.
    static void writeFile(const char* name, const QByteArray& bytes)
    {
        QFile f(programFile(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The steps whose subsystems are not in this build succeed and say so; the
    // record caches, the lookup caches and the manuscripts run for real on the sample data.
    void fakes()
    {
        LoadingStepHooks& h = hooks;
        // The inner lambda keeps the name pointer beyond this call, so the names must be string
        // literals.
        auto fake = [this](const char* name) {
            return [this, name](HadithApplication&) {
                ran << QLatin1String(name);
                return true;
            };
        };
        // A hook left empty means the real step, so setting these two leaves the others real.
        h.initZomelProcessor = fake("zomel");
        h.initFullTextSearchHelper = fake("fts");
    }

    // One start; the progress reports as "text value/max".
    bool start(QStringList* progress = nullptr, QList<int>* indexValues = nullptr,
               const std::function<void(HadithApplication&)>& started = {})
    {
        // The application refers to argc and argv as long as it lives, so this is declared before
        // it and destroyed after it.
        Args a;
        HadithApplication app(a.argc, a.argv);
        app.setLoadingStepHooks(hooks);
        // The entry registers the driver once per process; Qt forgets it with
        // each application object, and these tests make several.
        zvn::sql::registerSqliteDriver();
        // Needed from the second application of the process on. The driver has to be known by name
        // before initialize() opens the database.
        if (!QSqlDatabase::drivers().contains(QLatin1String(zvn::sql::sqliteDriverName())))
            QSqlDatabase::registerSqlDriver(QLatin1String(zvn::sql::sqliteDriverName()),
                                            new QSqlDriverCreator<zvn::sql::QSQLiteDriver>);
        QObject::connect(&app, QOverload<QString, qint32, qint32>::of(&HadithApplication::progress),
                         [&](QString text, qint32 v, qint32 m) {
                             // Gives lines such as "text 3/12"; the tests pick out the main
                             // reports by their "/12" ending.
                             if (progress)
                                 *progress << QStringLiteral("%1 %2/%3").arg(text).arg(v).arg(m);
                         });
        QObject::connect(&app, &HadithApplication::indexProgress, [&](qint32 v) {
            if (indexValues)
                *indexValues << v;
        });
        bool ok = true;
        const bool result = app.initialize(ok);
        // Expected even when initialize() returns false: a failing step shows in the return value,
        // not in this flag.
        EXPECT_TRUE(ok);
        if (result) {
            // The reference keeps the indexer alive after the application is destroyed, so a test
            // can still ask isModified().
            lastIndexer = app.getIndexer();
            // Checked for the fake processors and for the viewer's own alike, since both kinds of
            // start come through here.
            EXPECT_EQ(app.getEntityProcessorNames().size(), 15);
            EXPECT_FALSE(app.getQudsiTexts().isNull());
            EXPECT_NE(app.getTextRecord(app.getIndexer()->getEntity("text")->ids[0]), nullptr);
            // Runs while the application still exists. What a test needs later must be copied out
            // in the callback, and after a failed start it is not called.
            if (started)
                started(app);
        }
        return result;
    }

    // Gives the labels of the finished steps in the order of the log.
    QStringList tookLines() const
    {
        QStringList out;
        const QString log = QString::fromUtf8(readAll(programFile("ZVNI.log")));
        const QString prefix = QStringLiteral("[bool HadithApplication::initialize(bool&)]::");
        for (const QString& line : log.split(QStringLiteral("\r\n"))) {
            // From "[bool HadithApplication::initialize(bool&)]::Indexer initialization took ..."
            // this keeps "Indexer initialization". Lines of other methods and lines without " took
            // " are passed over.
            if (line.startsWith(prefix) && line.contains(QStringLiteral(" took ")))
                out << line.mid(prefix.size()).section(QStringLiteral(" took "), 0, 0);
        }
        return out;
    }

    QTemporaryDir home;
    std::unique_ptr<QSharedMemory> controller;
    LoadingStepHooks hooks;
    Factory factory;
    // Names of the replaced steps in the order they ran. It is added to, not cleared, by a further
    // start.
    QStringList ran;
    // From the last start that succeeded; a failed one leaves it as it was.
    Ref<Indexer> lastIndexer;
};

// In the order of the steps, so mid(0, n) is what the log holds after n finished steps: mid(0, 2)
// is the Zomel and the Hadith data label. The overall line is not among the eleven and is added
// where a start succeeds.
const QStringList kLabels{"Zomel processor initialization",
                          "Hadith data cache initialization",
                          "Relations cache initialization",
                          "ContentIndex cache initialization",
                          "Connections cache initialization",
                          "Indices cache initialization",
                          "Indexer initialization",
                          "Text cache initialization",
                          "Entity processors initialization",
                          "Manuscripts information loading",
                          "Full text search helper initialization."};

} // namespace

TEST_F(Initialize, StepsRunInOrderWithProgressAndTimings)
{
    QStringList progress;
    QList<int> indexValues;
    ASSERT_TRUE(start(&progress, &indexValues)) << readAll(programFile("ZVNI.log")).constData();
    EXPECT_EQ(ran, (QStringList{"zomel", "fts"}));
    EXPECT_TRUE(QFile::exists(programFile("data/2.bin")));
    EXPECT_TRUE(QFile::exists(programFile("data/4.bin")));
    EXPECT_TRUE(QFile::exists(programFile("data/places.ng")));
    EXPECT_EQ(tookLines(), kLabels + QStringList{"Over all initialization"});

    // The twelve reports in order, the sub-steps of the indexer and the processors between them.
    QStringList main;
    for (const QString& p : progress) {
        // Sub-steps count to maxima of their own, such as 100, so the ending tells the main
        // reports from them.
        if (p.endsWith(QLatin1String("/12")))
            main << p;
    }
    QStringList expected;
    // Makes the entries 0 to 12, so expected.at(n) is the report "n/12". Those up to 10 carry the
    // set-up text, 11 and 12 the opening text.
    for (int i = 0; i <= 12; ++i)
        expected << QStringLiteral("%1 %2/12")
                        .arg(i <= 10 ? HadithApplication::setupText() : HadithApplication::openingText())
                        .arg(i);
    EXPECT_EQ(main, expected);
    const int indexing = progress.indexOf(QStringLiteral("إعداد الفهرسة 0/100"));
    // The indexer's sub-steps must fall between 7/12 and 8/12. A report that never came has index
    // -1 and fails here too, given that 7/12 is in the list.
    EXPECT_GT(indexing, progress.indexOf(expected.at(7)));
    EXPECT_LT(indexing, progress.indexOf(expected.at(8)));
    EXPECT_GT(progress.indexOf(QStringLiteral("تهيئة أدوات البحث 100/100")), progress.indexOf(expected.at(9)));
    EXPECT_EQ(indexValues.size(), 21);
    // The maximum is matched as any number, so the check does not depend on how many units these
    // caches count.
    const int caches = progress.indexOf(QRegExp(QStringLiteral("^إعداد الفهارس 0/\\d+$")));
    EXPECT_GT(caches, progress.indexOf(expected.at(6)));
    EXPECT_LT(caches, progress.indexOf(expected.at(7)));

    // Built at the first start, so saved; read back unchanged at the next one.
    const QByteArray saved = readAll(programFile("data/5.bin"));
    ASSERT_FALSE(saved.isEmpty());
    // start() appends to the list, so the values of the first start have to go.
    indexValues.clear();
    // No SetUp comes between, so this start finds the files of the first. No index progress, an
    // unmodified indexer and equal bytes together show that it read the index and did not build
    // it.
    ASSERT_TRUE(start(nullptr, &indexValues));
    EXPECT_TRUE(indexValues.isEmpty());
    EXPECT_FALSE(lastIndexer->isModified());
    EXPECT_EQ(readAll(programFile("data/5.bin")), saved);
}

namespace {
// Runs a query with one placeholder and gives its first column, sorted so that it compares with
// other sorted lists whatever order the rows came in. A failed query is reported and gives an
// empty list.
QList<int> sqlInts(HadithApplication& app, const QString& sql, int bound)
{
    QSqlQuery q(app.getDatabase());
    q.prepare(sql);
    q.addBindValue(bound);
    EXPECT_TRUE(q.exec()) << qPrintable(sql);
    QList<int> out;
    while (q.next())
        out << q.value(0).toInt();
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST_F(Initialize, SearchInAContentScopeOfTheStartedApplication)
{
    ASSERT_TRUE(start(nullptr, nullptr, [](HadithApplication& app) {
        const QList<int> roots = sqlInts(app, QStringLiteral("select ID from dtContentIndex where ParentID = ?"), 0);
        ASSERT_FALSE(roots.isEmpty());
        const int root = roots.first();
        // Walks from the root down along ParentID, the root included. The union drops repeated
        // nodes, so the walk would end even on a loop.
        const QList<int> expected = sqlInts(app,
                                            QStringLiteral("with recursive d(id) as (select ? union select c.ID from "
                                                           "dtContentIndex c join d on c.ParentID = d.id) "
                                                           "select id from d"),
                                            root);
        // The root is passed twice to show that a repeated input does not repeat nodes in the
        // result.
        QList<int> expanded = app.expandContentNodes({root, root});
        std::sort(expanded.begin(), expanded.end());
        EXPECT_EQ(expanded, expected);
        // A root without children would make the scope too trivial to prove anything.
        ASSERT_GT(expanded.size(), 1);

        // The scope the main window makes: the texts of those nodes.
        const Ref<Indexer> ix = app.getIndexer();
        const Ref<QueryResult> scope =
            ix->getRelation(app.entityNames().contentText)->Query(Array<int>(QVector<int>(expanded.toVector())));
        // The cast holds because the fixture's factory makes a FakeProcessor for each row.
        auto* text = dynamic_cast<FakeProcessor*>(app.getEntityProcessor("text").get());
        ASSERT_NE(text, nullptr);
        Array<int> all = ix->getEntity("text")->ids;
        // The fake is given all texts of the index, so whatever the search leaves out is left out
        // by the scope.
        text->texts = QList<int>(all.data(), all.data() + all.size());

        Ref<SearchResult> result = app.doSearch({{{"_entityType", "text"}}}, scope);
        ASSERT_FALSE(result.isNull());
        Array<int> rows = result->data[0];
        QList<int> got(rows.data(), rows.data() + rows.size());
        std::sort(got.begin(), got.end());
        QList<int> inScope;
        for (int t : sqlInts(app,
                             QStringLiteral("with recursive d(id) as (select ? union select c.ID from dtContentIndex "
                                            "c join d on c.ParentID = d.id) select TextNumber from dtText where "
                                            "ContentNodeID in (select id from d)"),
                             root)) {
            // The table may name texts the index does not hold. Those are dropped, as the fake
            // took its texts from the index.
            if (ix->getEntity("text")->indexOf(t) >= 0)
                inScope << t;
        }
        EXPECT_EQ(got, inScope);
        // Two empty lists would also be equal, so the check above needs this one.
        EXPECT_FALSE(got.isEmpty());
        EXPECT_EQ(result->termTitles.size(), 1);
        // With this scope a margins search gives a null result, not an empty one.
        EXPECT_TRUE(app.doSearch({{{"_entityType", "margins"}}}, scope).isNull());
    }));
}

TEST_F(Initialize, EachFailingStepStopsTheSequenceThere)
{
    using Member = LoadingStepHooks::Step LoadingStepHooks::*;
    struct Case {
        const char* name;
        Member step;            // made to fail; null: the processors' load fails instead
        int completed;          // "took" lines before it
        const char* failureLog; // a line the failure leaves, or null
    } cases[] = {
        {"zomel", &LoadingStepHooks::initZomelProcessor, 0, nullptr},
        {"hadithData", &LoadingStepHooks::initHadithDataCache, 1, nullptr},
        {"relations", &LoadingStepHooks::initRelationsCache, 2, nullptr},
        {"contentIndex", &LoadingStepHooks::initContentIndexCache, 3, nullptr},
        {"connections", &LoadingStepHooks::initConnectionsCache, 4, nullptr},
        {"indexCaches", &LoadingStepHooks::initIndexCaches, 5, nullptr},
        {"indexer", &LoadingStepHooks::loadIndexer, 6, nullptr},
        {"references", &LoadingStepHooks::loadReferences, 7, nullptr},
        {"processors", nullptr, 8,
         "[bool HadithApplication::initialize(bool&)]::failed to initialize entity prrocessors."},
        {"manuscripts", &LoadingStepHooks::loadManuscriptsInfo, 9,
         "HadithApplication::initialize() failed to load manuscripts information from database."},
        {"fts", &LoadingStepHooks::initFullTextSearchHelper, 10, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files built by one case would be found by the next and upset the checks for existing
        // files, so each case gets a folder of its own. gtest's own SetUp and TearDown still run
        // around the whole loop.
        TearDown();
        SetUp();
        // A null member pointer marks the processors' case, where one processor's load fails
        // inside the real step.
        if (c.step)
            hooks.*(c.step) = [](HadithApplication&) { return false; };
        else
            factory.failingLoad = QStringLiteral("garh");

        QStringList progress;
        EXPECT_FALSE(start(&progress));
        // The failing step writes no "took" line, so the log ends with the label of the step
        // before it.
        EXPECT_EQ(tookLines(), kLabels.mid(0, c.completed));
        if (c.failureLog) {
            EXPECT_TRUE(readAll(programFile("ZVNI.log")).contains(c.failureLog));
        }
        QStringList main = progress.filter(QStringLiteral("/12"));
        ASSERT_FALSE(main.isEmpty());
        // After n finished steps the last main report is n + 1: the relations case, with 2
        // finished, ends on 3/12. A failing first step is the exception and leaves 0/12.
        EXPECT_TRUE(main.last().endsWith(QStringLiteral(" %1/12").arg(c.completed == 0 ? 0 : c.completed + 1)))
            << qPrintable(main.last());
        EXPECT_FALSE(QFile::exists(programFile("data/5.bin"))); // a failed start saves nothing
        // What was built ahead for a step that never came is not left behind.
        EXPECT_EQ(QFile::exists(programFile("data/2.bin")), c.completed >= 2);
        EXPECT_EQ(QFile::exists(programFile("data/4.bin")), c.completed >= 3);
        EXPECT_EQ(QFile::exists(programFile("data/places.ng")), c.completed >= 6);
        EXPECT_EQ(QFile::exists(programFile("data/places.ng.crc")), c.completed >= 6);
        // TearDown resets the hooks but not the factory, so the name would carry over into the
        // next case.
        factory.failingLoad.clear();
    }
}

TEST_F(Initialize, ATableOfContentsThatCannotBeReadEndsTheStartAfterTheLastStep)
{
    // The titles alone cannot be read (a view whose title is a malformed
    // JSON text), so every other step that joins the table still runs. Read
    // ahead and needed by the window alone, the table is waited for once
    // those steps are done; its failure still ends the start, the indexer
    // unsaved.
    sqlite3* db = nullptr;
    // The database is changed through SQLite itself and closed again before start(), so the
    // application opens the altered file.
    ASSERT_EQ(sqlite3_open(programFile("data/6.bin").toUtf8().constData(), &db), SQLITE_OK);
    // The view takes over the table's name and columns. SQLite raises an error for json('{') when
    // a query reads NodeTitle, while the ID, parent and serial columns still come from the renamed
    // table.
    ASSERT_EQ(sqlite3_exec(db,
                           "alter table dtContentIndex rename to dtContentIndexRows;"
                           "create view dtContentIndex as select ID, ParentID, REFID, json('{') as NodeTitle, "
                           "StartSerial, EndSerial from dtContentIndexRows",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    QStringList progress;
    EXPECT_FALSE(start(&progress));
    // All eleven step lines are there but not the overall one: the start ends between the last
    // step and the closing line.
    EXPECT_EQ(tookLines(), kLabels);
    EXPECT_TRUE(readAll(programFile("ZVNI.log"))
                    .contains("HadithApplication::initialize() failed to initialize content index cache."));
    QStringList main = progress.filter(QStringLiteral("/12"));
    ASSERT_FALSE(main.isEmpty());
    // 11/12 is the first report with the opening text; the closing 12/12 must not come.
    EXPECT_TRUE(main.last().endsWith(QStringLiteral(" 11/12"))) << qPrintable(main.last());
    EXPECT_FALSE(QFile::exists(programFile("data/5.bin")));
}

TEST_F(Initialize, ABuildAheadThatFailsStopsTheStartAtItsOwnStep)
{
    // Without its table the text words cache, built ahead on a first start,
    // fails; the start stops at its step, with its line, while the builds
    // begun beside it leave nothing behind.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(programFile("data/6.bin").toUtf8().constData(), &db), SQLITE_OK);
    // The rows stay in the file under another name; it is the query for the old name that fails.
    ASSERT_EQ(sqlite3_exec(db, "alter table dtXmlText rename to dtXmlTextAway", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    QStringList progress;
    EXPECT_FALSE(start(&progress));
    // The Zomel step alone was finished. The failure of a build that ran ahead is held back until
    // the sequence reaches the step it belongs to.
    EXPECT_EQ(tookLines(), kLabels.mid(0, 1));
    const QString log = QString::fromUtf8(readAll(programFile("ZVNI.log")));
    const QString line = QStringLiteral("start-up step initHadithDataCache failed: ");
    const int at = log.indexOf(line);
    // Ends the test when the line is missing, since the reason is cut out of the log from this
    // position.
    ASSERT_GE(at, 0) << qPrintable(log);
    // It names the file and the reason.
    const QString failure = log.mid(at + line.size()).section(QStringLiteral("\r\n"), 0, 0);
    // The message begins with the full path of the file being built, then the query that failed;
    // the missing table's name follows further on.
    EXPECT_TRUE(failure.startsWith(programFile("data/2.bin") + QStringLiteral(": the count query failed")))
        << qPrintable(failure);
    EXPECT_TRUE(failure.contains(QStringLiteral("dtXmlText"))) << qPrintable(failure);
    QStringList main = progress.filter(QStringLiteral("/12"));
    ASSERT_FALSE(main.isEmpty());
    // One step was finished, so the last report is 2/12, by the same count as in the test of each
    // failing step.
    EXPECT_TRUE(main.last().endsWith(QStringLiteral(" 2/12"))) << qPrintable(main.last());
    // No progress of the steps that never came, though their builds ran.
    EXPECT_TRUE(progress.filter(QStringLiteral("إعداد الفهرسة")).isEmpty());
    EXPECT_TRUE(progress.filter(QStringLiteral("إعداد الفهارس")).isEmpty());
    for (const char* name : {"2.bin", "4.bin", "4.bin.crc", "places.ng", "persons.ng", "5.bin"})
        EXPECT_FALSE(QFile::exists(programFile("data/") + QLatin1String(name))) << name;
}

TEST_F(Initialize, RendererWithoutItsPackageFailsWithItsLine)
{
    using Member = LoadingStepHooks::Step LoadingStepHooks::*;
    struct Case {
        Member step;
        int completed;
        const char* line;
    };
    // completed is 0 because the renderer's step is the first of the sequence, so no "took" line
    // may be there.
    QList<Case> cases{
        {&LoadingStepHooks::initZomelProcessor, 0,
         "HadithApplication::initialize() failed to load one or all of ZomelProcessor components."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        // Has to follow SetUp, which has just put the succeeding replacement into this hook.
        hooks.*(c.step) = LoadingStepHooks::Step(); // the real step; the test data has no 1.bin
        EXPECT_FALSE(start());
        EXPECT_TRUE(readAll(programFile("ZVNI.log")).contains(c.line));
        EXPECT_EQ(tookLines(), kLabels.mid(0, c.completed));
    }
}

TEST_F(Initialize, RealCompletionHelperBuildsItsIndexOnTheSampleData)
{
    // Clears the replacement set by SetUp, so the real last step runs. The Zomel step stays
    // replaced, as the folder has no 1.bin here.
    hooks.initFullTextSearchHelper = LoadingStepHooks::Step();
    EXPECT_TRUE(start());
    EXPECT_EQ(tookLines(), kLabels + QStringList{"Over all initialization"});
    EXPECT_TRUE(QFile::exists(programFile("data/fth.ng")));
    EXPECT_FALSE(readAll(programFile("ZVNI.log")).contains("failed to initialize full text search helper"));
}

TEST_F(Initialize, EveryRealStepLoadsTheSampleData)
{
    // The full-text processor needs the sample's index files beside the database.
    const QString from = testutil::sampleData() + QStringLiteral("/collections");
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        // The path relative to the sample folder keeps the layout of the subfolders. QFile::copy
        // makes no folders, hence the mkpath before it.
        const QString target = programFile(QStringLiteral("data/collections/") + QDir(from).relativeFilePath(source));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        ASSERT_TRUE(QFile::copy(source, target)) << qPrintable(source);
    }
    // The real renderer step fails without this file, and here that step is not replaced.
    ASSERT_TRUE(QFile::copy(testutil::sampleData() + QStringLiteral("/1.bin"), programFile("data/1.bin")));
    // This drops the processor factory too, so the application makes its own processors and the
    // casts to ChainsProcessor and VersesProcessor below can succeed.
    hooks = LoadingStepHooks(); // every step real, the viewer's own processors
    QStringList names;
    int places = 0;
    // The application is destroyed when start() returns, so all that needs it is checked in this
    // callback; names and places are copied out.
    EXPECT_TRUE(start(nullptr, nullptr, [&](HadithApplication& app) {
        EXPECT_FALSE(app.getZomelProcessor()->failed);
        names = app.getEntityProcessorNames();
        places = PlacesIndex(app.services()).items().size(); // the index-review lists reach the application's database

        // A full-text search before the loading job is done waits for it
        // rather than loading on this thread; a chains search waits only for
        // the chains job and the text records, which its rows name.
        const QMap<QString, QString> text{{"_entityType", "text"}, {"searchString", QString::fromUtf8("الله")}};
        auto* chains = dynamic_cast<ChainsProcessor*>(app.getEntityProcessor(QStringLiteral("chains")).get());
        ASSERT_NE(chains, nullptr);
        // The chains job and the text records must be done first, or searchMustWait could answer
        // true for chains with good reason.
        chains->loadFuture.waitForFinished();
        app.getTextCacheJob().waitForFinished();
        EXPECT_FALSE(app.searchMustWait({{{"_entityType", "chains"}}}));
        // Both spies are in place before the first full-text search, since signals sent earlier
        // would be missed.
        QSignalSpy loaded(&app, &HadithApplication::fullTextLoaded);
        QSignalSpy loading(&app, &HadithApplication::fullTextLoading);
        // The first call starts the job, which may be done by a second call.
        EXPECT_TRUE(app.searchMustWait({{{"_entityType", "chains"}}, text})); // the text job alone holds it
        // Runs the event loop until the signal arrives, for 30 seconds at most.
        ASSERT_TRUE(loaded.wait(30000));
        EXPECT_EQ(loaded.count(), 1);
        // last() needs at least one entry, so an empty spy ends the callback here.
        ASSERT_FALSE(loading.isEmpty());
        const QList<QVariant> last = loading.last();
        EXPECT_EQ(last.at(0).toInt(), last.at(1).toInt()); // every book in
        // The maximum counts the books, and each has one .rid file in the sample's text folder.
        EXPECT_EQ(last.at(1).toInt(), QDir(from + QStringLiteral("/text")).entryList({"*.rid"}).size());
        EXPECT_FALSE(app.searchMustWait({text}));
        app.preloadFullText(); // once only
        // Gives a second signal the chance to arrive; without it the count could still be 1 simply
        // because no events were handled.
        QCoreApplication::processEvents();
        EXPECT_EQ(loaded.count(), 1);
        // A verses search waits for the verses job.
        auto* verses = dynamic_cast<VersesProcessor*>(app.getEntityProcessor(QStringLiteral("verses")).get());
        ASSERT_NE(verses, nullptr);
        verses->loadFuture.waitForFinished();
        EXPECT_FALSE(app.searchMustWait({{{"_entityType", "verses"}}}));
        {
            // The real future is set aside and one that stays unfinished takes its place, so the
            // waiting state is tested without a race against the real job.
            const QFuture<bool> loadedVerses = verses->loadFuture;
            QFutureInterface<bool> stillLoading;
            stillLoading.reportStarted();
            verses->loadFuture = stillLoading.future();
            EXPECT_TRUE(app.searchMustWait({{{"_entityType", "verses"}}}));
            // Finishing is enough, though no result was reported: the same search need no longer
            // wait.
            stillLoading.reportFinished();
            EXPECT_FALSE(app.searchMustWait({{{"_entityType", "verses"}}}));
            verses->loadFuture = loadedVerses;
        }
    }));
    // Still 0 if the list was empty or the callback did not run, so this covers both.
    EXPECT_GT(places, 0);
    EXPECT_EQ(tookLines(), kLabels + QStringList{"Over all initialization"});
    for (const char* name : {"text", "chains", "verses", "connections", "places", "garh", "famous", "poet"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
}

namespace {

// The real windows; the splash screen's last progress is kept.
struct Windows : ViewerWindows {
    QWidget* createSplashScreen() override
    {
        auto* s = new SplashScreen(nullptr, false);
        // The lambda holds this object's address, so the Windows object must outlive the splash
        // screen.
        QObject::connect(s, &QObject::destroyed, [this] { splashGone = true; });
        splash = s;
        return s;
    }
    QDialog* createInvitationDialog() override { return new GotoTEMVODlg(false, nullptr); }
    bool dontShowAgain(QDialog* d) override { return qobject_cast<GotoTEMVODlg*>(d)->dontShowAgain; }
    QWidget* createMainWindow() override
    {
        mainCreated = true;
        return new MainView();
    }
    // Not cleared when the widget goes: valid only while splashGone is false.
    SplashScreen* splash = nullptr;
    bool splashGone = false;
    // Set on creation, not on showing, so false means that the sequence never asked for a main
    // window.
    bool mainCreated = false;
};

} // namespace

TEST_F(Initialize, ViewerEntryOnTheSampleData)
{
    testutil::armUiCloser();
    Windows good;
    Args a;
    EXPECT_EQ(viewerMain(a.argc, a.argv, good, hooks), 0);
    EXPECT_TRUE(good.mainCreated);
    EXPECT_TRUE(QFile::exists(programFile("data/5.bin")));
    // Eleven step labels and the overall line.
    EXPECT_EQ(tookLines().size(), 12);
    testutil::disarmUiCloser();

    // A failing step ends the start with the error box.
    TearDown();
    // Sets up a new folder within the same test, so the second run cannot use the files the first
    // one built. It also resets the hooks, so the failing step is put in afterwards.
    SetUp();
    hooks.initIndexCaches = [](HadithApplication&) { return false; };
    testutil::armUiCloser();
    Windows failing;
    EXPECT_EQ(viewerMain(a.argc, a.argv, failing, hooks), -1);
    EXPECT_FALSE(failing.mainCreated);
    const QList<testutil::ClosedBox> boxes = testutil::closedBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).className, QStringLiteral("QMessageBox"));
    // The index caches are the sixth step, so five steps have left their line.
    EXPECT_EQ(tookLines(), kLabels.mid(0, 5));
    testutil::disarmUiCloser();
}
