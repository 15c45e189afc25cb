/*
 * Checks a widget that lays out picture tiles from right to left in lines, paints coloured mark
 * sets around them and lets the pointer select them. Each test builds tiles, paragraphs, headword
 * starts and mark sets with the helpers below and hands them over in one setContent() call. It
 * then compares lines and placements with computed pixels, or sends mouse events and reads
 * signals, selection and tooltip. The line width comes from the widget's size, so sizeFor() runs
 * before setContent().
 */
#include "views/hadithwidget.h"
#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

class HadithWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testutil::ensureWidgetApp(); }
};

// The picture is transparent, so whatever is painted beneath it, such as a mark's veil or the
// selection, stays visible in a rendering. Setting keep ties the tile to the one after it when
// lines are broken.
Tile word(int w, int h = 20, int weight = 10, bool keep = false, int kind = Tile::Word)
{
    Tile t;
    t.kind = kind;
    t.pixmap = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    t.pixmap.fill(Qt::transparent);
    t.gapPercent = weight;
    t.joinNext = keep;
    return t;
}

// The factor is multiplied by the space unit, the last argument of setContent(): with a unit of 5,
// a fixed space of factor 2 is 10 pixels wide.
Tile space(float factor, int mode)
{
    Tile t;
    t.kind = Tile::Spacer;
    t.width = factor;
    t.stretch = mode;
    return t;
}

TextParagraph para(int first, int count, int wrap = 0)
{
    TextParagraph p;
    p.firstTile = first;
    p.tileCount = count;
    p.wrapMode = wrap;
    return p;
}

