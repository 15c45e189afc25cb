// The engine over the shaper resources of the data folder: every glyph the
// layout asks for must exist in the generated sets, and letters must advance
// by the widths the code file gives them.
#include "enginefixture.h"
#include "tests/testutil/testdata.h"

#include "shaper/codes/glyphcodetable.h"
#include "shaper/engine/glyphplacement.h"
#include "shaper/glyphs/glyphset.h"
#include "storage/archive/iarchive.h"
#include "storage/archive/rxzip.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

using namespace RXZomelShaper;

namespace {

// The loaded flag stays false when any loading step gives up, and codes and registry may then be
// null. Each test therefore asserts the flag before it uses them.
struct Resources {
    RXZip archive;
    Ref<GlyphCodeTable> codes;
    Ref<GlyphSetRegistry> registry;
    bool loaded = false;
};

Resources& resources()
{
    // The static initialiser runs once, on first use, so the tests share one load. The object is
    // never deleted and stays valid until the process ends.
    static Resources* r = [] {
        auto* r = new Resources;
        const QString data = testutil::sampleData();
        if (!r->archive.open(data + QStringLiteral("/1.bin")) || r->archive.folders().size() < 1)
            return r;
        const Ref<IArchiveFolder> folder = r->archive.folders()[0];
        QBuffer code;
        code.open(QIODevice::ReadWrite);
        const Ref<IArchiveFile> file = folder->find(QStringLiteral("z-code.2002"));
        if (file.isNull() || !file->extract(&code, QPointer<OperationProgress>()))
            return r;
        // Extracting leaves the buffer's position behind the last byte written, so without the
        // seek the code table would read nothing.
        code.seek(0);
        r->codes = Ref<GlyphCodeTable>(new GlyphCodeTable(&code));
        r->registry = Ref<GlyphSetRegistry>(new GlyphSetRegistry(folder));
        // missingGlyphs() looks sets up by these numbers, so a glyph from a set not registered
        // here is reported as missing.
        for (int id : {204, 205, 302, 303, 390})
            r->registry->registerGlyphSet(id, QString::number(id), id == 302 || id == 303 || id == 390);
        r->loaded = r->codes->isLoaded();
        return r;
    }();
    return *r;
}

// The glyphs of the stream that draw nothing or belong to no registered set.
QStringList missingGlyphs(const QVector<Record>& records)
{
    QStringList missing;
    for (const Record& r : records) {
        // Only the two glyph records name a set and a glyph; moves, colours and strokes are passed
        // over.
        if (int(r[0]) != GlyphCommand::PutGlyph && int(r[0]) != GlyphCommand::PutGlyphEx)
            continue;
        const Ref<GlyphSet> set = resources().registry->glyphSet(int(r[1]));
        // The path starts empty for each glyph, so if it is still empty after appendGlyph() the
        // glyph has no outline.
        QPainterPath path;
        if (set.get())
            set->appendGlyph(path, int(r[2]), 0, 0, 1, 1);
        // A dotless word has an empty overlay in 205.
        if (!set.get() || (path.isEmpty() && int(r[1]) != 205))
            missing << QStringLiteral("%1/%2").arg(int(r[1])).arg(int(r[2]));
    }
    return missing;
}

} // namespace

