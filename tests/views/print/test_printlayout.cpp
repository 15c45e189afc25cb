// Print line layout on synthetic tiles: measures, fitting, breaking with and
// without widening, and right-to-left justified placement.
#include "views/printlayout.h"

#include <gtest/gtest.h>

namespace {

Tile word(float width, int weight = 1, bool glued = false, float size = 10)
{
    Tile t;
    t.kind = Tile::Word;
    t.width = width;
    t.gapPercent = weight;
    t.joinNext = glued;
    t.size = size;
    return t;
}

Tile space(float factor, int stretch, float size = 10)
{
    Tile t;
    t.kind = Tile::Spacer;
    t.width = factor;
    t.stretch = stretch;
    t.size = size;
    return t;
}

TextParagraph paragraph(int first, int count, int wrapMode = 2)
{
    TextParagraph p;
    p.wrapMode = wrapMode;
    p.firstTile = first;
    p.tileCount = count;
    return p;
}

// Breaks and places one paragraph over all tiles at width; returns the lines.
QList<TextLine> layout(QList<Tile>& tiles, float width, int wrapMode = 2, float* used = nullptr)
{
    TextBlock block(tiles, {paragraph(0, tiles.size(), wrapMode)});
    block.layout(width, false);
    tiles = block.tiles;
    if (used) {
        QList<TextLine> scratch;
        PrintLayout::breakParagraph(tiles, block.paragraphs[0], scratch, width, used, false);
    }
    return block.lines;
}

} // namespace

TEST(PrintLayout, TileMeasuresFollowTheSpacerFlag)
{
    // The tile's own flag: stretch 0 is a fixed spacer (factor x size),
    // stretch 1 takes its factor of the free width.
    Tile withPicture = word(5, 1, false, 20);
    withPicture.pixmap = QImage(33, 40, QImage::Format_ARGB32_Premultiplied);
    Tile other = word(7);
    other.kind = Tile::Empty;
    struct Case {
        const char* name;
        Tile tile;
        float free;
        float advance;
        float height;
    } cases[] = {
        {"fixed spacer", space(0.25f, 0, 20), 100, 5, 32},
        {"stretchable spacer", space(0.5f, 1, 20), 100, 50, 32},
        {"stretchable spacer while filling", space(0.5f, 1, 20), 0, 0, 32},
        {"word without picture", word(12, 1, false, 20), 100, 12, 32},
        {"word with picture", withPicture, 100, 33, 40},
        {"other kind", other, 100, 7, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(PrintLayout::tileAdvance(c.tile, c.free), c.advance);
        EXPECT_FLOAT_EQ(PrintLayout::tileHeight(c.tile), c.height);
    }
}

TEST(PrintLayout, LastBreakBefore)
{
    const QList<Tile> tiles = {word(1, 1, true), word(1, 1, true), word(1, 1, false), word(1, 1, true)};
    EXPECT_EQ(PrintLayout::lastBreakBefore(tiles, 0, 1), -1);
    EXPECT_EQ(PrintLayout::lastBreakBefore(tiles, 0, 2), 3);
    EXPECT_EQ(PrintLayout::lastBreakBefore(tiles, 0, 3), 3);
    EXPECT_EQ(PrintLayout::lastBreakBefore(tiles, 3, 3), -1);
}

TEST(PrintLayout, OneLineAbutsFromTheRightEdge)
{
    QList<Tile> tiles = {word(30), word(20), word(10)};
    const QList<TextLine> lines = layout(tiles, 100);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FLOAT_EQ(lines[0].naturalWidth, 60);
    EXPECT_FLOAT_EQ(lines[0].height, 16);
    EXPECT_EQ(lines[0].weightTotal, 2); // the last tile's weight is left out
    EXPECT_EQ(printtile::x(tiles[0]), 70);
    EXPECT_EQ(printtile::x(tiles[1]), 50);
    EXPECT_EQ(printtile::x(tiles[2]), 40);
}

TEST(PrintLayout, JustifiedLinesShareTheExtraByWeight)
{
    // 40 + 20 + 30 fit in 100; the fourth word starts the last, ragged line.
    QList<Tile> tiles = {word(40, 1), word(20, 3), word(30, 5), word(50, 1)};
    const QList<TextLine> lines = layout(tiles, 100);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].tileCount, 3);
    EXPECT_EQ(lines[0].weightTotal, 4);
    // extra 10: a quarter after the first word, three quarters after the second.
    EXPECT_EQ(printtile::x(tiles[0]), 60);
    EXPECT_EQ(printtile::x(tiles[1]), 38); // 37.5, rounded
    EXPECT_EQ(printtile::x(tiles[2]), 0);
    EXPECT_EQ(printtile::x(tiles[3]), 50);
    EXPECT_FLOAT_EQ(lines[1].top, 16);
}

TEST(PrintLayout, WeightlessLineGetsNoExtra)
{
    QList<Tile> tiles = {word(40, 0), word(40, 0), word(40, 0)};
    layout(tiles, 100);
    EXPECT_EQ(printtile::x(tiles[0]), 60);
    EXPECT_EQ(printtile::x(tiles[1]), 20);
}

