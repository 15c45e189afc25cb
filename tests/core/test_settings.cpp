/*
 * Checks SettingsMap through real files in a temporary folder: text is written scrambled, read
 * back into a map, and the map's lookups are compared with what the XML held. The fixture supplies
 * the application object and the folder that the tests work with. Between them the tests fix the
 * byte format of the scrambling, the rules by which elements become settings, and what a failed or
 * repeated read does to a map that already has values.
 */
#include "core/paths.h"
#include "core/settingsmap.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// applicationDirPath() needs an application object.
struct WithApp : ::testing::Test {
    void SetUp() override
    {
        // Static because QCoreApplication keeps referring to argc and argv for its whole life,
        // which goes on after SetUp returns.
        static int argc = 1;
        static char name[] = "core_base_tests";
        static char* argv[] = {name, nullptr};
        // A process may have only one application object, so the first test creates it and the
        // later ones reuse it.
        if (!QCoreApplication::instance())
            app = new QCoreApplication(argc, argv);
    }
    static QCoreApplication* app;
    // The test framework builds a new fixture for each test, so files of one test are not seen by
    // another.
    QTemporaryDir dir;

    QString writeScrambled(const QString& xml)
    {
        const QString path = dir.filePath("settings.xml");
        EXPECT_TRUE(SettingsMap::writeSettingsFile(path, xml));
        return path;
    }
};
QCoreApplication* WithApp::app = nullptr;

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST_F(WithApp, ScrambleRoundTripIsBuiltInTextByteForByte)
{
    const QString path = writeScrambled(SettingsMap::builtInText());
    const QByteArray onDisk = fileBytes(path);
    const QByteArray plain = SettingsMap::builtInText().toUtf8();
    ASSERT_EQ(onDisk.size(), plain.size());
    EXPECT_NE(onDisk, plain);
    // XOR with the same key twice gives back the input, so one function both scrambles and
    // unscrambles.
    EXPECT_EQ(SettingsMap::scramble(onDisk), plain);
    // Byte i is XOR-ed with key byte i mod 11.
    for (int i : {0, 10, 11, 12, 23})
        EXPECT_EQ(char(onDisk[i] ^ plain[i]), SettingsMap::scrambleKey[i % 11]) << i;
    // With 11 key bytes, index 10 uses the last one, 11 wraps to key byte 0, and 12 and 23 both
    // use key byte 1.
    EXPECT_EQ(qstrlen(SettingsMap::scrambleKey), 11u);

    SettingsMap map;
    ASSERT_TRUE(map.readSettingsFile(path));
    EXPECT_EQ(map.setting("DataPath"), applicationDirPath());
    EXPECT_FALSE(map.setting("DataPath").endsWith('/'));
    EXPECT_EQ(map.setting("DataSource"), QString("sqlserver"));
    EXPECT_TRUE(map.hasSetting("DBUser"));
    // An empty value still counts as a setting; comparing the text alone could not tell it from a
    // missing name.
    EXPECT_EQ(map.setting("DBUser"), QString(""));
}

TEST_F(WithApp, KeyElementsAndPathExpansion)
{
    // The root element's name is free. Settings come from its direct children named "key" that
    // have both a name and a value.
    const QString path = writeScrambled("<anything>"
                                        "<key name=\"A\" type=\"path\" value=\"$$EXEDir$$/data\"/>"
                                        "<key name=\"B\" type=\"path\" value=\"$$EXEDir$$|$$EXEDir$$\"/>"
                                        "<key name=\"C\" type=\"Path\" value=\"$$EXEDir$$\"/>"
                                        "<key name=\"D\" value=\"first\"/><key name=\"D\" value=\"second\"/>"
                                        "<key name=\"NoValue\"/><key value=\"no name\"/>"
                                        "<other name=\"E\" value=\"x\"/>"
                                        "<group><key name=\"Deep\" value=\"y\"/></group>"
                                        "</anything>");
    SettingsMap map;
    ASSERT_TRUE(map.readSettingsFile(path));
    const QString dirPath = applicationDirPath();
    EXPECT_EQ(map.setting("A"), dirPath + "/data");
    // Only the first placeholder of a value is expanded: with the program in /opt/x, B becomes
    // "/opt/x|$$EXEDir$$".
    EXPECT_EQ(map.setting("B"), dirPath + "|$$EXEDir$$");
    // The type is compared with its case, so "Path" leaves the value as written.
    EXPECT_EQ(map.setting("C"), QString("$$EXEDir$$"));
    EXPECT_EQ(map.setting("D"), QString("second"));
    for (const char* absent : {"NoValue", "E", "Deep", "Never"}) {
        EXPECT_FALSE(map.hasSetting(absent)) << absent;
        // A missing name gives an empty string that is not null.
        EXPECT_FALSE(map.setting(absent).isNull()) << absent;
    }
}

TEST_F(WithApp, UnreadableFilesFailAndKeepTheMap)
{
    SettingsMap map;
    ASSERT_TRUE(map.readSettingsFile(writeScrambled("<s><key name=\"K\" value=\"v\"/></s>")));

    const QString empty = dir.filePath("empty.xml");
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(map.readSettingsFile(empty));

    // Plain (unscrambled) XML reads as garbage after the XOR.
    const QString plain = dir.filePath("plain.xml");
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<s><key name=\"K\" value=\"other\"/></s>");
    }
    EXPECT_FALSE(map.readSettingsFile(plain));
    EXPECT_FALSE(map.readSettingsFile(dir.filePath("missing.xml")));
    // None of the three failed reads may clear or change what the first read stored.
    EXPECT_EQ(map.setting("K"), QString("v"));

    // A second read merges: names it does not repeat keep their values.
    ASSERT_TRUE(map.readSettingsFile(writeScrambled("<s><key name=\"L\" value=\"w\"/></s>")));
    EXPECT_EQ(map.setting("K"), QString("v"));
    EXPECT_EQ(map.setting("L"), QString("w"));
}

TEST_F(WithApp, WriteFailsIntoMissingFolder)
{
    // The writer reports failure here and does not create the folders on the way.
    EXPECT_FALSE(SettingsMap::writeSettingsFile(dir.filePath("no/such/settings.xml"), "x"));
}
