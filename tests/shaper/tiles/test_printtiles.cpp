// Print tiles: measured word tiles of short texts and note numbers in rings.
#include "shaper/engine/glyphstreambuilder.h"
#include "tests/testutil/testdata.h"
#include "shaper/engine/shaperengine.h"
#include "shaper/glyphs/glyphcommands.h"
#include "shaper/renderer/zomelprocessor.h"
#include "shaper/tiles/printtiles.h"

#include <QDir>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The renderer is built on the first call and then shared by the tests in this file, so the
// archive is loaded once and a failed load shows up in each fixture test through SetUp.
ZomelProcessor& renderer()
{
    static ZomelProcessor r(QDir(testutil::sampleData()).filePath(QStringLiteral("1.bin")));
    return r;
}

const RXZomelShaper::CmykColor red(0, 1, 1, 0);
const RXZomelShaper::CmykColor black(0, 0, 0, 1);

// The engine's width of a glyph word at an engine size, in stream units.
double engineWidth(const QString& glyphWord, int engineSize, Array<float>* commands = nullptr)
{
    int w = 0;
    // The engine reports the width as an integer through w. The stream is shaped in red because
    // callers compare it float by float with tiles that were also made in red.
    Array<float> c = renderer().engine->shape(&renderer().environment, glyphWord, engineSize, &w, red);
    if (commands)
        *commands = c;
    return w / 10000.0;
}

Array<float> floats(std::initializer_list<float> values)
{
    return Array<float>(QList<float>(values));
}

} // namespace

class PrintTiles : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
    // renderer whose archive did not load.
    void SetUp() override { ASSERT_FALSE(renderer().failed) << "staged shaper archive missing"; }
};

