/*
 * Checks how a renderer is built from its package, which missing entries it survives, who holds
 * its shared parts, and how it reads entries and looks up narration words. Tests of the complete
 * package use one shared renderer, so they must leave it unchanged. Tests that need a damaged
 * package, or must watch the parts being freed, build their own in a temporary folder.
 */
#include "rendererfixture.h"

#include "shaper/codes/glyphcodetable.h"
#include "shaper/engine/shaperengine.h"
#include "shaper/glyphs/glyphset.h"

#include <QBuffer>
#include <QFile>
#include <QSet>

namespace {

// Makes comparisons independent of the order in which the sets are listed; a number listed twice
// would count once.
QSet<int> setOf(const QList<int>& ids)
{
    return QSet<int>(ids.begin(), ids.end());
}

// GoogleTest makes a new fixture object for each test, so each starts with an empty folder, and
// QTemporaryDir removes the packages when the test ends.
class RendererPackage : public ::testing::Test {
protected:
    // Uses EXPECT because GoogleTest's ASSERT macros need a function returning void. After a
    // failure the path is still returned, and the test goes on with it.
    QString package(const QStringList& without, bool withFolder = true)
    {
        const QString path = dir.filePath(QStringLiteral("p%1.bin").arg(++count));
        EXPECT_TRUE(makePackage(path, without, withFolder));
        return path;
    }
    QTemporaryDir dir;
    // Raised before use, so the first package is p1.bin; a table test that makes several never
    // overwrites an earlier one.
    int count = 0;
};

} // namespace

TEST(Renderer, StagedPackageBuildsEveryPart)
{
    ZomelProcessor& r = sharedRenderer();
    // These three stop the test before the handles below are dereferenced.
    ASSERT_FALSE(r.failed);
    ASSERT_FALSE(r.engine.isNull());
    ASSERT_FALSE(r.codeTable.isNull());
    EXPECT_TRUE(r.codeTable->isLoaded());
    EXPECT_FALSE(r.codeTable->filter().isNull());
    // The engine shares the code table's name table.
    EXPECT_EQ(r.engine->nameTable.get(), r.codeTable->nameTable().get());
    EXPECT_GT(r.environment.colorTable()->size(), 0);
    EXPECT_EQ(setOf(r.glyphSets->setIds()), (QSet<int>{201, 204, 205, 302, 303, 390}));
    EXPECT_EQ(r.archivePath, stagedPackage());
    EXPECT_EQ(r.codeEntryName, QStringLiteral("z-code.2002"));
    EXPECT_EQ(r.filterEntryName, QStringLiteral("zomel_nam_filter.txt"));
    EXPECT_EQ(r.colorEntryName, QStringLiteral("colortable.txt"));
}

TEST(Renderer, MissingPackageFailsWithNothingBuilt)
{
    ZomelProcessor r(QStringLiteral("/nonexistent/1.bin"));
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.engine.isNull());
    EXPECT_TRUE(r.codeTable.isNull());
    EXPECT_TRUE(r.glyphSets.isNull());
    EXPECT_TRUE(r.archivePath.isEmpty());
    EXPECT_TRUE(r.codeEntryName.isEmpty());
    EXPECT_TRUE(r.filterEntryName.isEmpty());
    EXPECT_TRUE(r.colorEntryName.isEmpty());
    // Drawing on a failed renderer answers empty results rather than crashing.
    float w = -1;
    // The width starts at -1, so the zero checked next proves that the call wrote it even though
    // nothing was shaped.
    EXPECT_EQ(r.shapeWord(QStringLiteral("b-u"), 10, RXZomelShaper::CmykColor(), &w).size(), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(r.toGlyphNames(QStringLiteral("قال")), QString());
}

TEST_F(RendererPackage, MissingEntriesTable)
{
    // The name filter and the code table are required; the colours and single glyph sets are not.
    // Colours load even when the renderer fails, hence a column of their own. A set needs both its
    // files: without its .gmp alone, 302 is left out and the other five remain.
    struct Case {
        const char* name;
        QStringList without;
        bool failed;
        bool colours;
        QSet<int> sets;
    } cases[] = {
        {"no colour table", {"colortable.txt"}, false, false, {201, 204, 205, 302, 303, 390}},
        {"no name filter", {"zomel_nam_filter.txt"}, true, true, {}},
        {"no code table", {"z-code.2002"}, true, true, {}},
        {"no set 390", {"0390-sa390_2.pth", "0390-sa390_2.gmp"}, false, true, {201, 204, 205, 302, 303}},
        {"no map of set 302", {"0302-sa302_2.gmp"}, false, true, {201, 204, 205, 303, 390}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZomelProcessor r(package(c.without));
        EXPECT_EQ(r.failed, c.failed);
        EXPECT_EQ(r.environment.colorTable()->size() > 0, c.colours);
        // Engine and code table exist together or not at all.
        EXPECT_EQ(r.engine.isNull(), c.failed);
        EXPECT_EQ(r.codeTable.isNull(), c.failed);
        // A failed renderer has no glyph sets to ask, so the last column is compared only for the
        // rows that succeed.
        if (c.failed) {
            EXPECT_TRUE(r.glyphSets.isNull());
        } else {
            ASSERT_FALSE(r.glyphSets.isNull());
            EXPECT_EQ(setOf(r.glyphSets->setIds()), c.sets);
        }
    }
}

TEST_F(RendererPackage, PackageWithoutFolderIsRefused)
{
    // No entry is left out here, so the refusal comes from the absent folder alone.
    ZomelProcessor r(package({}, false));
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.engine.isNull());
}

