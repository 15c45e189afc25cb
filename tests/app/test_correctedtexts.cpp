// Texts corrected by an update are what the next start shows and finds: the
// installer removes the files derived from the changed tables, inside the
// install's journal, and the next start builds them from the new texts.
#include "tests/app/sampleapp.h"
#include "app/hadithapplication.h"
#include "core/log.h"
#include "search/completion/ftshelper.h"
#include "storage/cache/textdata.h"
#include "storage/sql/sqlitedriver.h"
#include "updater/install/updateinstaller.h"
#include "updater/package/updatepackage.h"

#include "packagetools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using sampleapp::programFile;

QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

class CorrectedTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!sampleapp::copySampleData({QStringLiteral("downloads"), QStringLiteral("temp")}))
            return;
        testpackage::useTestKey();
        app = sampleapp::makeApplication("app_corrected_tests", &ready);
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }
    void SetUp() override
    {
        if (!ready)
            GTEST_SKIP() << "no sample data folder or no database";
    }

    // A start's loading steps, with every job they leave (the completion
    // helper's build among them) done.
    static bool start()
    {
        const bool ok = app->runLoadingSteps();
        app->jobThreads()->waitForDone();
        return ok && app->getFtsHelper() && app->getFtsHelper()->isReady();
    }
    static QStringList completions(const char* typed)
    {
        return app->getFtsHelper()->getSuggestions(true, words(typed), 0, false);
    }
    static QStringList headWords(qint32 text)
    {
        const Ref<TextData> data = app->getTextData(text);
        return data.isNull() ? QStringList() : data->headWords;
    }

    // Installs the package of version 2.0.`build`, whose SQL runs the
    // statements on data/6.bin.
    static Result installSql(int build, const QStringList& statements)
    {
        const QByteArray v = "2.0." + QByteArray::number(build);
        Ref<UpdateSettings> settings(new UpdateSettings);
        settings->appDir = QFileInfo(programFile("data")).absolutePath();
        settings->downloadsDir = QStringLiteral("downloads");
        settings->tempDir = QStringLiteral("temp");
        settings->softwareID = QStringLiteral("net.example.zvn");
        settings->updatableDatabases = QStringList{QStringLiteral("data/6.bin")};
        Ref<Update> update(new Update);
        update->settings = settings;
        update->version = Version(2, 0, build);
        update->packageFileName = QStringLiteral("pkg-%1.rxz").arg(QString::fromLatin1(v));
        update->downloaded = true;
        QByteArray index =
            "<updateSet><update version='" + v + "' softwareID='net.example.zvn'><SQLite database='data/6.bin'>";
        for (const QString& s : statements)
            index += "<sql-stmt>" + s.toHtmlEscaped().toUtf8() + "</sql-stmt>";
        index += "</SQLite></update></updateSet>";
        const QString package = programFile("downloads/" + update->packageFileName);
        QDir().mkpath(programFile("downloads"));
        if (!testpackage::build(package, {{"pkg-" + QString::fromLatin1(v) + "/index.xml",
                                           testpackage::scramble(index, packageKey())}}))
            return Result(true, 0, QStringLiteral("package not built"));
        QFile built(package);
        if (!built.open(QIODevice::ReadOnly))
            return Result(true, 0, QStringLiteral("package not readable"));
        update->chunkTable = testpackage::chunkTable(built.readAll());
        return UpdateInstaller::install(update, QPointer<OperationProgress>());
    }

    static HadithApplication* app;
    static bool ready;
};

HadithApplication* CorrectedTexts::app = nullptr;
bool CorrectedTexts::ready = false;

TEST_F(CorrectedTexts, AWordCorrectedByAnUpdateIsFoundAndTheOldOneNot)
{
    // Text 12 names "عبد الله بن عبد الله بن جبر"; the update makes it "حبر",
    // a word no text of the sample holds (same length, so its subtokens stay).
    ASSERT_TRUE(start());
    ASSERT_TRUE(headWords(12).contains(QString::fromUtf8("جبر")));
    ASSERT_TRUE(completions("جب").contains(QString::fromUtf8("جبر")));
    ASSERT_FALSE(completions("حب").contains(QString::fromUtf8("حبر")));
    for (const char* name : {"2.bin", "fth.ng"})
        ASSERT_TRUE(QFile::exists(programFile(QStringLiteral("data/") + name))) << name;

    const Result r = installSql(
        1, {
               QString::fromUtf8(
                   "update dtXmlText set tokenizedWords = replace(tokenizedWords, '<w>جبر</w>', '<w>حبر</w>'), "
                   "headWords = replace(headWords, '<w>جبر</w>', '<w>حبر</w>'), "
                   "clearedText = replace(clearedText, ' جبر ', ' حبر ') where TextNumber = 12"),
           });
    ASSERT_FALSE(r.isError) << qPrintable(r.message);
    // The derived files went with the install; the installed ones stay.
    const QStringList left = QDir(programFile("data")).entryList(QDir::Files);
    for (const char* name : {"2.bin", "2.bin.crc", "4.bin", "5.bin", "fth.ng", "verses.ng", "chains.ng"})
        EXPECT_FALSE(left.contains(QLatin1String(name))) << name;
    for (const char* name : {"1.bin", "6.bin"})
        EXPECT_TRUE(left.contains(QLatin1String(name))) << name;

    // The next start builds them from the corrected text.
    ASSERT_TRUE(start());
    EXPECT_TRUE(headWords(12).contains(QString::fromUtf8("حبر")));
    EXPECT_FALSE(headWords(12).contains(QString::fromUtf8("جبر")));
    EXPECT_TRUE(completions("حب").contains(QString::fromUtf8("حبر")));
    EXPECT_FALSE(completions("جب").contains(QString::fromUtf8("جبر")));
}

// Statements that write no table the files are built from keep them.
TEST_F(CorrectedTexts, APropertyWrittenByAnUpdateKeepsTheDerivedFiles)
{
    ASSERT_TRUE(start());
    const QString derived = programFile("data/2.bin");
    const QFileInfo before(derived);
    ASSERT_TRUE(before.exists());
    const Result r = installSql(2, {QStringLiteral("select count(*) from dtXmlText"),
                                    QStringLiteral("insert into dtProperties ([name], [value]) values ('note', 'x')")});
    ASSERT_FALSE(r.isError) << qPrintable(r.message);
    EXPECT_TRUE(QFile::exists(derived));
    EXPECT_TRUE(QFile::exists(programFile("data/fth.ng")));
}

} // namespace