TEST_F(PrintTiles, TextTilesGapsAndJoins)
{
    struct Expected {
        const char* glyphWord;
        int gap;
        bool join;
    };
    // A tile followed by a blank, or by nothing, keeps the full spacing as its gap. A tile joined
    // to the next one gets half of it in whole numbers: 100 gives 50, 20 gives 10 and 21 gives 10.
    struct Case {
        const char* text;
        int spacing;
        QList<Expected> tiles;
    } cases[] = {
        {"", 100, {}},
        // The colon pulls the word before it onto its line.
        {"قال : نعم", 100, {{"q-i a-f l-u", 50, true}, {":", 100, false}, {"n-i ay-m kash-m m-f", 100, false}}},
        {"قال. نعم", 20, {{"q-i a-f l-u", 10, true}, {".", 20, false}, {"n-i ay-m kash-m m-f", 20, false}}},
        // Nothing before a leading colon to join.
        {": نعم", 100, {{":", 100, false}, {"n-i ay-m kash-m m-f", 100, false}}},
        // Brackets come mirrored for right-to-left drawing; odd spacing rounds down.
        {"(قال)", 21, {{")", 10, true}, {"q-i a-f l-u", 10, true}, {"(", 21, false}}},
        {"[قال]", 100, {{"]", 50, true}, {"q-i a-f l-u", 50, true}, {"[", 100, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QList<Tile> tiles = makeTextTiles(&renderer(), QString::fromUtf8(c.text), 12, black, c.spacing);
        // This has to be fatal, because the loop below uses the same index for both lists.
        ASSERT_EQ(tiles.size(), c.tiles.size());
        for (int i = 0; i < tiles.size(); ++i) {
            EXPECT_EQ(tiles[i].glyphWord, QString::fromUtf8(c.tiles[i].glyphWord)) << i;
            EXPECT_EQ(tiles[i].gapPercent, c.tiles[i].gap) << i;
            EXPECT_EQ(tiles[i].joinNext, c.tiles[i].join) << i;
            EXPECT_EQ(tiles[i].kind, Tile::Word);
            EXPECT_TRUE(tiles[i].text.isEmpty());
            EXPECT_TRUE(tiles[i].pixmap.isNull());
        }
    }
}

TEST_F(PrintTiles, TextTilesAreShapedAtTheGivenSize)
{
    const QList<Tile> tiles = makeTextTiles(&renderer(), QString::fromUtf8("قال نعم"), 18, black, 100);
    ASSERT_EQ(tiles.size(), 2);
    for (const Tile& t : tiles) {
        float width = 0;
        // Shaping the tile's own glyph word again with the same size and colour must give the
        // identical stream and width, so a size lost on the way into the tile shows up here.
        const Array<float> expected = renderer().shapeWord(t.glyphWord, 18, black, &width);
        EXPECT_GT(t.width, 0);
        EXPECT_FLOAT_EQ(t.width, width);
        EXPECT_EQ(t.size, 18);
        ASSERT_EQ(t.commands.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            ASSERT_EQ(t.commands[i], expected[i]) << i;
    }
    EXPECT_GT(tiles[0].width, 0);
    const QList<Tile> bigger = makeTextTiles(&renderer(), QString::fromUtf8("قال نعم"), 36, black, 100);
    // Going from size 18 to 36 has to double the width. The tolerance of one percent of the
    // smaller width leaves room for rounding in the engine's integer units.
    EXPECT_NEAR(bigger[0].width, 2 * tiles[0].width, 0.01 * tiles[0].width);
}

TEST_F(PrintTiles, PrintNoteNumberIsDigitsInARing)
{
    const float s = 15;
    QList<Tile> tiles;
    // The blanks and the exclamation mark are dropped. The digits 1 and 2 remain, stored last
    // digit first in the glyph word, while the note number still reads 12.
    EXPECT_EQ(renderTextTiles(&tiles, QStringLiteral(" 12! "), &renderer(), s, red, false, 0.3f, false), 1);
    ASSERT_EQ(tiles.size(), 1);
    const Tile& t = tiles[0];
    EXPECT_EQ(t.kind, Tile::Mark);
    EXPECT_EQ(t.noteNumber, 12);
    EXPECT_EQ(t.glyphWord, QStringLiteral("2 1"));
    EXPECT_EQ(t.gapPercent, 2);
    EXPECT_EQ(t.size, s);
    EXPECT_FALSE(t.joinNext);
    EXPECT_TRUE(t.pixmap.isNull());

    Array<float> digits;
    // Digits in a print ring are shaped at two thirds of the tile size, in tenths: 15 gives an
    // engine size of 100.
    const double W = engineWidth(QStringLiteral("2 1"), int(s * 10.0 * 2 / 3.0), &digits);
    ASSERT_GT(W, 0);
    // R is half the diagonal of a box a high and W wide, so the ring passes through the corners of
    // the digits' box. With s = 15, a is 5 and m is 0.75; a W of 12 would give R = 6.5 and a tile
    // width of 13.75.
    const double a = s / 3.0, R = std::sqrt(a * a + W * W) / 2, m = s * 0.05;
    EXPECT_NEAR(t.width, 2 * R + m, 1e-4);

    // The ring's own section comes first: two circles in one path.
    const QStringList lines = describeGlyphCommands(t.commands, 0, 0);
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("StartSection(x: 0, y:0)"))) << qPrintable(lines[0]);
    EXPECT_EQ(lines.filter(QStringLiteral("PutEllipse")).size(), 2);
    // The ring's floats come first and the digits' stream follows whole, so the difference in size
    // is also the index where the digits begin.
    const int ringSize = t.commands.size() - digits.size();
    ASSERT_GT(ringSize, 0);
    EXPECT_EQ(int(t.commands[ringSize]), int(GlyphCommand::StartSection));

    // Then the digits, their origin moved into the ring, the rest untouched.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    RXZomelShaper::readSectionOrigin(digits, 0, &x0, &y0);
    RXZomelShaper::readSectionOrigin(t.commands, ringSize, &x1, &y1);
    // With the example of W = 12, R = 6.5 and m = 0.75, the origin moves by 6 - 6.5 - 0.375 =
    // -0.875.
    EXPECT_NEAR(x1, x0 + W / 2 - R - m / 2, 1e-3);
    // The 0.3 passed to renderTextTiles lifts the number by that share of its size. In the same
    // example the origin moves up by 4.5 + 0.375 + 6.5 - 2.5 = 8.875.
    EXPECT_NEAR(y1, y0 - (s * 0.3 + m / 2 + R - a / 2), 1e-3);
    // The first three floats are the section command and its origin, which were checked above;
    // comparison starts after them.
    for (int i = 3; i < digits.size(); ++i)
        ASSERT_EQ(t.commands[ringSize + i], digits[i]) << i;
}

TEST_F(PrintTiles, NoteNumberJoinsTheTileBeforeIt)
{
    QList<Tile> tiles = makeTextTiles(&renderer(), QString::fromUtf8("قال نعم"), 12, black, 100);
    ASSERT_EQ(tiles.size(), 2);
    renderTextTiles(&tiles, QStringLiteral("3"), &renderer(), 12, red, false, 0.3f, false);
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0].gapPercent, 100);
    EXPECT_FALSE(tiles[0].joinNext);
    // Adding the number rewrites the tile that was last until then: its gap drops to 0 and it is
    // joined, so word and number stay together. Earlier tiles keep their values.
    EXPECT_EQ(tiles[1].gapPercent, 0);
    EXPECT_TRUE(tiles[1].joinNext);
    EXPECT_EQ(tiles[2].noteNumber, 3);
}

