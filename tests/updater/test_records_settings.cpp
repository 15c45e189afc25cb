#include "updatertestutil.h"

#include "core/log.h"
#include "updater/records/updaterecords.h"
#include "updater/settings/updaterfiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ArabicDefaultLocale {
    ArabicDefaultLocale() { QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); }
    ~ArabicDefaultLocale() { QLocale::setDefault(QLocale::c()); }
};

struct EnvValue {
    EnvValue(const char* name, const QByteArray& value)
        : name(name), old(qgetenv(name)), had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~EnvValue()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    const char* name;
    QByteArray old;
    bool had;
};

std::string show(const Version& v)
{
    return v.versionString().toStdString();
}

} // namespace

TEST(UpdaterVersion, TextParsesOnlyThreeWholeNumbers)
{
    const struct {
        const char* text;
        Version expected;
    } cases[] = {
        {"2.0.5", Version(2, 0, 5)},
        {"2..0.5", Version(2, 0, 5)}, // empty parts dropped
        {".2.0.5.", Version(2, 0, 5)},
        {"3.1.7.9", Version(3, 1, 7)}, // further parts ignored
        {"1.4.12", Version(1, 4, 12)},
        {"2.0", Version()},
        {"2.x.5", Version()},
        {"2.0.5x", Version()},
        {"", Version()},
        {"...", Version()},
        {"\n  1.2.3\n", Version(1, 2, 3)}, // white space around the element's text
    };
    for (const auto& c : cases)
        EXPECT_EQ(Version::fromText(QString::fromUtf8(c.text)), c.expected)
            << "text '" << c.text << "' gave " << show(Version::fromText(QString::fromUtf8(c.text)));
}

TEST(UpdaterVersion, StringStaysAsciiUnderArabicLocale)
{
    ArabicDefaultLocale arabic;
    EXPECT_EQ(Version(1, 4, 12).versionString(), QStringLiteral("1.4.12"));
    EXPECT_EQ(Version(2020, 10, 1234).versionString(), QStringLiteral("2020.10.1234")); // no group separator
    EXPECT_EQ(Version::fromText(Version(7, 0, 31).versionString()), Version(7, 0, 31));
}

TEST(UpdaterRecords, SnapshotNamesDifferWithinOneSecond)
{
    ArabicDefaultLocale arabic;
    const QDateTime first(QDate(2026, 3, 9), QTime(7, 5, 4, 12));
    const QDateTime second = first.addMSecs(340);
    EXPECT_EQ(BackupSnapshot::nameFor(first), QStringLiteral("20260309070504012"));
    EXPECT_EQ(BackupSnapshot::nameFor(second), QStringLiteral("20260309070504352"));
    EXPECT_EQ(BackupSnapshot::nameFor(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999))),
              QStringLiteral("20261231235959999")); // 24-hour clock
}

class UpdaterFilesTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    bool put(const QString& name, const QByteArray& bytes) { return writeBytes(path(name), bytes); }

    QTemporaryDir dir;
};

TEST_F(UpdaterFilesTest, VersionFileIsOneLineWithoutBom)
{
    UpdaterFolder folder(dir.path());
    ASSERT_TRUE(put("zvn-ver.xml", "old content that is much longer than the new one, to be truncated"));
    ASSERT_TRUE(folder.writeVersionFile(QStringLiteral("1.4.12")));
    EXPECT_EQ(readBytes(path("zvn-ver.xml")),
              QByteArray("<?xml version='1.0' encoding='utf-8' standalone='yes'?><version>1.4.12</version>"));

    QString id, version;
    ASSERT_TRUE(folder.readVersionInfo(id, version));
    EXPECT_EQ(version, QStringLiteral("1.4.12"));
    EXPECT_EQ(id, QString::fromLatin1(UpdaterSoftwareID));
    EXPECT_FALSE(id.isEmpty());
}

TEST_F(UpdaterFilesTest, VersionFileThatCannotBeWrittenReportsFalse)
{
    UpdaterFolder folder(dir.filePath("missing-folder"));
    EXPECT_FALSE(folder.writeVersionFile(QStringLiteral("1.0.0")));
}

