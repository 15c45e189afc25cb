// The application's text access on the sample data, in process: the cache
// steps build "2.bin" and "4.bin", reuse them and rebuild damaged ones; the
// accessors answer from the caches, the text records and the database.
#include "app/hadithapplication.h"
#include "tests/testutil/testdata.h"
#include "core/log.h"
#include "storage/cache/textdata.h"
#include "storage/cache/connectionscache.h"
#include "storage/cache/contentindexcache.h"
#include "storage/cache/manuscripts.h"
#include "storage/cache/marginalia.h"
#include "storage/cache/relationscache.h"
#include "storage/sql/sqlitedriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testutil::programFile;

// Qt keeps referring to argc and argv for as long as the application object lives, so this has to
// outlive it; SetUpTestSuite therefore holds it as a static. The name is a writable array because
// argv takes char*, and the list ends in a null pointer that argc does not count.
struct Args {
    int argc = 1;
    char name[40] = "app_text_tests";
    char* argv[2] = {name, nullptr};
};

// Tells a file left alone from one replaced by a new file at the same path, which content or size
// alone would not show. A path that cannot be read gives 0, so two missing files would compare
// equal; the callers assert that the files exist first.
quint64 inode(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// One application for the program: Qt's SQL drivers do not outlive the first
// application object, and the database is enciphered once.
class ApplicationText : public ::testing::Test {
protected:
    // Each early return leaves ready false, and SetUp then turns that into a failure of each test.
    // The log path and the SQL driver are set before the application is made, since its first
    // steps already open the database.
    static void SetUpTestSuite()
    {
        const QString sample = testutil::sampleData() + QStringLiteral("/6.bin");
        if (!QFile::exists(sample))
            return;
        // Caches of an earlier run would be reused instead of built, and QFile::copy does not
        // overwrite an existing file, so the folder starts out empty but for "6.bin".
        QDir(programFile("data")).removeRecursively();
        QDir().mkpath(programFile("data"));
        if (!QFile::copy(sample, programFile("data/6.bin")))
            return;
        setLogFilePath(programFile("ZVNI.log"));
        // log() reads the whole file, so lines of an earlier run could satisfy a test that
        // searches it.
        QFile::remove(programFile("ZVNI.log"));
        zvn::sql::registerSqliteDriver();
        testutil::useArabicLocale();
        static Args args;
        app = new HadithApplication(args.argc, args.argv);
        ready = app->initializeSettings() && app->checkDatabase();
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }
    // A fatal failure here keeps gtest from running the test body, so the bodies use app without
    // checking it for null.
    void SetUp() override
    {
        if (!ready)
            FAIL() << "no sample data or no database";
    }
    // Returns everything logged since the suite began, earlier tests included; a test that needs
    // only its own lines notes the length first and cuts there. A log that cannot be opened reads
    // as empty.
    static QString log()
    {
        QFile f(programFile("ZVNI.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    static HadithApplication* app;
    static bool ready;
};

HadithApplication* ApplicationText::app = nullptr;
bool ApplicationText::ready = false;

TEST_F(ApplicationText, CacheStepsBuildReuseAndRebuild)
{
    const QString words = app->dataFile("2.bin"), relations = app->dataFile("4.bin");
    QFile::remove(words);
    QFile::remove(relations);
    // The signal has overloads, and the argument list in SIGNAL picks the one with a text. The spy
    // must exist before the steps run, as it records only what is emitted afterwards.
    QSignalSpy progress(app, SIGNAL(progress(QString, qint32, qint32)));
    ASSERT_TRUE(app->initHadithDataCache());
    ASSERT_TRUE(app->initRelationsCache());
    ASSERT_TRUE(QFile::exists(words) && QFile::exists(relations));
    ASSERT_GT(progress.count(), 10);
    // One count runs over both steps, and the maximum is already the final total in the first
    // report: with 20 reports they read 1/20, 2/20 up to 20/20. A step that reported more or fewer
    // times than announced would fail here.
    for (int i = 0; i < progress.count(); ++i) {
        EXPECT_EQ(progress.at(i).at(0).toString(), QString::fromUtf8("تهيئة النص .."));
        EXPECT_EQ(progress.at(i).at(1).toInt(), i + 1);
        EXPECT_EQ(progress.at(i).at(2).toInt(), progress.count());
    }

    // A second run reuses both files as they are.
    const quint64 w = inode(words), r = inode(relations);
    progress.clear();
    ASSERT_TRUE(app->initHadithDataCache());
    ASSERT_TRUE(app->initRelationsCache());
    EXPECT_EQ(progress.count(), 0);
    EXPECT_EQ(inode(words), w);
    EXPECT_EQ(inode(relations), r);

    // A truncated file and a deleted one are built again.
    const qint64 size = QFileInfo(words).size();
    // Half the file is gone but the path still exists, so the step has to notice the damage
    // itself; the equal size afterwards shows a complete rebuild.
    ASSERT_TRUE(QFile::resize(words, size / 2));
    ASSERT_TRUE(QFile::remove(relations));
    ASSERT_TRUE(app->initHadithDataCache());
    ASSERT_TRUE(app->initRelationsCache());
    EXPECT_EQ(QFileInfo(words).size(), size);
    EXPECT_TRUE(log().contains("building it again")) << qPrintable(log());
    EXPECT_FALSE(app->getTextData(12).isNull());
    EXPECT_FALSE(app->getTextRelations(12).failed);
}

TEST_F(ApplicationText, AFailedCacheStepLogsItsStepFileAndReason)
{
    // A folder where the file should be: it can be neither read nor replaced.
    const QString words = app->dataFile("2.bin");
    QFile::remove(words);
    // The inner folder keeps "2.bin" from being empty, so neither removing it as an empty folder
    // nor renaming a file over it can succeed.
    ASSERT_TRUE(QDir().mkpath(words + "/x"));
    // The length is taken on the decoded text, not in bytes, so that it fits mid() below even when
    // the log holds Arabic.
    const qint64 from = log().size();
    EXPECT_FALSE(app->initHadithDataCache());
    const QString lines = log().mid(int(from));
    EXPECT_TRUE(lines.contains("failed to hadith data cache.")) << qPrintable(lines);
    // A dot does not match a line break by default, so the step name, the file and the opening
    // bracket must stand in this order on one line.
    const QRegularExpression named(QStringLiteral("start-up step initHadithDataCache failed: .*2\\.bin.*\\("));
    EXPECT_TRUE(lines.contains(named)) << qPrintable(lines);
    // The path is freed again for the other tests, and the step must then succeed in the same
    // process after its failure.
    ASSERT_TRUE(QDir(words).removeRecursively());
    ASSERT_TRUE(app->initHadithDataCache());
}

TEST_F(ApplicationText, ADamagedRelationsRecordIsBuiltAgainAndTheReaderToldOnce)
{
    ASSERT_TRUE(app->initHadithDataCache());
    ASSERT_TRUE(app->initRelationsCache());
    const TextRelations sound = app->getTextRelations(12);
    ASSERT_FALSE(sound.failed);
    ASSERT_FALSE(sound.relations.isEmpty());
    // Every item byte of the file flipped: the directory holds, every record fails.
    const QString path = app->dataFile("4.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The count is read low byte first, through quint8 so that a byte above 127 is not
    // sign-extended. Bytes 0x28 and 0x01 give 0x0128, or 296 texts, and the items then begin at 12
    // + 16 * 296 = 4748.
    const qint32 texts = qint32(quint8(bytes[8]) | quint8(bytes[9]) << 8);
    for (int i = 12 + 16 * texts; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ 0x01);
    // readAll left the position at the end, where the write would append a second copy instead of
    // replacing the bytes.
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    // The step still succeeds, because the damage lies in the items and comes to light only when a
    // record is read. The read below triggers the rebuild and already answers from the new file.
    ASSERT_TRUE(app->initRelationsCache());

    QSignalSpy told(app, SIGNAL(indexesRebuilding()));
    const TextRelations again = app->getTextRelations(12);
    EXPECT_FALSE(again.failed);
    EXPECT_EQ(again.relations.keys(), sound.relations.keys());
    EXPECT_EQ(again.relations.value(again.relations.firstKey()).size(),
              sound.relations.value(sound.relations.firstKey()).size());
    EXPECT_EQ(told.count(), 1);
    EXPECT_TRUE(log().contains("is damaged and is being built again")) << qPrintable(log());
    app->getTextRelations(12);
    EXPECT_EQ(told.count(), 1);
    // A window made after the signal still takes the notice, once.
    EXPECT_TRUE(app->takeRebuildingNotice());
    EXPECT_FALSE(app->takeRebuildingNotice());
}

TEST_F(ApplicationText, WordDataRelationsNotesAndTables)
{
    ASSERT_TRUE(app->initHadithDataCache());
    ASSERT_TRUE(app->initRelationsCache());
    ASSERT_TRUE(app->initContentIndexCache());
    ASSERT_TRUE(app->initConnectionsCache());
    ASSERT_TRUE(app->loadManuscriptsInfo());
    EXPECT_TRUE(app->backgroundJobNames().contains("loadConnections"));

    const Ref<TextData> data = app->getTextData(12);
    ASSERT_FALSE(data.isNull());
    EXPECT_EQ(data->textNumber, 12);
    EXPECT_EQ(data->headWords.value(0), QString::fromUtf8("حدثنا"));
    // The word lists run in parallel, while subtokenStart has one entry more than there are words:
    // 10 words go with 11 entries.
    EXPECT_EQ(data->headWords.size(), data->tokenizedWords.size());
    EXPECT_EQ(data->subtokenStart.size(), data->headWords.size() + 1);
    EXPECT_TRUE(app->getTextData(999999).isNull());

    const TextRelations rel = app->getTextRelations(12);
    EXPECT_FALSE(rel.failed);
    EXPECT_EQ(rel.textNumber, 12);
    EXPECT_FALSE(rel.relations.isEmpty());
    // An unknown number is a failure, unlike the texts below that exist but have no relations;
    // callers tell the two apart by failed, since the set is empty in both cases.
    const TextRelations none = app->getTextRelations(999999);
    EXPECT_TRUE(none.failed);
    EXPECT_TRUE(none.relations.isEmpty());
    // A text of the corpus without any index relation: an empty set, not a failure.
    QList<int> bare;
    QSqlQuery q(app->getDatabase());
    ASSERT_TRUE(q.exec(QStringLiteral("select TextNumber from dtText where TextNumber not in "
                                      "(select TextNumber from dtRelations)")));
    while (q.next())
        bare.append(q.value(0).toInt());
    // Without at least one such text the loop would check nothing and still pass.
    ASSERT_FALSE(bare.isEmpty());
    for (int t : bare) {
        const TextRelations empty = app->getTextRelations(t);
        EXPECT_FALSE(empty.failed) << t;
        EXPECT_TRUE(empty.relations.isEmpty()) << t;
    }

    // Text 2 has a structured note with two sigla and an unstructured one.
    const Ref<TextMarginalia> html = app->getTextMarginalia(2, false);
    ASSERT_FALSE(html.isNull());
    ASSERT_EQ(html->notes.size(), 2);
    EXPECT_TRUE(html->notes[0].contains(QString::fromUtf8("<a href=\"ص\">"))) << qPrintable(html->notes[0]);
    EXPECT_TRUE(html->notes[0].contains(QString::fromUtf8("<a href=\"ظ1\">")));
    EXPECT_TRUE(html->notes[1].contains(QString::fromUtf8("<a href=\"ظ1\">ظ1</a>"))) << qPrintable(html->notes[1]);
    EXPECT_FALSE(html->notes[1].contains("PUSHTEXTCOLOR"));
    const Ref<TextMarginalia> print = app->getTextMarginalia(2, true);
    ASSERT_FALSE(print.isNull());
    EXPECT_TRUE(print->notes[0].startsWith(QString::fromUtf8("فى ص")));
    EXPECT_TRUE(print->notes[1].startsWith("PUSHTEXTCOLOR"));
    // A text without notes still gets an object, with an empty list, so the result is used here
    // without a null check.
    EXPECT_TRUE(app->getTextMarginalia(3, false)->notes.isEmpty());

    // The broken and the foreign Info rows are left out.
    const ManuscriptsInfo m = app->getManuscriptsInfo();
    ASSERT_EQ(m.manuscripts.size(), 5);
    EXPECT_EQ(m.manuscripts[0].name, QString::fromUtf8("ب"));
    EXPECT_EQ(m.manuscripts[0].properties.size(), 4); // three fields and a comment

    EXPECT_EQ(app->getTextFamousSubject(2), QString::fromUtf8("إنما الأعمال بالنيات"));
    EXPECT_FALSE(app->getTextFamousSubject(12).isNull());
    EXPECT_EQ(app->getTextFamousList(QString::fromUtf8("الأعمال")),
              QStringList({QString::fromUtf8("إنما الأعمال بالنيات")}));
    // A lone apostrophe is also the SQL string delimiter; here it has to count as ordinary search
    // text that matches nothing.
    EXPECT_TRUE(app->getTextFamousList("'").isEmpty());

    const Ref<ConnectionsCache> connections = app->getConnectionsCache();
    ASSERT_FALSE(connections.isNull());
    EXPECT_FALSE(connections->getIndexIDs().isEmpty());
    EXPECT_FALSE(connections->getConnections(QString(), -1, -1, -1).isEmpty());
}

TEST_F(ApplicationText, CaptionsAndNavigationFromTheTextRecords)
{
    app->initQueries();
    ASSERT_TRUE(app->initContentIndexCache());
    ASSERT_TRUE(app->loadIndexer());
    ASSERT_TRUE(app->loadReferences());
    const QString bukhari = QString::fromUtf8("صحيح البخارى");
    EXPECT_EQ(app->getTextTitle(12),
              QString::fromUtf8("حديث ١٧ - صحيح البخارى - كتاب الإيمان - باب علامة الإيمان حب الأنصار"));
    QStringList parts;
    QList<int> ids;
    // The same four captions as the title, joined by asterisks instead of hyphens. The call also
    // fills two parallel lists: ids[0] is the text number itself and ids[3] the node of the
    // innermost chapter, which the navigation checks below start from.
    EXPECT_EQ(app->getTextLocation(12, parts, ids),
              QString::fromUtf8("حديث ١٧ * صحيح البخارى * كتاب الإيمان * باب علامة الإيمان حب الأنصار"));
    EXPECT_EQ(parts.size(), 4);
    ASSERT_EQ(ids.size(), 4);
    EXPECT_EQ(ids[0], 12);
    // The path runs from the innermost chapter outwards, so the book comes last, the reverse of
    // the caption's order.
    EXPECT_EQ(app->getTextContentPath(12).last(), bukhari);
    EXPECT_EQ(app->getTextTitle(25), QString::fromUtf8("صحيح مسلم")); // no content node
    EXPECT_TRUE(app->getTextTitle(999999).isNull());

    // Text 12 is the first and last hadith of its own node.
    const qint32 node = ids[3];
    EXPECT_EQ(app->getFirstTextOfNode(node), 12);
    EXPECT_EQ(app->getLastTextOfNode(node), 12);
    // The second argument is the hadith number printed in the caption, 17, and the answer is the
    // text number, 12. A number the node does not hold gives 0.
    EXPECT_EQ(app->getTextNumberInNode(node, 17), 12);
    EXPECT_EQ(app->getTextNumberInNode(node, 0), 0);

    EXPECT_EQ(app->getIndexID(app->entityNames().connections), 1000);
    // Unknown names give -1, so an id has to be tested against that before use.
    EXPECT_EQ(app->getIndexID("no such index"), -1);
    EXPECT_GT(app->getIndexID(app->entityNames().places), 0);
    EXPECT_TRUE(app->getIndexProcessor(1000).isNull()); // no processors in this run
}

} // namespace