TEST_F(PrintTiles, NoteNumberTextForms)
{
    // A range such as 10-12 keeps its dash in the glyph word but has no single value, so its note
    // number is 0.
    struct Case {
        const char* text;
        bool literal;
        const char* glyphWord;
        int number;
    } cases[] = {
        {"12!", false, "2 1", 12},
        {"!7", false, "7", 7},
        {"10-12", false, "2 1 - 0 1", 0},
        // The list builders' ready text loses its blanks; only a single digit reads as a number.
        {"4", true, "4", 4},
        {"1 2", true, "2 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QList<Tile> tiles;
        renderTextTiles(&tiles, QString::fromUtf8(c.text), &renderer(), 12, black, false, -0.05f, c.literal);
        ASSERT_EQ(tiles.size(), 1);
        EXPECT_EQ(tiles[0].glyphWord, QString::fromUtf8(c.glyphWord));
        EXPECT_EQ(tiles[0].noteNumber, c.number);
    }
}

TEST_F(PrintTiles, ScreenNoteNumberIsAPictureWithTheBareDigits)
{
    const float s = 20;
    QList<Tile> tiles;
    renderTextTiles(&tiles, QStringLiteral("12!"), &renderer(), s, red, true, 0.3f, false);
    ASSERT_EQ(tiles.size(), 1);
    const Tile& t = tiles[0];
    Array<float> digits;
    // On screen the digits are shaped at the full tile size, here 200 tenths, and not at the two
    // thirds used for print.
    const double W = engineWidth(QStringLiteral("2 1"), int(s * 10.0), &digits);
    // Again half a diagonal, with a box height of 0.6 times the size. For s = 20 and a W of 16
    // that is sqrt(144 + 256) / 2 = 10, which makes the picture 22 wide and 40 high.
    const double r = std::sqrt(0.36 * s * s + W * W) / 2;
    ASSERT_FALSE(t.pixmap.isNull());
    EXPECT_EQ(t.pixmap.width(), int(2 * r + 2.0));
    EXPECT_EQ(t.pixmap.height(), int(2 * s));
    EXPECT_EQ(t.pixmap.format(), QImage::Format_ARGB32_Premultiplied);
    // The width stays 0 because the tile's advance is taken from its picture.
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.noteNumber, 12);
    // The stream is the number alone, so painting the tile draws no second ring.
    ASSERT_EQ(t.commands.size(), digits.size());
    for (int i = 0; i < digits.size(); ++i)
        ASSERT_EQ(t.commands[i], digits[i]) << i;

    // Red ink on the ring's left and right, the digits inside; transparent corners.
    const double ex = t.pixmap.width() / 2.0 - r, ey = s / 2.0 - r / 4;
    // Columns are clamped to the picture, so a span that sticks out is cut and one wholly outside
    // counts as not inked. The row is not clamped.
    auto inked = [&](int x0, int x1, int y) {
        for (int x = qMax(0, x0); x <= qMin(t.pixmap.width() - 1, x1); ++x)
            if (qAlpha(t.pixmap.pixel(x, y)) > 0)
                return true;
        return false;
    };
    const int midY = int(ey + r);
    EXPECT_TRUE(inked(int(ex) - 1, int(ex) + 1, midY));
    EXPECT_TRUE(inked(int(ex + 2 * r) - 2, int(ex + 2 * r), midY));
    EXPECT_FALSE(inked(int(ex) + 3, int(ex) + 3, midY)) << "the ring is one pixel thick";
    EXPECT_EQ(qAlpha(t.pixmap.pixel(0, 0)), 0);
    bool digitInk = false; // inside the ring, clear of it
    for (int y = midY - 4; y <= midY + 2 && !digitInk; ++y)
        digitInk = inked(int(ex) + 4, int(ex + 2 * r) - 4, y);
    EXPECT_TRUE(digitInk);
    // Smoothing can spread the ring's edge over neighbouring columns, so the most opaque of the
    // three is judged. Starting from a transparent colour makes the check fail if none has ink.
    QColor c(0, 0, 0, 0);
    for (int x = int(ex) - 1; x <= int(ex) + 1; ++x)
        if (x >= 0 && t.pixmap.pixelColor(x, midY).alpha() > c.alpha())
            c = t.pixmap.pixelColor(x, midY);
    EXPECT_GT(c.red(), 100);
    EXPECT_LT(c.green(), 60);
}