TEST_F(UpdaterFilesTest, VersionTextIsTheRootTextWhateverItsName)
{
    UpdaterFolder folder(dir.path());
    const struct {
        const char* content;
        const char* version;
    } cases[] = {
        {"<?xml version='1.0'?><release>3.2.1</release>", "3.2.1"},
        {"<version>\n 2.0.5 \n</version>", "\n 2.0.5 \n"},
        {"this is no xml", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(put("zvn-ver.xml", c.content));
        QString id, version = QStringLiteral("unchanged");
        EXPECT_TRUE(folder.readVersionInfo(id, version)) << c.content;
        EXPECT_EQ(version, QString::fromUtf8(c.version)) << c.content;
    }
}

TEST_F(UpdaterFilesTest, ExclusionListKeepsTrimmedEntriesInOrder)
{
    ASSERT_TRUE(put("zvnu-befs", "data/big.bin\r\n"
                                 "\n"
                                 "    \n"
                                 "# a note\n"
                                 "   # an indented note\n"
                                 "  sub/keep me.txt  \n"
                                 "a#b\n"
                                 "\tplugins\t\n"
                                 "last-without-newline"));
    bool ok = false;
    const QStringList entries = UpdaterFolder(dir.path()).readBackupExclusions(QStringLiteral("zvnu-befs"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(entries, (QStringList{"data/big.bin", "sub/keep me.txt", "a#b", "plugins", "last-without-newline"}));

    ok = true;
    EXPECT_TRUE(UpdaterFolder(dir.path()).readBackupExclusions(QStringLiteral("nothing-here"), &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST_F(UpdaterFilesTest, SettingsFillFromTheFolder)
{
    EnvValue base("ZVN_UPDATE_BASE", "http://127.0.0.1:8123//");
    ASSERT_TRUE(put("zvn-ver.xml", "<version>3..1.7</version>"));
    ASSERT_TRUE(put("zvnu-befs", "# keep the user's notes\nnotes\n"));

    UpdateSettings settings;
    ASSERT_TRUE(UpdaterFolder(dir.path()).fillSettings(settings, QStringLiteral("ZVNU")));
    EXPECT_EQ(settings.appDir, dir.path());
    EXPECT_EQ(settings.version, Version(3, 1, 7));
    EXPECT_EQ(settings.updateUrl, QStringLiteral("http://127.0.0.1:8123/update.aspx"));
    EXPECT_EQ(settings.softwareID, QString::fromLatin1(UpdaterSoftwareID));
    EXPECT_EQ(settings.updatableDatabases, QStringList{"data/6.bin"});
    EXPECT_EQ(settings.backupDir, QStringLiteral("backup"));
    EXPECT_EQ(settings.downloadsDir, QStringLiteral("downloads"));
    EXPECT_EQ(settings.tempDir, QStringLiteral("temp"));
    EXPECT_EQ(settings.backupExclusions,
              (QStringList{"notes", "backup", "temp", "downloads", "ZVNU", "ZVNU.log", "ZVNC.log"}));
}

TEST_F(UpdaterFilesTest, SettingsWithoutExclusionListOrReadableVersion)
{
    ASSERT_TRUE(put("zvn-ver.xml", "<version>2.0</version>"));
    UpdateSettings settings;
    ASSERT_TRUE(UpdaterFolder(dir.path()).fillSettings(settings, QStringLiteral("ZVNU.exe")));
    EXPECT_EQ(settings.version, Version());
    EXPECT_EQ(settings.backupExclusions,
              (QStringList{"backup", "temp", "downloads", "ZVNU.exe", "ZVNU.log", "ZVNC.log"}));

    // No version file: the updater stops with nothing filled but the folder.
    ASSERT_TRUE(QFile::remove(path("zvn-ver.xml")));
    UpdateSettings stopped;
    EXPECT_FALSE(UpdaterFolder(dir.path()).fillSettings(stopped, QStringLiteral("ZVNU")));
    EXPECT_EQ(stopped.appDir, dir.path());
    EXPECT_TRUE(stopped.updateUrl.isEmpty());
    EXPECT_TRUE(stopped.backupExclusions.isEmpty());
}

TEST_F(UpdaterFilesTest, BuiltInServerWithoutOverride)
{
    EnvValue base("ZVN_UPDATE_BASE", "");
    EXPECT_TRUE(updaterUpdateUrl().startsWith(QStringLiteral("http")));
    EXPECT_TRUE(updaterUpdateUrl().endsWith(QStringLiteral("/update.aspx")));
    EXPECT_FALSE(updaterUpdateUrl().contains(QStringLiteral("//update.aspx")));
}

TEST_F(UpdaterFilesTest, StartMarkerIsRemovedAlone)
{
    ASSERT_TRUE(put("zvn-ru", ""));
    ASSERT_TRUE(put("zvn-ru2", "x"));
    // The folder may come with a trailing separator.
    UpdaterFolder folder(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(folder.filePath("zvn-ru"), path("zvn-ru"));
    EXPECT_TRUE(folder.removeStartMarker());
    EXPECT_FALSE(QFile::exists(path("zvn-ru")));
    EXPECT_TRUE(QFile::exists(path("zvn-ru2")));
    EXPECT_TRUE(folder.removeStartMarker()); // nothing to do
}

TEST(UpdaterProgramFiles, LogAndExecutableNameComeFromTheProgram)
{
    int argc = 1;
    char name[] = "updater_base_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    startUpdaterLog();
    EXPECT_EQ(logFilePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/ZVNU.log"));
    EXPECT_EQ(updaterExecutableName(), QStringLiteral("updater_base_tests"));
}
