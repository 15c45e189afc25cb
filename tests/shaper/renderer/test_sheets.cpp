// The maintenance sheets of set 204 and the ya-dots token substitutions.
#include "rendererfixture.h"

#include "shaper/codes/glyphcodetable.h"
#include "shaper/renderer/maintenancesheets.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MaintenanceSheets, NarrationWordListKeepsTheSheetsNumbering)
{
    const QMap<QString, int> map = buildNarrationWordMap();
    EXPECT_EQ(map.size(), 208);
    // The sheet's numbers are not the renderer's: narrationWordIndex gives 2 for this word, though
    // both give 254 for the one checked below.
    EXPECT_EQ(map.value(QString::fromUtf8("وخير")), 1);
    EXPECT_EQ(map.value(QString::fromUtf8("وكذا")), 31);
    EXPECT_EQ(map.value(QString::fromUtf8("وعطاء")), 254);
    EXPECT_EQ(map.value(QString::fromUtf8("وإستوصوا")), 50);
    EXPECT_EQ(map.value(QString::fromUtf8("فصدّقت")), 88);
    // Only the spelling with the hamza, number 50 above, is a key.
    EXPECT_FALSE(map.contains(QString::fromUtf8("واستوصوا")));
    const QList<int> numbers = map.values();
    EXPECT_FALSE(numbers.contains(16));
    EXPECT_FALSE(numbers.contains(32));
}

TEST(MaintenanceSheets, SheetsHaveARowPerGlyphAndWord)
{
    QTemporaryDir program;
    // The sheet functions get the program's folder, so the package is laid out under it as
    // data/1.bin.
    ASSERT_TRUE(QDir().mkpath(program.filePath(QStringLiteral("data"))));
    ASSERT_TRUE(QFile::copy(stagedPackage(), program.filePath(QStringLiteral("data/1.bin"))));
    for (int run = 0; run < 2; ++run) { // a second run replaces the sheets
        dumpGlyphCodesHtml(program.path());
        dumpNarrationWordsHtml(program.path());
    }
    // Answers an empty string when a sheet cannot be opened, so the row counts below fail instead.
    auto read = [&](const char* name) {
        QFile f(program.filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString glyphs = read("hsr2.html"), words = read("hsr1.html");
    // One heading row, then a row for each number from 000 to 258.
    EXPECT_EQ(glyphs.count(QLatin1String("<tr>")), 1 + 259);
    EXPECT_EQ(words.count(QLatin1String("<tr>")), 1 + 208);
    EXPECT_TRUE(glyphs.contains(QLatin1String("<tr><td>000</td>")));
    EXPECT_TRUE(glyphs.contains(QLatin1String("<tr><td>258</td>")));
    EXPECT_TRUE(words.contains(QString::fromUtf8("<tr><td>254</td><td>وعطاء</td><td><img")));
    // Every glyph of the generated set draws; no element without data.
    EXPECT_FALSE(words.contains(QLatin1String("base64,\"")));
    EXPECT_GT(glyphs.count(QLatin1String("<img")), 200);
    // Two files after two runs: the sheets were overwritten and nothing else was left beside them.
    // The data folder is not counted.
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files).size(), 2);
}

TEST(MaintenanceSheets, YaDotsComeOffAllButAFinalYa)
{
    // The dots stay only where nothing but the form letter follows: in "y-dots/y-dots/y-dots-u"
    // the first two lose them and the last keeps them. A leading "x-" makes no difference.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"b/y-dots-ht-i", "b/y-ht-i"},         {"y-dots/b-u", "y/b-u"}, {"y-dots/y-dots/y-dots-u", "y/y/y-dots-u"},
        {"x-y-dots/y-dots-f", "x-y/y-dots-f"}, {"b/m-f", "b/m-f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutYaDots(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
    // The generated table names no ya with dots: the map stays empty.
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.codeTable.isNull());
    // Filled on a copy, so that the table used by the shared renderer keeps its own token map.
    RXZomelShaper::GlyphCodeTable copy = *r.codeTable;
    copy.fillTokenMap();
    EXPECT_TRUE(copy.tokenMap.isEmpty());
}
