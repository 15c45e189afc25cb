#include "app/hadithapplication.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/settingsmap.h"
#include "tests/app/appfixture.h"

#include <QFile>

namespace {

class Application : public ProgramFolderTest {};

} // namespace

TEST_F(Application, ProgramFolderIsTheExecutablesFolder)
{
    Args a;
    HadithApplication app(a.argc, a.argv);
    EXPECT_EQ(applicationDirPath(), programFolder());
    EXPECT_EQ(HadithApplication::instance(), nullptr);
}

TEST_F(Application, VersionFile)
{
    Args a;
    HadithApplication app(a.argc, a.argv);
    EXPECT_FALSE(app.readVersionFile()); // missing

    struct Case {
        QByteArray content;
        const char* version;
    } cases[] = {
        {"<?xml version=\"1.0\"?><v>1.2.3</v>", "1.2.3"},
        {"<v></v>", ""},
        {"not xml at all <", ""},
        {QString::fromUtf8("<v>٢.٠</v>").toUtf8(), "٢.٠"},
    };
    for (const Case& c : cases) {
        writeProgramFile("zvn-ver.xml", c.content);
        EXPECT_TRUE(app.readVersionFile()) << c.content.constData();
        EXPECT_EQ(app.getVersion(), QString::fromUtf8(c.version)) << c.content.constData();
        EXPECT_EQ(app.getVersionId(), QString::fromUtf8("ZVN-Windows-") + QString::fromUtf8(c.version));
    }
}

TEST_F(Application, SettingsStepWritesBuiltInTextAndReadsDataPath)
{
    Args a;
    HadithApplication app(a.argc, a.argv);
    // A hand-edited file is replaced before it is read.
    ASSERT_TRUE(SettingsMap::writeSettingsFile(programFile("settings.xml"),
                                               "<s><key name=\"DataPath\" value=\"/elsewhere\"/></s>"));
    ASSERT_TRUE(app.initializeSettings());
    EXPECT_EQ(SettingsMap::scramble(readFile(programFile("settings.xml"))), SettingsMap::builtInText().toUtf8());
    EXPECT_EQ(app.setting("DataPath"), programFolder());
    EXPECT_EQ(app.dataPath(), programFolder() + "/data");
    EXPECT_EQ(app.dataFile("2.bin"), programFolder() + "/data/2.bin");
}

TEST_F(Application, SettingsStepFailuresAreLogged)
{
    Args a;
    HadithApplication app(a.argc, a.argv);
    ASSERT_TRUE(QDir().mkpath(programFile("settings.xml"))); // a folder cannot be written as a file
    EXPECT_FALSE(app.initializeSettings());
    EXPECT_TRUE(logBytes().contains("HadithApplication::initialize() failed to write settings to file.\r\n"));
}

TEST_F(Application, DataFolderFollowsDataPath)
{
    Args a;
    HadithApplication app(a.argc, a.argv);
    // No settings read: the data folder is the program folder itself.
    EXPECT_EQ(app.dataPath(), programFolder());
    EXPECT_EQ(app.dataFile("2.bin"), programFolder() + "/2.bin");

    ASSERT_TRUE(SettingsMap::writeSettingsFile(programFile("settings.xml"),
                                               "<s><key name=\"DataPath\" value=\"/srv/zvn/\"/></s>"));
    ASSERT_TRUE(app.loadSettings(programFile("settings.xml")));
    EXPECT_EQ(app.dataFile("5.bin"), QString("/srv/zvn//data/5.bin"));
}

TEST_F(Application, ReadAppFileIsUtf8AndLeavesTextOnFailure)
{
    Args a;
    HadithApplication app(a.argc, a.argv);
    QString text = "kept";
    EXPECT_FALSE(app.readAppFile("zvnc-k", text));
    EXPECT_EQ(text, QString("kept"));
    writeProgramFile("zvnc-k", QString::fromUtf8("مفتاح\n").toUtf8());
    EXPECT_TRUE(app.readAppFile("zvnc-k", text));
    EXPECT_EQ(text, QString::fromUtf8("مفتاح\n"));
}

TEST_F(Application, WriteLogLines)
{
    Args a;
    HadithApplication app(a.argc, a.argv);
    ASSERT_TRUE(QDir().mkpath(programFile("data")));
    ASSERT_TRUE(SettingsMap::writeSettingsFile(programFile("settings.xml"), SettingsMap::builtInText()));
    ASSERT_TRUE(app.loadSettings(programFile("settings.xml")));

    app.writeLogLines();
    EXPECT_TRUE(QFile::exists(programFile("data/log.txt")));
    EXPECT_EQ(readFile(programFile("data/log.txt")), QByteArray());

    app.getLogLines() << "one" << QString::fromUtf8("اثنان");
    app.writeLogLines();
    EXPECT_EQ(readFile(programFile("data/log.txt")), QString::fromUtf8("one\nاثنان\n").toUtf8());
}

TEST(RemoveDiacritics, Table)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"مُحَمَّدٌ", "محمد"},                   // damma, fatha, shadda, dammatan
        {"بِسْمِ", "بسم"},                     // kasra, sukun
        {"ـــ", "ـــ"},                     // tatweel stays
        {"هٰذا", "هٰذا"},                     // superscript alef U+0670 stays
        {"\xd9\x93x\xd9\x8b", "\xd9\x93x"}, // U+0653 stays, U+064B goes
        {"plain text", "plain text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(removeDiacritics(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(HadithApplication::removeDiacritics(QString::fromUtf8("عَلِيّ")), QString::fromUtf8("علي"));
}

TEST(ElapsedLog, BothForms)
{
    QTemporaryDir dir;
    setLogFilePath(dir.filePath("ZVNI.log"));
    logElapsedSecs("place", QDateTime::currentDateTime().addSecs(-3), "Step");
    logElapsedMsecs(42, "other", "Sub step");
    QFile f(dir.filePath("ZVNI.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    EXPECT_TRUE(log.contains("[place]::Step took 3 secs\r\n")) << log.constData();
    EXPECT_TRUE(log.contains("[other]::Sub step took 42 msecs\r\n")) << log.constData();
    setLogFileName("ZVNI.log");
}