TEST(EngineOnSampleData, EveryLetterDrawsItsOutlinesAndAdvancesByItsWidth)
{
    Resources& res = resources();
    ASSERT_TRUE(res.loaded);
    const Ref<GlyphNameTable> names = res.codes->nameTable();
    ShaperEngine engine(res.codes);
    RecordingEnv env;
    // Faults are collected and shown together at the end, so one run names all the letters that
    // are wrong instead of stopping at the first.
    QStringList faults;
    int letters = 0;
    // The name table counts from 1, and glyphCount itself is a valid index.
    for (int i = 1; i <= names->glyphCount; ++i) {
        const QString name = names->glyphName[i];
        if (name.contains(QLatin1String("kash")))
            continue; // drawn as a stroke, not a glyph
        int width = 0;
        const QVector<Record> r = body(engine.shape(&env, name, 100, &width, CmykColor()));
        const QVector<Record> moves = withCode(r, GlyphCommand::MoveTo);
        if (placed(r, 1).size() != 1 || moves.isEmpty()) {
            faults << name + QStringLiteral(": not drawn as one letter");
            continue;
        }
        ++letters;
        // At size 100 the width is the table value times 100, so an advance of 764 gives 76400.
        if (width != names->glyphWidth[i] * 100)
            faults << name + QStringLiteral(": width %1").arg(width);
        // The pen moves as far as the width says.
        if (qAbs(-moves.last()[1] * 10000 - width) > 1)
            faults << name + QStringLiteral(": pen %1 for width %2").arg(moves.last()[1]).arg(width);
        // A letter has at most three dot slots here, and a slot counts only if its code is above
        // zero. The array is indexed by slot first and by glyph second.
        int dots = 0;
        for (int j = 1; j <= qMin(names->glyphSlots[i], 3); ++j)
            dots += names->dotCode[j][i] > 0 ? 1 : 0;
        if (placed(r, 2).size() != dots)
            faults << name + QStringLiteral(": %1 dots drawn, %2 in the record").arg(placed(r, 2).size()).arg(dots);
        for (const QString& m : missingGlyphs(r))
            faults << name + QStringLiteral(": no outline ") + m;
    }
    // Without this lower bound an empty name table would pass, because the loop would find no
    // letter and so no fault.
    EXPECT_GT(letters, 100);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(EngineOnSampleData, EveryMarkHangsOnALetterWithAnOutline)
{
    Resources& res = resources();
    ASSERT_TRUE(res.loaded);
    const Ref<GlyphNameTable> names = res.codes->nameTable();
    ShaperEngine engine(res.codes);
    RecordingEnv env;
    QStringList faults;
    int marks = 0;
    for (int c = 1; c <= 255; ++c) {
        // Entries without a name and those of a kind below 11 are not tried as marks.
        if (names->codeName[c].isEmpty() || names->codeKind[c] < 11)
            continue;
        ++marks;
        int width = 0;
        // The b-u in front gives the mark a letter to hang on; a mark that comes first in a word
        // is dropped.
        const QVector<Record> r =
            body(engine.shape(&env, QStringLiteral("b-u ") + names->codeName[c], 100, &width, CmykColor()));
        if (placed(r, 4).size() != 1)
            faults << names->codeName[c] + QStringLiteral(": not placed");
        // Only the mark's own glyphs are checked, so a missing outline of the carrier letter is
        // not blamed on the mark.
        for (const QString& m : missingGlyphs(placed(r, 4)))
            faults << names->codeName[c] + QStringLiteral(": no outline ") + m;
        // A mark takes no room.
        if (withCode(r, GlyphCommand::MoveTo).size() != 1)
            faults << names->codeName[c] + QStringLiteral(": moved the pen");
    }
    EXPECT_GT(marks, 8);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(EngineOnSampleData, TheMarkupsDecorationsAndNumbersDrawExistingGlyphs)
{
    Resources& res = resources();
    ASSERT_TRUE(res.loaded);
    ShaperEngine engine(res.codes);
    RecordingEnv env;
    // These words reach their glyphs through directives, where a wrong number would still produce
    // a stream. Looking each glyph up in the sets is what reveals one that does not exist.
    for (const char* word :
         {"<302_44>", "<303_336>", "<303_333>", "<303_526>", "<303_532>", "<glyph390_178_055>", "<dc204_005>",
          "<dc204_010>", "<vm2_bv>", "<vm2_mv>", "<vm2_sa_2/255>", "<vm2_sa_>", "( 1 2 3 )"}) {
        int width = 0;
        const QVector<Record> r = body(engine.shape(&env, QLatin1String(word), 120, &width, CmykColor()));
        EXPECT_FALSE(withCode(r, GlyphCommand::PutGlyph).isEmpty()) << word;
        EXPECT_GT(width, 0) << word;
        EXPECT_EQ(missingGlyphs(r).join(QLatin1Char(' ')).toStdString(), "") << word;
    }
}

TEST(EngineOnSampleData, AWordIsPaintedRightToLeftFromItsOrigin)
{
    Resources& res = resources();
    ASSERT_TRUE(res.loaded);
    ShaperEngine engine(res.codes);
    RecordingEnv env;
    int width = 0;
    const Array<float> stream = engine.shape(&env, QStringLiteral("b-i kash-m b-m e b-f"), 200, &width, CmykColor());
    QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        renderGlyphCommands(&painter, stream, res.registry, 250, 80);
    }
    // The bounds start crossed over, so the first dark pixel sets both, and a right that is still
    // -1 means nothing was drawn.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    ASSERT_GE(right, 0) << "no ink";
    // The width is in ten-thousandths of a pixel here, as the stream is painted unscaled with its
    // origin at x = 250.
    const double streamWidth = width / 10000.0;
    EXPECT_LE(right, 252);
    // The ink may pass the advance by about three pixels, but it must also cover at least 80 % of
    // it. A word painted to the right, or with its letters piled up at the origin, fails one of
    // these checks.
    EXPECT_GE(left, int(250 - streamWidth) - 3);
    EXPECT_LE(left, int(250 - streamWidth * 0.8));
}