TEST(PrintLayout, OverWideWordStandsAloneAndTheRestKeepsTheWidth)
{
    QList<Tile> tiles = {word(30), word(150.7f), word(30), word(30), word(30), word(30)};
    float used = 0;
    const QList<TextLine> lines = layout(tiles, 100, 2, &used);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].tileCount, 1);
    EXPECT_EQ(lines[1].tileCount, 1);
    EXPECT_FLOAT_EQ(lines[1].naturalWidth, 150.7f);
    // Later lines are fitted at the page width, not at the wide word's.
    EXPECT_EQ(lines[2].tileCount, 3);
    EXPECT_EQ(lines[3].tileCount, 1);
    EXPECT_FLOAT_EQ(used, 150);
    // Placement starts at the right edge: the wide word reaches past the left one.
    EXPECT_EQ(printtile::x(tiles[1]), qRound(100 - 150.7f));
}

TEST(PrintLayout, GluedRunsStayTogether)
{
    // A break falls before the glued pair rather than inside it.
    QList<Tile> tiles = {word(40), word(30, 1, true), word(40), word(20)};
    QList<TextLine> lines = layout(tiles, 100);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].tileCount, 1);
    EXPECT_EQ(lines[1].tileCount, 3);

    // A run glued from the start that cannot fit stays on one over-wide line.
    QList<Tile> run = {word(40, 1, true), word(40, 1, true), word(40, 1, false), word(10)};
    float used = 0;
    lines = layout(run, 100, 2, &used);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].tileCount, 3);
    EXPECT_FLOAT_EQ(lines[0].naturalWidth, 120);
    EXPECT_FLOAT_EQ(used, 120);
}

TEST(PrintLayout, UnbrokenParagraphSharesTheFreeWidthBetweenItsStretchableSpaces)
{
    // Two spaces of factor 0.5 around the text centre it.
    QList<Tile> tiles = {space(0.5f, 1), word(40), word(20), space(0.5f, 1)};
    QList<TextLine> lines = layout(tiles, 100, 1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FLOAT_EQ(lines[0].stretchShare, 1);
    EXPECT_EQ(printtile::x(tiles[0]), 80);
    EXPECT_EQ(printtile::x(tiles[1]), 40);
    EXPECT_EQ(printtile::x(tiles[2]), 20);
    EXPECT_EQ(printtile::x(tiles[3]), 0);

    // The verse spacers of the text layout (factor 2 each) share the free
    // width in proportion and keep the line inside the frame.
    QList<Tile> verse = {space(2, 1), word(10),          space(0.5f, 0, 0), word(30),
                         word(30),    space(0.5f, 0, 0), word(10),          space(2, 1)};
    lines = layout(verse, 200, 1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(printtile::x(verse[0]), 140);
    EXPECT_EQ(printtile::x(verse[1]), 130);
    EXPECT_EQ(printtile::x(verse[7]), 0);

    // Never broken, however narrow.
    QList<Tile> wide = {word(80), word(80), word(80)};
    lines = layout(wide, 100, 1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].tileCount, 3);
}

TEST(PrintLayout, ZeroWidthTilesNeverBreakALine)
{
    Tile mark = word(0, 1, false, 50); // no width, tall
    QList<Tile> tiles = {word(50), word(50), mark, word(10)};
    QList<TextLine> lines = layout(tiles, 100);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].tileCount, 3);     // the zero-width tile rides on the full line
    EXPECT_FLOAT_EQ(lines[0].height, 16); // and does not count while the line is filled

    // A line closed at an earlier break counts all of its tiles' heights.
    QList<Tile> glued = {word(30), word(30), Tile(mark), word(30, 1, true), word(30)};
    glued[2].joinNext = false;
    lines = layout(glued, 100);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].tileCount, 3);
    EXPECT_FLOAT_EQ(lines[0].height, 80);
}

TEST(PrintLayout, EmptyParagraphsAndLinesHeight)
{
    QList<TextLine> lines;
    float used = 0;
    EXPECT_EQ(PrintLayout::breakParagraph({}, paragraph(0, 0), lines, 77, &used, false), 0);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FLOAT_EQ(used, 77);

    TextLine a, b;
    a.height = 10;
    b.height = 5;
    const QList<TextLine> two = {a, b};
    EXPECT_FLOAT_EQ(PrintLayout::linesHeight(two, 0, 5), 15);
    EXPECT_FLOAT_EQ(PrintLayout::linesHeight(two, 1, 1), 5);
    EXPECT_FLOAT_EQ(PrintLayout::linesHeight(two, 2, 1), 0);
    EXPECT_FLOAT_EQ(PrintLayout::linesHeight(two, 0, 0), 0);
}

TEST(PrintLayout, RetryWidensEveryParagraphOfTheBlock)
{
    QList<Tile> tiles = {word(60), word(60), word(130.5f), word(60), word(60)};
    TextBlock block(tiles, {paragraph(0, 2), paragraph(2, 3)});
    block.layout(100, true);
    // Broken again at 130 from the first paragraph: the pairs of 60 now fit.
    ASSERT_EQ(block.lines.size(), 3);
    EXPECT_EQ(block.paragraphs[1].firstLine, 1);
    EXPECT_EQ(block.paragraphs[1].lineCount, 2);

    TextBlock same(tiles, {paragraph(0, 2), paragraph(2, 3)});
    same.layout(100, false);
    EXPECT_EQ(same.lines.size(), 5);
    // Placement keeps the given width: every line starts at 100.
    EXPECT_EQ(printtile::x(same.tiles[0]), 40);
    EXPECT_EQ(printtile::x(block.tiles[0]), 40);
}