TEST_F(RendererPackage, LastHandleFreesTheSharedParts)
{
    // Declared outside the block so that these two handles outlive the renderer and can show what
    // is still held afterwards.
    Ref<RXZomelShaper::GlyphNameTable> names;
    Ref<GlyphSet> set;
    {
        Ref<ZomelProcessor> r(new ZomelProcessor(package({})));
        ASSERT_FALSE(r->failed);
        names = r->codeTable->nameTable();
        set = r->glyphSets->glyphSet(302);
        // Code table, engine and this test each hold the name table.
        EXPECT_EQ(names.refCount(), 3);
        // A second handle shares the same renderer rather than copying it; both go at the end of
        // the block, and only then are its parts released.
        Ref<ZomelProcessor> copy = r;
        EXPECT_EQ(r.refCount(), 2);
    }
    // Down from three to one: the code table and the engine have let go, and this test's handle is
    // the last.
    EXPECT_EQ(names.refCount(), 1);
    EXPECT_EQ(set.refCount(), 1);
}

TEST(Renderer, ReadArchiveEntryRewindsAndLeavesMissingUnopened)
{
    ZomelProcessor& r = sharedRenderer();
    QBuffer buffer;
    ASSERT_TRUE(r.readArchiveEntry(QStringLiteral("colortable.txt"), &buffer));
    // The call leaves the device open at its start, so a caller can read without seeking.
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_TRUE(buffer.readAll().contains('='));

    QBuffer missing;
    // Entry names are matched with their case: the capital C alone makes this one missing.
    EXPECT_FALSE(r.readArchiveEntry(QStringLiteral("Colortable.txt"), &missing));
    EXPECT_FALSE(missing.isOpen());

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("code"));
    ASSERT_TRUE(r.extractEntryToFile(QStringLiteral("z-code.2002"), out));
    QBuffer code;
    ASSERT_TRUE(r.readArchiveEntry(QStringLiteral("z-code.2002"), &code));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Both ways of reading the entry must give the same bytes; data() returns the whole buffer
    // whatever its position.
    EXPECT_EQ(file.readAll(), code.data());
    EXPECT_FALSE(r.extractEntryToFile(QStringLiteral("absent"), dir.filePath(QStringLiteral("x"))));
    // The entry exists, but the target's folder does not, and the call does not create it.
    EXPECT_FALSE(r.extractEntryToFile(QStringLiteral("z-code.2002"), dir.filePath(QStringLiteral("no/such/dir/x"))));
}

// Words are matched exactly as spelled, and -1 means not found.
TEST(NarrationWords, LookupTable)
{
    ZomelProcessor& r = sharedRenderer();
    struct Case {
        const char* word;
        int glyph;
    } cases[] = {
        {"حدثنا", 76},   {"أخبرنا", 33}, {"عن", 132},    {"قال", 124},
        {"وحدثنا", 103}, {"وخير", 2},    {"وعطاء", 254}, {"حَدَّثَنَا", -1}, // marks are stripped by the caller
        {"أخبرني", -1},                                                 // final yeh, not alef maksura
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.narrationWordIndex(QString::fromUtf8(c.word)), c.glyph) << c.word;
}

TEST(NarrationWords, EveryGlyphNumberBelongsToOneWordAndDraws)
{
    ZomelProcessor& r = sharedRenderer();
    EXPECT_EQ(r.narrationWords.size(), 208);
    QSet<int> glyphs;
    for (auto it = r.narrationWords.constBegin(); it != r.narrationWords.constEnd(); ++it) {
        EXPECT_GE(it.value(), 2);
        EXPECT_LE(it.value(), 254);
        EXPECT_FALSE(glyphs.contains(it.value())) << it.value();
        glyphs.insert(it.value());
        // Keys carry no vowel marks, which begin at U+064B; a key holding one could not match a
        // word whose marks were stripped.
        for (QChar c : it.key())
            EXPECT_TRUE(c.unicode() >= 0x0621 && c.unicode() <= 0x064A) << it.key().toStdString();
    }
    // The range 2 to 254 has 253 numbers for 208 words, so 45 stay free; these are five of them.
    for (int unused : {17, 24, 42, 60, 62})
        EXPECT_FALSE(glyphs.contains(unused));
    // The lookup inserts nothing for an absent word.
    r.narrationWordIndex(QStringLiteral("xyz"));
    // Qt's operator[] on a non-const map would have added the word and made this 209.
    EXPECT_EQ(r.narrationWords.size(), 208);
}

TEST(RendererHelpers, CharacterFunctions)
{
    // Both ends of the range are tested from inside and outside: U+0621 and U+0655 belong to it,
    // their outer neighbours do not.
    EXPECT_FALSE(isArabicLetter(QChar(0x0620)));
    EXPECT_TRUE(isArabicLetter(QChar(0x0621)));
    EXPECT_TRUE(isArabicLetter(QChar(0x0655)));
    EXPECT_FALSE(isArabicLetter(QChar(0x0656)));
    EXPECT_EQ(toLatinDigit(QChar(0x0663)), QLatin1Char('3'));
    EXPECT_EQ(toLatinDigit(QChar(0x06F9)), QLatin1Char('9'));
    EXPECT_EQ(toLatinDigit(QChar(0x0660)), QLatin1Char('0'));
    EXPECT_EQ(toLatinDigit(QLatin1Char('x')), QLatin1Char('x'));
    // The character just past the Arabic digit nine comes back unchanged, as does any other
    // non-digit tried here.
    EXPECT_EQ(toLatinDigit(QChar(0x066A)), QChar(0x066A));
}