// Sent straight to the widget: a move with a button held, as a drag makes it.
void dragTo(QWidget* w, const QPoint& pos, Qt::MouseButtons held = Qt::LeftButton)
{
    // A move changes no button, so the button argument is NoButton and the held ones go in
    // separately. Passing NoButton for those as well makes the move a plain hover.
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Makes each tile a headword of its own, so headword numbers and tile numbers are the same in the
// tests that use it.
QList<int> starts(int n)
{
    QList<int> s;
    for (int i = 0; i < n; ++i)
        s << i;
    return s;
}

// A widget whose available line width is exactly `avail`.
void sizeFor(HadithWidget& w, int avail, int height = 300)
{
    w.show();
    // The 24 is the content's margin of 12 on the left and on the right. The scroll bar's width is
    // added too, so that it does not eat into the line width.
    w.resize(avail + w.verticalScrollBar()->width() + 4 + 24, height);
    QCoreApplication::processEvents();
}

QList<int> lineCounts(const HadithWidget& w)
{
    QList<int> out;
    for (const TextLine& l : w.lines())
        out << l.tileCount;
    return out;
}

MarkSet set(QColor c, QList<TextMark> marks)
{
    MarkSet s;
    s.color = c;
    s.marks = marks;
    return s;
}

TEST_F(HadithWidgetTest, EmptyContentHasNoLinesAndNoSelection)
{
    HadithWidget w;
    sizeFor(w, 200);
    EXPECT_TRUE(w.setContent({}, {}, {}, {}, 5));
    EXPECT_TRUE(w.lines().isEmpty());
    // Without lines only the margins remain: 12 above and 12 below make the height of 24.
    EXPECT_EQ(w.contentWidget()->size(), QSize(200 + 24, 24));
    w.selectAll();
    int a = 0, b = 0;
    // Selecting everything in an empty text must not produce a range, as there is no tile it could
    // point to.
    EXPECT_FALSE(w.getSelection(&a, &b));
}

TEST_F(HadithWidgetTest, LinesBreakAtTheWidthAndKeepWithNextRuns)
{
    struct Case {
        const char* name;
        QList<Tile> tiles;
        int wrap;
        QList<int> expected;
        int width; // available width after the layout
    };
    // With 100 pixels, 40 + 40 fits and a third 40 would make 120. A kept pair after one word also
    // needs 120, so the break falls before the pair and not inside it. Where no break is allowed,
    // the available width grows instead, to 120 for three joined words. For fixed spaces, 40 + 10
    // + 40 = 90 fits, but the next space of 15 would make 105, so it opens the second line.
    const QList<Case> cases = {
        {"three words, two fit", {word(40), word(40), word(40)}, 0, {2, 1}, 100},
        {"kept pair moves down together", {word(40), word(40, 20, 10, true), word(40)}, 0, {1, 2}, 100},
        {"unbreakable run widens", {word(40, 20, 10, true), word(40, 20, 10, true), word(40)}, 0, {3}, 120},
        {"over-wide word widens to itself", {word(30), word(150), word(30)}, 0, {1, 1, 1}, 150},
        {"no-wrap paragraph stays one line", {word(40), word(40), word(40)}, 1, {3}, 120},
        {"fixed spaces take the space unit",
         {word(40), space(2, Tile::FixedWidth), word(40), space(3, Tile::FixedWidth), word(40)},
         0,
         {3, 2},
         100},
        {"stretchable spaces take nothing while filling",
         {word(45), space(1, Tile::MayWiden), word(45), space(1, Tile::MayWiden)},
         0,
         {4},
         100},
    };
    for (const Case& c : cases) {
        // A new widget for each case starts again from 100, so a width that one case has widened
        // cannot reach the next.
        HadithWidget w;
        sizeFor(w, 100);
        w.setContent(c.tiles, {para(0, c.tiles.size(), c.wrap)}, starts(c.tiles.size()), {}, 5);
        EXPECT_EQ(lineCounts(w), c.expected) << c.name;
        EXPECT_EQ(w.availableWidth(), c.width) << c.name;
        EXPECT_EQ(w.contentWidget()->width(), c.width + 24) << c.name;
        EXPECT_EQ(w.paragraphs().at(0).lineCount, c.expected.size()) << c.name;
    }
}

TEST_F(HadithWidgetTest, WideContentShowsTheHorizontalScrollBar)
{
    HadithWidget w;
    sizeFor(w, 100);
    w.setContent({word(300)}, {para(0, 1)}, starts(1), {}, 5);
    QCoreApplication::processEvents();
    // The single word of 300 cannot be broken, so it sets the line width, and the content outgrows
    // the viewport.
    EXPECT_EQ(w.availableWidth(), 300);
    EXPECT_GT(w.horizontalScrollBar()->maximum(), 0);
}

TEST_F(HadithWidgetTest, JustifiedLinesRunRightToLeftWithGapsInTheirCells)
{
    HadithWidget w;
    sizeFor(w, 100);
    const QList<Tile> tiles = {word(40), word(40), word(40)};
    w.setContent(tiles, {para(0, 3)}, starts(3), {}, 5);
    ASSERT_EQ(w.lines().size(), 2);
    const TextLine& first = w.lines().at(0);
    EXPECT_EQ(first.weightTotal, 10) << "the last tile's weight does not count";
    EXPECT_EQ(first.spacingAbove, 2);
    const QList<TilePlacement>& pl = w.placements();
    // First line: tile 0 at the right end takes the whole extra width 20 on its left.
    EXPECT_EQ(pl.at(0).x, 112 - 40);
    // The line has 100 - 2 * 40 = 20 pixels to spare. Tile 0 stays at 72 to 112, and its cell
    // reaches 20 further left, from 52 to 112, so the gap belongs to a tile and is not dead space.
    EXPECT_EQ(pl.at(0).cellX, 72 - 20);
    EXPECT_EQ(pl.at(0).cellWidth, 60);
    EXPECT_EQ(pl.at(1).x, 12);
    EXPECT_EQ(pl.at(1).cellX, 12);
    EXPECT_LE(pl.at(1).cellX + pl.at(1).cellWidth, pl.at(0).cellX) << "cells never overlap";
    // Last line of the paragraph: not justified, starts at the right edge.
    EXPECT_EQ(pl.at(2).x, 72);
    // The first line starts below the margin of 12 and is 2 + 20 + 2 = 24 high; the second then
    // adds its own 2 above the tile, which gives 38.
    EXPECT_EQ(pl.at(2).y, 12 + 24 + 2);
    EXPECT_EQ(w.contentWidget()->height(), 12 + 2 * 24 + 12);
}

TEST_F(HadithWidgetTest, HalfStretchSpacesCentreALine)
{
    HadithWidget w;
    sizeFor(w, 100);
    w.setContent({space(0.5f, Tile::MayWiden), word(40), space(0.5f, Tile::MayWiden)}, {para(0, 3)}, starts(3), {}, 5);
    const TilePlacement& pl = w.placements().at(1);
    // The spare 100 - 40 = 60 is shared by the two half spaces, 30 each, so the word stands from
    // 42 to 82.
    EXPECT_EQ(pl.x, 12 + 30);
    EXPECT_EQ(pl.x + 40, 12 + 70);
}

TEST_F(HadithWidgetTest, MarkRangesSkipSpacesAndRefuseWhatLiesBeyond)
{
    // Headwords: 0 = tiles 0-1 (word, space), 1 = tiles 2-3 (mark sign, word), 2 = tiles 4-5 (spaces).
    const QList<Tile> tiles = {word(20), space(1, Tile::FixedWidth), word(10, 20, 0, false, Tile::Mark),
                               word(20), space(1, Tile::FixedWidth), space(1, Tile::FixedWidth)};
    const QList<int> heads = {0, 2, 4};
    struct Case {
        int first, count, from, to;
    };
    // A range runs from the start of its first headword to the tile before the start of the
    // headword after its last, and spaces at the end are cut off. Mark {0, 1} covers tiles 0 to 1
    // and is trimmed to 0. Mark {1, 2} has no following headword, so it runs to tile 5 and is
    // trimmed back to 3.
    const Case cases[] = {
        {0, 1, 0, 0},                 // trailing space trimmed
        {0, 2, 0, 3},   {1, 1, 2, 3}, // a leading sign belongs to the mark
        {1, 2, 2, 3},                 // ends with the final headword: last tile of the text, trimmed back
        {2, 1, -1, -1},               // only spaces
        {2, 2, -1, -1},               // beyond the headwords
        {0, 0, -1, -1}, {-1, 1, -1, -1},
    };
    QList<TextMark> marks;
    for (const Case& c : cases)
        marks << TextMark{c.first, c.count, QString()};
    HadithWidget w;
    sizeFor(w, 300);
    w.setContent(tiles, {para(0, tiles.size())}, heads, {set(Qt::red, marks)}, 5);
    const QVector<int> r = w.markRanges().at(0);
    // A refused mark still keeps its two entries, both -1, so mark i is found at 2 * i and 2 * i +
    // 1 whatever came before it.
    ASSERT_EQ(r.size(), 2 * int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(r.at(2 * i), cases[i].from) << i;
        EXPECT_EQ(r.at(2 * i + 1), cases[i].to) << i;
    }
    // Every set starts hidden.
    EXPECT_TRUE(w.marksAt(0).isEmpty());
    EXPECT_TRUE(w.showMarkSet(0));
    // Each pair holds the set and the slot where the mark's range begins, which is twice the
    // mark's index. Tile 3 is covered by marks 1, 2 and 3, hence slots 2, 4 and 6; mark 0 ends at
    // tile 0.
    EXPECT_EQ(w.marksAt(3), (QList<QPair<int, int>>{{0, 2}, {0, 4}, {0, 6}}));
    EXPECT_EQ(w.marksAt(2), (QList<QPair<int, int>>{{0, 2}, {0, 4}, {0, 6}}));
    EXPECT_FALSE(w.showMarkSet(1));
    EXPECT_FALSE(w.hideMarkSet(-1));
    EXPECT_TRUE(w.hideMarkSet(0));
    EXPECT_TRUE(w.marksAt(3).isEmpty());
}

TEST_F(HadithWidgetTest, EachMarkSetHasItsOwnRowsAndNestedBand)
{
    HadithWidget w;
    sizeFor(w, 200);
    const QList<Tile> tiles = {word(40), word(40)};
    const QList<MarkSet> sets = {set(QColor(255, 0, 0), {{0, 2, QString()}}),
                                 set(QColor(0, 0, 255), {{0, 1, QString()}}),
                                 set(QColor(0, 160, 0), {{1, 1, QString()}})};
    w.setContent(tiles, {para(0, 2)}, starts(2), sets, 5);
    ASSERT_EQ(w.lines().size(), 1);
    // The room above and below is 2 pixels plus one for each set, here 2 + 3 = 5. It is there
    // while the sets are still hidden, so the line is 5 + 20 + 5 = 30 high from the start.
    EXPECT_EQ(w.lines().at(0).spacingAbove, 5);
    EXPECT_EQ(w.lines().at(0).spacingBelow, 5);
    EXPECT_EQ(w.lines().at(0).pixelHeight(), 30);

    auto render = [&] {
        QImage img(w.contentWidget()->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        w.contentWidget()->render(&img);
        return img;
    };
    const QImage hidden = render();
    const TilePlacement p0 = w.placements().at(0);
    const int mid = p0.x + 20;
    EXPECT_EQ(hidden.pixel(mid, 14), qRgb(255, 255, 255)) << "a hidden set paints nothing";

    w.showMarkSet(0);
    w.showMarkSet(1);
    const QImage shown = render();
    // The line begins at 12 and the band 2 pixels lower, at 14; set n has its row at 14 + n. Own
    // rows keep overlapping marks apart.
    const int bandTop = 12 + 2;
    EXPECT_EQ(shown.pixel(mid, bandTop), qRgb(255, 0, 0)) << "set 0 outermost";
    EXPECT_EQ(shown.pixel(mid, bandTop + 1), qRgb(0, 0, 255)) << "set 1 one pixel in";
    // The line covers rows 12 to 41, so set 0 closes its band at 40, and set 1 lies one row inside
    // it, at 39.
    const int bandBottom = 12 + 30 - 2;
    EXPECT_EQ(shown.pixel(mid, bandBottom), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(mid, bandBottom - 1), qRgb(0, 0, 255));
    // Set 1 covers only tile 0: nothing of its colour over tile 1.
    const int mid1 = w.placements().at(1).x + 20;
    // If set 1 reached over tile 1, row 15 would be blue. It must equal row 17, which lies inside
    // the band and shows the veil alone.
    EXPECT_EQ(shown.pixel(mid1, bandTop + 1), shown.pixel(mid1, bandTop + 3));
    // The veil inside the band is a faint tint, not white and not the full colour.
    const QRgb veil = shown.pixel(mid, 25);
    EXPECT_NE(veil, qRgb(255, 255, 255));
    EXPECT_GT(qGreen(veil), 200);
}

TEST_F(HadithWidgetTest, ClicksAndDragsThroughThePointer)
{
    HadithWidget w;
    sizeFor(w, 200);
    QWidget* content = w.contentWidget();
    const QList<Tile> tiles = {word(40), word(40), word(40), word(40)};

    // Before any content, the pointer does nothing.
    QSignalSpy early(&w, &HadithWidget::tileLClicked);
    QTest::mouseClick(content, Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
    EXPECT_EQ(early.count(), 0);

    w.setContent(tiles, {para(0, 4)}, starts(4), {set(Qt::red, {{2, 1, QString()}})}, 5);
    w.showMarkSet(0);
    // Placements are read once after setContent(), and showing a set beforehand does not move the
    // tiles. The offsets of 20 and 10 are half of a tile's 40 by 20.
    const QList<TilePlacement> pl = w.placements();
    auto centre = [&](int t) { return QPoint(pl.at(t).x + 20, pl.at(t).y + 10); };
    for (int t = 0; t < 4; ++t)
        ASSERT_EQ(w.tileAt(centre(t)), t);

    QSignalSpy left(&w, &HadithWidget::tileLClicked);
    QTest::mouseClick(content, Qt::LeftButton, Qt::NoModifier, centre(2));
    ASSERT_EQ(left.count(), 1);
    // The arguments are the global x and y, the tile, and then the set and range slot of a mark
    // that covers it.
    EXPECT_EQ(left.at(0).at(2).toInt(), 2);
    EXPECT_EQ(left.at(0).at(3).toInt(), 0) << "set of the covering mark";
    EXPECT_EQ(left.at(0).at(4).toInt(), 0) << "its range slot";
    const QPoint g = content->mapToGlobal(centre(2));
    EXPECT_EQ(left.at(0).at(0).toInt(), g.x());
    EXPECT_EQ(left.at(0).at(1).toInt(), g.y());

    // Press and release 3 pixels apart: still a click.
    QTest::mousePress(content, Qt::LeftButton, Qt::NoModifier, centre(1));
    dragTo(content, centre(1) + QPoint(3, 0));
    QTest::mouseRelease(content, Qt::LeftButton, Qt::NoModifier, centre(1) + QPoint(3, 0));
    EXPECT_EQ(left.count(), 2);
    int a = -1, b = -1;
    EXPECT_FALSE(w.getSelection(&a, &b));

    // A drag across tiles selects from the lower to the higher index, either way.
    for (auto ends : {qMakePair(0, 2), qMakePair(2, 0)}) {
        // The checks for an empty selection run in the first round only, as the second begins with
        // tiles 0 to 2 still selected from the first.
        QTest::mousePress(content, Qt::LeftButton, Qt::NoModifier, centre(ends.first));
        if (ends.first == 0) {
            EXPECT_FALSE(w.getSelection(&a, &b));
        }
        // Unlike the 3 pixels above, a move of 10 is far enough to count as a drag. It stays
        // inside the tile, whose centre is 20 from its edges.
        dragTo(content, centre(ends.first) + QPoint(-10, 0));
        if (ends.first == 0) {
            EXPECT_FALSE(w.getSelection(&a, &b)) << "the first move only starts the drag";
        }
        dragTo(content, centre(1));
        ASSERT_TRUE(w.getSelection(&a, &b)) << "the selection follows the pointer";
        // Tile 1 is next to both starting tiles, so the range spans two tiles in either direction:
        // 0 to 1, or 1 to 2.
        EXPECT_EQ(b - a, 1);
        dragTo(content, centre(ends.second));
        QTest::mouseRelease(content, Qt::LeftButton, Qt::NoModifier, centre(ends.second));
        ASSERT_TRUE(w.getSelection(&a, &b));
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 2);
    }
    EXPECT_EQ(left.count(), 2) << "a drag is no click";

    QSignalSpy selRight(&w, &HadithWidget::selectionRClicked);
    QSignalSpy tileRight(&w, &HadithWidget::tileRClicked);
    // Tile 1 lies inside the selection 0 to 2, so the right click reports the selection. Tile 3
    // lies outside it and is reported as a tile, with set -1 because the only mark covers tile 2.
    QTest::mouseClick(content, Qt::RightButton, Qt::NoModifier, centre(1));
    ASSERT_EQ(selRight.count(), 1);
    EXPECT_EQ(selRight.at(0).at(2).toInt(), 0);
    EXPECT_EQ(selRight.at(0).at(3).toInt(), 2);
    QTest::mouseClick(content, Qt::RightButton, Qt::NoModifier, centre(3));
    ASSERT_EQ(tileRight.count(), 1);
    EXPECT_EQ(tileRight.at(0).at(2).toInt(), 3);
    EXPECT_EQ(tileRight.at(0).at(3).toInt(), -1);

    // A left click where no tile lies still clears the selection.
    QTest::mouseClick(content, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_FALSE(w.getSelection(&a, &b));
    EXPECT_EQ(left.count(), 2);

    QSignalSpy dbl(&w, &HadithWidget::tileLDoubleClicked);
    QTest::mouseDClick(content, Qt::LeftButton, Qt::NoModifier, centre(2));
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.at(0).at(2).toInt(), 2);
}

TEST_F(HadithWidgetTest, DragRangesBetweenPointsOffTheTiles)
{
    HadithWidget w;
    sizeFor(w, 100);
    // Two lines: tiles 0,1 and 2,3.
    const QList<Tile> tiles = {word(40), word(40), word(40), word(40)};
    w.setContent(tiles, {para(0, 4)}, starts(4), {}, 5);
    ASSERT_EQ(lineCounts(w), (QList<int>{2, 2}));
    int a, b;
    // Inside the first line's band, the gap left of tile 1 and the margin right of tile 0.
    const int y = w.placements().at(0).y + 10;
    // The tiles lie between x = 12 and 112, so 5 and 118 are both off them, yet at the height of
    // the first line. They resolve to its outer tiles, and swapping the two points must give the
    // same range.
    w.rangeBetween(QPoint(5, y), QPoint(118, y), &a, &b);
    int c, d;
    w.rangeBetween(QPoint(118, y), QPoint(5, y), &c, &d);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // Both ends in the top margin, or both below the text: nothing.
    w.rangeBetween(QPoint(20, 3), QPoint(100, 5), &a, &b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    const int below = w.contentWidget()->height() + 40;
    w.rangeBetween(QPoint(20, below), QPoint(100, below + 3), &a, &b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    w.selectAll();
    ASSERT_TRUE(w.getSelection(&a, &b));
    EXPECT_EQ(b, 3);
}

TEST_F(HadithWidgetTest, ScrollToMarkBringsThePreviousLineToTheTop)
{
    HadithWidget w;
    sizeFor(w, 100, 120);
    QList<Tile> tiles;
    for (int i = 0; i < 40; ++i)
        tiles << word(40);
    // 20 lines of two tiles, each 24 pixels high.
    const QList<MarkSet> sets = {set(Qt::red, {{10, 1, QString()}, {39, 1, QString()}, {40, 1, QString()}})};
    w.setContent(tiles, {para(0, 40)}, starts(40), sets, 5);
    ASSERT_EQ(w.lines().size(), 20);
    const int lh = w.lines().at(0).pixelHeight();
    EXPECT_TRUE(w.scrollToMark(0, 0));
    // Tile 10 starts line 5, and also ends line 4's range: line 4 goes to the top.
    EXPECT_EQ(lh, 26) << "one set: 3 pixels above and below";
    ASSERT_GE(w.verticalScrollBar()->maximum(), 4 * lh);
    EXPECT_EQ(w.verticalScrollBar()->value(), 4 * lh);
    // The second argument counts marks, not range slots as in marksAt(). Mark 2 exists but names
    // headword 40 where the last is 39; mark 3 and set 1 do not exist.
    EXPECT_FALSE(w.scrollToMark(0, 2)) << "first headword beyond the starts";
    EXPECT_FALSE(w.scrollToMark(0, 3));
    EXPECT_FALSE(w.scrollToMark(1, 0));
}

TEST_F(HadithWidgetTest, HoverJoinsTheTileTextWithTheMarksTexts)
{
    HadithWidget w;
    sizeFor(w, 200);
    QList<Tile> tiles = {word(40), word(40)};
    // The tile's text opens html and body without closing them, so that mark texts can be put
    // behind it; the closing tags come last.
    tiles[0].extra = QStringLiteral("<html><body>tile");
    const QList<MarkSet> sets = {set(Qt::red, {{0, 2, QStringLiteral("<p>first</p>")}}),
                                 set(Qt::blue, {{0, 2, QStringLiteral("<p>second</p>")}})};
    w.setContent(tiles, {para(0, 2)}, starts(2), sets, 5);
    w.showMarkSet(0);
    w.showMarkSet(1);
    QWidget* content = w.contentWidget();
    const QList<TilePlacement> pl = w.placements();
    QSignalSpy moves(&w, &HadithWidget::tileMouseMove);

    dragTo(content, QPoint(pl.at(0).x + 20, pl.at(0).y + 10), Qt::NoButton);
    ASSERT_EQ(moves.count(), 1) << "one signal per move";
    EXPECT_EQ(moves.last().at(2).toInt(), 0);
    // The tile's own text comes first, then the mark texts in the order of their sets.
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<html><body>tile<p>first</p><p>second</p></body></html>"));

    dragTo(content, QPoint(pl.at(1).x + 20, pl.at(1).y + 10), Qt::NoButton);
    EXPECT_EQ(moves.last().at(2).toInt(), 1);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<p>first</p></body></html>"));
    // The tooltip belongs to the whole application, so it is hidden here and does not stay up for
    // later tests.
    QToolTip::hideText();
}

TEST_F(HadithWidgetTest, SelectionLiesUnderThePixmaps)
{
    HadithWidget w;
    sizeFor(w, 200);
    QList<Tile> tiles = {word(40), word(40)};
    tiles[1].pixmap.fill(QColor(0, 0, 0));
    w.setContent(tiles, {para(0, 2)}, starts(2), {}, 5);
    w.selectAll();
    QImage img(w.contentWidget()->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    w.contentWidget()->render(&img);
    const TilePlacement p0 = w.placements().at(0);
    const TilePlacement p1 = w.placements().at(1);
    // The selection colour shows through the transparent tile 0, while the opaque black tile 1
    // hides it; if it were painted on top, both pixels would have it.
    EXPECT_EQ(img.pixel(p0.x + 20, p0.y + 5), qRgb(250, 195, 150));
    EXPECT_EQ(img.pixel(p1.x + 20, p1.y + 5), qRgb(0, 0, 0));
}

} // namespace