TEST(CopyFloats, CopiesAsFarAsBothReach)
{
    // The count copied is the smallest of the request, the source size and the room behind the
    // index: index 3 in a target of 5 leaves room for 2. A negative index or count copies nothing.
    struct Case {
        int targetSize;
        int sourceSize;
        int index;
        int count;
        int copied;
    } cases[] = {
        {5, 3, 0, 3, 3}, {5, 3, 1, 10, 3}, {5, 3, 3, 3, 2},  {5, 3, 0, 2, 2}, {5, 3, 5, 3, 0},
        {5, 3, 7, 3, 0}, {5, 3, 0, 0, 0},  {5, 3, 0, -1, 0}, {5, 0, 0, 3, 0}, {5, 3, -1, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.targetSize << "/" << c.sourceSize << " at " << c.index << " x" << c.count);
        Array<float> target(c.targetSize);
        for (int i = 0; i < target.size(); ++i)
            target[i] = -1;
        // Source values start at 1 and the target is filled with -1, so every slot shows whether
        // it was written and from which source position.
        Array<float> source(c.sourceSize);
        for (int i = 0; i < source.size(); ++i)
            source[i] = float(i + 1);
        EXPECT_EQ(copyFloats(target, source, c.index, c.count), c.copied);
        for (int i = 0; i < target.size(); ++i) {
            const bool written = c.copied > 0 && i >= c.index && i < c.index + c.copied;
            EXPECT_EQ(target[i], written ? float(i - c.index + 1) : -1.0f) << i;
        }
    }
    Array<float> target = floats({0, 0});
    EXPECT_EQ(copyFloats(target, floats({7, 8, 9}), 0, 3), 2);
    EXPECT_EQ(target[1], 8);
}
