// The result table's model and delegate and the result view, over a result
// whose cells are given texts and a drawer that records what it is handed.
#include "tests/mainwindow/results/resultfakes.h"
#include "tests/testutil/panefixture.h"
#include "tests/testutil/widgetapp.h"

#include "mainwindow/dialogs/messagebox.h"
#include "mainwindow/results/searchresultmodel.h"
#include "mainwindow/results/searchresultview.h"
#include "ui_searchresultview.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using panetest::app;

namespace {

// A table with the model over the result and a recording delegate.
struct Table {
    // The width matters because size hints depend on it: at 1000 a column other than the last is
    // capped at 400. Tests that only paint can keep the default.
    explicit Table(Ref<SearchResult> result, int width = 600)
    {
        model.result = result;
        view.setModel(&model);
        view.resize(width, 400);
        // The model has to be set before this point, because the delegate keeps one flag per model
        // row and already has them all right after construction.
        delegate.reset(new SearchResultDelegate(&view, nullptr, drawer.drawer()));
        view.setItemDelegate(delegate.get());
    }
    QStyleOptionViewItem option(const QRect& rect) const
    {
        QStyleOptionViewItem o;
        o.rect = rect;
        o.palette = view.palette();
        return o;
    }
    void paint(int row, int column, const QRect& rect)
    {
        // The image reaches past the cell, so a cell whose right() is 499 gets an image 519 wide
        // and drawing at that edge stays inside it. The pixels are left uninitialised, which does
        // not matter because the tests read the recorded pieces, not the image.
        QImage image(rect.right() + 20, rect.bottom() + 20, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        delegate->paint(&p, option(rect), model.index(row, column));
    }
    SearchResultModel model;
    QTableView view;
    RecordingDrawer drawer;
    // Declared last so that it is destroyed first, while the view and the drawer it was built with
    // still exist.
    std::unique_ptr<SearchResultDelegate> delegate;
};

// A font of the interface family whose metrics give this height; null family when none does.
QFont fontOfHeight(int height)
{
    QStringList families = QFontDatabase().families();
    // The application's own family is tried first, so the tests run with the interface font
    // whenever one of its sizes fits; the other installed families are a fallback.
    families.prepend(QApplication::font().family());
    for (const QString& family : families) {
        QFont f(family);
        // The metric height is not the pixel size and can skip a value from one size to the next,
        // so the sizes 6 to 59 are tried in turn until one gives exactly the wanted height.
        for (int px = 6; px < 60; ++px) {
            f.setPixelSize(px);
            if (QFontMetrics(f).height() == height)
                return f;
        }
    }
    // The caller has to check for the empty family, since Qt would otherwise quietly substitute
    // some default font of another height.
    return QFont(QString());
}

} // namespace

TEST(ResultModel, CellsHeadersAndRoles)
{
    PANE_APP_OR_FAIL();
    // The callback gets the column first and the row second, the reverse of
    // QAbstractItemModel::index(). The text names both, so swapped coordinates would show as
    // "r1c2" instead of "r2c1".
    CellsHost host([](qint32 column, qint32 row) {
        return plainCell({QStringLiteral("r%1c%2").arg(row).arg(column), QStringLiteral("second")});
    });
    SearchResultModel model;
    model.result = host.result(3, 2, {QStringLiteral("النص"), QStringLiteral("الموطن")});
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);

    const QVariant cell = model.data(model.index(2, 1), Qt::DisplayRole);
    ASSERT_TRUE(cell.canConvert<HighlightedString>());
    // canConvert() also accepts types that merely convert, so the type name pins down what the
    // variant really holds.
    EXPECT_EQ(QString::fromLatin1(cell.typeName()), QStringLiteral("HighlightedString"));
    EXPECT_EQ(cell.value<HighlightedString>().parts, (QStringList{"r2c1", "second"}));
    // Roles the model does not serve, and indexes outside it, give an invalid variant rather than
    // an empty cell.
    EXPECT_FALSE(model.data(model.index(2, 1), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());

    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("النص"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("الموطن"));
    // Section 2 lies past the last column. An invalid variant also turns into a null string, so
    // this holds whether the model returns no value or a null title.
    EXPECT_TRUE(model.headerData(2, Qt::Horizontal).toString().isNull());
    // Rows are numbered from 1 in Arabic-Indic digits.
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("١"));
    EXPECT_EQ(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("٣"));
    // The model has three rows, yet section 11 still gets its number: the label is computed from
    // the section alone, 11 + 1 = 12, without a range check.
    EXPECT_EQ(model.headerData(11, Qt::Vertical).toString(), QStringLiteral("١٢"));

    SearchResultModel empty;
    empty.result = host.result(0, 0);
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_EQ(empty.columnCount(), 0);
}

TEST(ResultDelegate, LineHeightAndGlyphSizeFollowTheTableFont)
{
    PANE_APP_OR_FAIL();
    CellsHost host([](qint32, qint32) { return plainCell({QStringLiteral("a")}); });
    // The single-precision factors: 15 * 2.8f is just under 42, so the glyph
    // size is int(41 * 0.425f); the line then grows to the word box,
    // ceil(2.8 * (17 * 6 / 4)) = 70 (at 20: ceil(2.8 * 34) = 96).
    const struct {
        // At height 20 the glyph size is 23 whether the product with 2.8f is cut to 55 or reaches
        // 56, as 55 * 0.425 = 23.375 and 56 * 0.425 = 23.8. Height 15 is the case that depends on
        // the precision.
        int fontHeight, lineHeight, glyphSize;
    } cases[] = {{15, 70, 17}, {20, 96, 23}};
    for (const auto& c : cases) {
        const QFont font = fontOfHeight(c.fontHeight);
        if (font.family().isEmpty()) {
            // ADD_FAILURE records the failure without leaving the test, so a missing font for one
            // height does not hide the result for the other.
            ADD_FAILURE() << "no font of height " << c.fontHeight;
            continue;
        }
        SearchResultModel model;
        model.result = host.result(3, 1);
        QTableView view;
        view.setFont(font);
        view.setModel(&model);
        SearchResultDelegate delegate(&view, nullptr);
        EXPECT_EQ(delegate.lineHeight, c.lineHeight) << c.fontHeight;
        EXPECT_EQ(delegate.glyphSize, c.glyphSize) << c.fontHeight;
        // One flag per row of the model, present before anything has been painted.
        EXPECT_EQ(delegate.sizedRows.size(), 3);
    }
}

TEST(ResultDelegate, SizeHintMeasuresTheLongestPartAndCapsAllColumnsButTheLast)
{
    PANE_APP_OR_FAIL();
    const QString longest(60, QLatin1Char('x'));
    // The third part is as long as the second but made of another letter, so the recorded text
    // tells which of two equally long parts was measured.
    CellsHost host([&](qint32, qint32) {
        return plainCell({QStringLiteral("short"), longest, QString(60, QLatin1Char('y'))});
    });
    Table t(host.result(2, 3), 1000);
    // The option's rectangle is empty, so the width can only come from the text and the table. The
    // height is one line for each of the three parts, whatever their lengths.
    const QSize first = t.delegate->sizeHint(t.option(QRect()), t.model.index(0, 0));
    const QSize last = t.delegate->sizeHint(t.option(QRect()), t.model.index(0, 2));
    // The uncapped width is 60 characters of 10 plus a margin of 10, that is 610. Column 0 is held
    // to 1000 * 2 / 5 = 400, while column 2 is the last one and keeps its full width.
    EXPECT_EQ(first, QSize(400, 3 * t.delegate->lineHeight)); // 610 wide, capped at two fifths of 1000
    EXPECT_EQ(last, QSize(610, 3 * t.delegate->lineHeight));
    // Only the longest part is measured (the first of equally long ones), at the glyph size.
    ASSERT_FALSE(t.drawer.pieces.isEmpty());
    EXPECT_EQ(t.drawer.pieces.last().text, longest);
    EXPECT_TRUE(t.drawer.pieces.last().measured);
    EXPECT_EQ(t.drawer.pieces.last().size, t.delegate->glyphSize);

    // An index without data: width 10, no height.
    EXPECT_EQ(t.delegate->sizeHint(t.option(QRect()), QModelIndex()), QSize(10, 0));
}

// A column's cells repeat (a book's name down its rows): each text is shaped
// once, and every cell still gets its own text's width.
TEST(ResultDelegate, SizeHintShapesEachTextOnce)
{
    PANE_APP_OR_FAIL();
    // The lengths 3, 8 and 5 all differ, so a width taken from another cell's text is noticed. The
    // widths are 40, 90 and 60, far below the cap of 400 that would make them equal.
    const QStringList texts = {QStringLiteral("abc"), QStringLiteral("abcdefgh"), QStringLiteral("abcde")};
    CellsHost host([&](qint32 column, qint32 row) { return plainCell({texts.at((row + column) % texts.size())}); });
    Table t(host.result(12, 2), 1000);
    // The second pass asks for the same 24 cells again, so 48 hints in all must come from just
    // three measurements.
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < 12; ++row)
            for (int column = 0; column < 2; ++column) {
                const QString& text = texts.at((row + column) % texts.size());
                EXPECT_EQ(t.delegate->sizeHint(t.option(QRect()), t.model.index(row, column)).width(),
                          text.size() * t.drawer.charWidth + 10)
                    << row << " " << column;
            }
    QStringList measured;
    for (const DrawnPiece& d : t.drawer.pieces)
        if (d.measured)
            measured << d.text;
    // Both lists are sorted because the order of measuring is not under test. Duplicates stay in
    // the list, so a text measured twice makes the comparison fail.
    measured.sort();
    QStringList expected = texts;
    expected.sort();
    EXPECT_EQ(measured, expected);
}

TEST(ResultDelegate, PaintsPiecesFromTheRightEdgeRedForMarksBlackOtherwise)
{
    PANE_APP_OR_FAIL();
    struct Case {
        const char* name;
        // Marks are given as one flat list per part, holding pairs of start and length. On "abc
        // defg hi" the list 0, 3, 9, 2 covers "abc" and "hi".
        HighlightedString cell;
        // Decides where a line is cut. With 50 pixels and 10 per character, "abc" takes 30 and "
        // defg " another 60, which passes the left edge, so "hi" is no longer drawn. The piece
        // that crosses the edge is still drawn whole.
        int cellWidth;
        QStringList pieces; // "+" red, "-" black, then the text
    };
    const Case cases[] = {
        {"two marks", markedCell({"abc defg hi"}, {{0, 3, 9, 2}}), 400, {"+abc", "- defg ", "+hi"}},
        {"marks for part 0 only", markedCell({"ab cd ef", "xyz"}, {{3, 2}}), 400, {"-ab ", "+cd", "- ef", "-xyz"}},
        {"no marks", plainCell({"abc", "de"}), 400, {"-abc", "-de"}},
        // A word is never split into pieces: a mark inside it takes all of it.
        {"mark inside a word", markedCell({"abc defg hi"}, {{5, 2}}), 400, {"-abc ", "+defg", "- hi"}},
        {"two marks in one word", markedCell({"abc defg hi"}, {{4, 1, 6, 1}}), 400, {"-abc ", "+defg", "- hi"}},
        // Out of order: the piece that would end behind the current position takes the rest.
        {"marks out of order", markedCell({"abcde fg hi"}, {{6, 2, 0, 1}}), 400, {"-abcde ", "+fg", "- hi"}},
        // Wider than the cell: cut off once the left edge is passed.
        {"cut at the left edge", markedCell({"abc defg hi"}, {{0, 3, 9, 2}}), 50, {"+abc", "- defg "}},
    };
    for (const Case& c : cases) {
        CellsHost host([&](qint32, qint32) { return c.cell; });
        // A fresh table for each case starts with no recorded pieces, so nothing carries over from
        // the case before.
        Table t(host.result(1, 1));
        // The cell lies away from the origin, so that a position computed from 0 instead of from
        // the cell would be wrong. QRect::right() is left + width - 1, here 499 for a width of
        // 400.
        const QRect rect(100, 20, c.cellWidth, 200);
        t.paint(0, 0, rect);
        const QList<DrawnPiece> drawn = t.drawer.painted();
        QStringList got;
        for (const DrawnPiece& d : drawn)
            got << (d.red ? QStringLiteral("+") : QStringLiteral("-")) + d.text;
        EXPECT_EQ(got, c.pieces) << c.name;
        // Each line starts at the right edge; pieces go leftwards by the widths drawn.
        float x = rect.right();
        float y = rect.top();
        int part = 0;
        for (int i = 0; i < drawn.size(); ++i) {
            // A change of y means the next part has begun: x returns to the right edge and y grows
            // by one line height. For the parts "abc" and "de" both pieces therefore start at the
            // same x.
            if (i > 0 && drawn[i].y != drawn[i - 1].y) {
                x = rect.right();
                y += t.delegate->lineHeight;
                ++part;
            }
            EXPECT_FLOAT_EQ(drawn[i].x, x) << c.name << " piece " << i;
            EXPECT_FLOAT_EQ(drawn[i].y, y) << c.name << " piece " << i;
            EXPECT_EQ(drawn[i].size, t.delegate->glyphSize);
            // A piece's x is its right edge, so the next piece starts where this one ends on the
            // left: after "abc" at 499 comes 469. Spaces belong to a piece and count towards its
            // width.
            x -= drawn[i].text.size() * t.drawer.charWidth;
        }
    }
}

TEST(ResultDelegate, RowHeightsAreGivenOnceForFiveRowsFromThePaintedOne)
{
    PANE_APP_OR_FAIL();
    // The first cell of row r has r % 3 + 1 parts; the second cell always four.
    CellsHost host([](qint32 column, qint32 row) {
        QStringList parts;
        // Gives rows 10 to 14 the counts 2, 3, 1, 2 and 3 in the first column. The constant four
        // in the other column would show up if the tallest cell decided the height.
        const int n = column == 0 ? row % 3 + 1 : 4;
        for (int i = 0; i < n; ++i)
            parts << QStringLiteral("p");
        return plainCell(parts);
    });
    Table t(host.result(20, 2));
    const int lh = t.delegate->lineHeight;
    const int before = t.view.rowHeight(9);
    // Column 1 is painted on purpose: the heights must come from the first column even when
    // another cell of the row triggers them.
    t.paint(10, 1, QRect(0, 0, 100, 100));
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(t.delegate->rowSized(r), r >= 10 && r <= 14) << r;
    for (int r = 10; r <= 14; ++r)
        EXPECT_EQ(t.view.rowHeight(r), (r % 3 + 1) * lh) << r; // the first cell's lines, not the tallest cell's
    EXPECT_EQ(t.view.rowHeight(9), before);

    // Painting row 12 afterwards changes nothing.
    t.view.setRowHeight(12, 77);
    // The height of 77 set by hand would be overwritten if the row were sized again.
    t.paint(12, 0, QRect(0, 0, 100, 100));
    EXPECT_EQ(t.view.rowHeight(12), 77);
    // A block started at row 12 would run to row 16, so row 15 staying unsized shows that painting
    // a row already sized starts no new block.
    EXPECT_FALSE(t.delegate->rowSized(15));

    // Near the end only the rows that exist.
    Table small(host.result(12, 1));
    // Five rows from row 10 would reach row 14, but the result ends at row 11, so only rows 10 and
    // 11 are flagged.
    small.paint(10, 0, QRect(0, 0, 100, 100));
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(small.delegate->rowSized(r), r >= 10) << r;
}

TEST(ResultView, InformationCountsThePlacesAndListsTheTermsWithTheirSign)
{
    PANE_APP_OR_FAIL();
    CellsHost host([](qint32, qint32) { return plainCell({QStringLiteral("a")}); });
    Ref<SearchResult> r = host.result(12, 1);
    // Only "without" gives a minus sign. The third term has no connection type at all and still
    // gets a plus.
    r->terms = {{{"_connectionType", "and"}}, {{"_connectionType", "without"}}, {{"_entityType", "places"}}};
    // Titles belong to the terms by position. The digits in the second one are Latin here and
    // appear as Arabic-Indic digits in the label.
    r->termTitles = QStringList{QStringLiteral("نص عن (صلاة)"), QStringLiteral("حديث 25"), QStringLiteral("مكان")};
    SearchResultView view(r);
    const QString expected = QStringLiteral("عدد المواطن: ١٢ ، تم البحث فى :\r\n"
                                            "\r\n+ نص عن (صلاة)\r\n- حديث ٢٥\r\n+ مكان\r\n");
    EXPECT_EQ(view.informationLabel()->text(), expected);
    EXPECT_EQ(view.informationLabel()->objectName(), QStringLiteral("lblInformation"));
    EXPECT_EQ(view.form()->scrollArea->widget(), view.informationLabel());
    // Neither pane can be dragged down to nothing, so the information and the table both stay
    // reachable.
    EXPECT_FALSE(view.form()->splitter->childrenCollapsible());
    EXPECT_EQ(view.form()->tvResult->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view.form()->tvResult->selectionBehavior(), QAbstractItemView::SelectRows);
}

// The information box shows all its lines while they fit in a third of the
// page; with more it keeps that third and scrolls.
TEST(ResultView, InformationBoxGrowsWithItsTermsUpToAThirdOfThePage)
{
    PANE_APP_OR_FAIL();
    CellsHost host([](qint32, qint32) { return plainCell({QStringLiteral("a")}); });
    // One to three terms have to fit without scrolling, while twelve need more than a third of the
    // page.
    for (int terms : {1, 2, 3, 12}) {
        SCOPED_TRACE(terms);
        Ref<SearchResult> r = host.result(20, 1);
        for (int i = 0; i < terms; ++i) {
            r->terms.append({{"_connectionType", i % 3 == 2 ? "without" : "and"}});
            r->termTitles << QStringLiteral("فهرس النص عن (الإيمان) كل الكلمات ، متباعد ، كلمات كاملة");
        }
        SearchResultView view(r);
        view.resize(900, 620);
        view.show();
        // Pending layout and resize events have to run first, otherwise the sizes read below would
        // be those from before the page was laid out.
        QApplication::processEvents();
        const QImage shown = view.grab().toImage();
        QScrollArea* area = view.form()->scrollArea;
        QLabel* label = view.informationLabel();
        // Every line the label holds: the count, an empty line, one per term.
        const int lines = label->text().count(QStringLiteral("\r\n"));
        ASSERT_EQ(lines, terms + 2);
        // A lower bound taken from the font alone, so the check does not rest only on the label's
        // own size hint.
        const int textHeight = lines * label->fontMetrics().lineSpacing();
        if (terms <= 3) {
            EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "nothing to scroll";
            EXPECT_GE(area->viewport()->height(), textHeight) << "every line shown";
            EXPECT_GE(label->height(), label->sizeHint().height()) << "the label is not squeezed";
            EXPECT_GE(area->viewport()->height(), label->sizeHint().height());
        } else {
            EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << "the box scrolls";
            // For a page 620 high a third is 206, so the box must be between 196 and 207 high. The
            // lower bound catches a box that scrolls although it could still grow.
            EXPECT_LE(area->height(), view.height() / 3 + 1) << "at most a third of the page";
            EXPECT_GE(area->height(), view.height() / 3 - 10);
        }
        EXPECT_GT(view.form()->tvResult->height(), view.height() / 2) << "the table keeps the rest";
        // The largest list that fits and the one that scrolls are saved as pictures for a look by
        // eye.
        if (terms == 3 || terms == 12)
            shown.save(testutil::screenPath(QStringLiteral("result-information-%1-terms.png").arg(terms)));
    }
}

TEST(ResultView, TimerSizesColumnsFirstThenRowsAHundredPerTick)
{
    PANE_APP_OR_FAIL();
    CellsHost host([](qint32, qint32) { return plainCell({QStringLiteral("a")}); });
    {
        Ref<SearchResult> r = host.result(250, 1);
        Array<int> lines(250);
        // Even rows get two lines and odd rows three, so a height read from a neighbouring row
        // would be wrong.
        for (int i = 0; i < 250; ++i)
            lines[i] = i % 2 + 2;
        r->rowCounts = lines;
        SearchResultView view(r);
        EXPECT_TRUE(view.timer()->isActive());
        EXPECT_EQ(view.timer()->interval(), 200);
        const int lh = view.tableDelegate()->lineHeight;
        // Calling the slot directly stands for a timer tick and keeps the test independent of real
        // time. The first call handles the columns only, so the next row to size is still 0.
        view.AdjustResultView();
        EXPECT_TRUE(view.columnsSized());
        EXPECT_EQ(view.nextRowToSize(), 0);
        // The 250 rows take three calls, the last one covering only the remaining 50.
        for (int expectedNext : {100, 200, 250}) {
            view.AdjustResultView();
            EXPECT_EQ(view.nextRowToSize(), expectedNext);
            EXPECT_TRUE(view.tableDelegate()->rowSized(expectedNext - 1));
            // The rows checked are 99, 199 and 249, all odd, so each has to be 3 line heights
            // tall.
            EXPECT_EQ(view.form()->tvResult->rowHeight(expectedNext - 1), ((expectedNext - 1) % 2 + 2) * lh);
            // After the last call the next row would be 250, which does not exist and has no flag
            // to ask for.
            if (expectedNext < 250) {
                EXPECT_FALSE(view.tableDelegate()->rowSized(expectedNext));
            }
        }
        // Sizing the last rows does not stop the timer; it is the following call, finding no row
        // left, that stops it.
        EXPECT_TRUE(view.timer()->isActive());
        view.AdjustResultView();
        EXPECT_FALSE(view.timer()->isActive());
    }
    {
        // This result has no rowCounts, so the columns are still sized on the first call but no
        // row ever is.
        SearchResultView view(host.result(30, 1));
        view.AdjustResultView();
        EXPECT_TRUE(view.timer()->isActive());
        view.AdjustResultView(); // no line counts: stops
        EXPECT_FALSE(view.timer()->isActive());
        EXPECT_EQ(view.nextRowToSize(), 0);
    }
}

// The first tick sizes the columns from the rows the screen shows once each
// row is at least a line tall: a wide cell on the last of those rows widens
// its column, one two rows further down does not.
TEST(ResultView, ColumnsAreSizedFromTheRowsOnScreen)
{
    PANE_APP_OR_FAIL();
    auto widthWith = [](int wideRow) {
        // The row is captured by value, and the host is declared before the view so that it
        // outlives the view that reads cells from it.
        CellsHost host([wideRow](qint32, qint32 row) {
            return plainCell({row == wideRow ? QStringLiteral("حدثنا يحيى بن بكير قال حدثنا الليث عن عقيل")
                                             : QStringLiteral("حدثنا")});
        });
        SearchResultView view(host.result(60, 1));
        view.resize(1000, 700);
        view.show();
        QTableView* table = view.form()->tvResult;
        const int lineHeight = view.tableDelegate()->lineHeight;
        // The added one stands for the row cut off at the bottom. A viewport 500 high with lines
        // of 70 gives 7 + 1 = 8 rows, numbered 0 to 7.
        const int onScreen = table->viewport()->height() / lineHeight + 1;
        view.AdjustResultView();
        return std::make_pair(table->columnWidth(0), onScreen);
    };
    // No row has the number -1, so this run gives the width with short cells only and serves as
    // the baseline.
    const auto plain = widthWith(-1);
    const int onScreen = plain.second;
    // With a single row on screen the wide row would be row 0, and the test would say nothing
    // about the rows below it.
    ASSERT_GT(onScreen, 1);
    // Rows count from 0, so onScreen - 1 is the last visible row and onScreen + 1 lies two rows
    // below it. The row in between is left out, since rounding may put it on either side.
    EXPECT_GT(widthWith(onScreen - 1).first, plain.first + 50);
    EXPECT_EQ(widthWith(onScreen + 1).first, plain.first);
}

TEST(ResultView, ShowOpensAtMostTenSelectedRowsAfterOneNotice)
{
    PANE_APP_OR_FAIL();
    CellsHost host([](qint32, qint32) { return plainCell({QStringLiteral("a")}); });
    Ref<SearchResult> r = host.result(15, 1);
    SearchResultView view(r);
    view.resize(500, 400);
    view.show();
    // A widget receives the keyboard focus only in an active window, so the window is activated
    // before setFocus() is called.
    QApplication::setActiveWindow(&view);
    QTableView* table = view.form()->tvResult;
    QSignalSpy opened(&view, &SearchResultView::viewHadith);

    // Nothing selected: nothing opens.
    table->clearSelection();
    view.form()->btnShow->click();
    EXPECT_EQ(opened.count(), 0);

    // Eleven rows, one more than are opened, with row 3 selected first so that the order of
    // selecting differs from the order of the rows.
    for (int row : {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10})
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QStringList boxes;
    // Answers in place of the user and records title, text and buttons as one string. Comparing
    // with a list of one entry also proves that the notice comes once and not once per row.
    setMessageBoxAnswerer(&view, [&boxes](const MessageBoxRequest& r) {
        boxes << r.title + QStringLiteral(" / ") + r.text + QStringLiteral(" / ") + r.buttons.join(QLatin1Char(','));
        return 0;
    });
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    // The answerer holds a reference to boxes, which is destroyed before the view, so it is
    // removed as soon as it has done its work.
    setMessageBoxAnswerer(&view, nullptr);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("عرض نتائج البحث / لقد اخترت أكثر من ١٠ نتائج بحث لعرضها\r\n"
                                                "وسيتم عرض أول ١٠ نتائج مختارة فقط. / حسنًا")});
    ASSERT_EQ(opened.count(), 10);
    QList<int> rows;
    for (const QList<QVariant>& call : opened) {
        EXPECT_TRUE(call.at(0).value<Ref<SearchResult>>() == r);
        rows << call.at(1).toInt();
    }
    // In the selection's order, the eleventh left out.
    const QModelIndexList selected = table->selectionModel()->selectedRows(0);
    QList<int> firstTen;
    for (int i = 0; i < 10; ++i)
        firstTen << selected.at(i).row();
    EXPECT_EQ(rows, firstTen);

    // A double click opens its row once.
    opened.clear();
    emit table->doubleClicked(table->model()->index(1, 0)); // reaches the view by name
    // Eleven rows are still selected here, so a count of one shows that a double click opens its
    // own row and ignores the selection.
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(1).toInt(), 1);
}

// A new result's first row is current and chosen: Return opens it at once,
// and Down goes to the second row.
TEST(ResultView, ReturnOpensTheFirstRowAndDownGoesToTheSecond)
{
    PANE_APP_OR_FAIL();
    CellsHost host([](qint32, qint32) { return plainCell({QStringLiteral("a")}); });
    for (int rows : {1, 5}) {
        SCOPED_TRACE(rows);
        Ref<SearchResult> r = host.result(rows, 1);
        SearchResultView view(r);
        view.resize(500, 400);
        view.show();
        QApplication::setActiveWindow(&view);
        QTableView* table = view.form()->tvResult;
        QSignalSpy opened(&view, &SearchResultView::viewHadith);
        table->setFocus();
        // The test selects nothing itself, so the row opened here is the one the view chose when
        // it was built.
        QTest::keyClick(table, Qt::Key_Return);
        ASSERT_EQ(opened.count(), 1);
        EXPECT_EQ(opened.at(0).at(1).toInt(), 0);
        if (rows > 1) {
            QTest::keyClick(table, Qt::Key_Down);
            EXPECT_EQ(table->currentIndex().row(), 1);
            QTest::keyClick(table, Qt::Key_Return);
            // The spy keeps counting, so the total is two and the new call is at position 1.
            ASSERT_EQ(opened.count(), 2);
            EXPECT_EQ(opened.at(1).at(1).toInt(), 1);
        }
    }
}

TEST(ResultView, SaveRequestAndItsButtonState)
{
    PANE_APP_OR_FAIL();
    CellsHost host([](qint32, qint32) { return plainCell({QStringLiteral("a")}); });
    Ref<SearchResult> r = host.result(2, 1);
    SearchResultView view(r);
    QSignalSpy save(&view, &SearchResultView::saveSearchResult);
    view.form()->btnSaveSearchResult->click();
    ASSERT_EQ(save.count(), 1);
    // The signal carries the view itself as well as the result, so a receiver can tell which page
    // asked to be saved.
    EXPECT_EQ(save.at(0).at(0).value<SearchResultView*>(), &view);
    EXPECT_TRUE(save.at(0).at(1).value<Ref<SearchResult>>() == r);
    view.disableSaveSearchResult();
    // QAbstractButton::click() does nothing on a disabled button, so the count stays at one.
    view.form()->btnSaveSearchResult->click();
    EXPECT_EQ(save.count(), 1);
    view.enableSaveSearchResult();
    view.form()->btnSaveSearchResult->click();
    EXPECT_EQ(save.count(), 2);
}

TEST(ResultView, DestroyingTheViewReleasesItsHandles)
{
    PANE_APP_OR_FAIL();
    CellsHost host([](qint32, qint32) { return plainCell({QStringLiteral("a")}); });
    Ref<SearchResult> r = host.result(2, 1);
    // The test's own handle is the only one, which makes the counts below exact: the host keeps
    // none.
    EXPECT_EQ(r.refCount(), 1);
    auto* view = new SearchResultView(r);
    EXPECT_EQ(r.refCount(), 3); // the view and its model
    delete view;
    // The count is back at once, without running the event loop, so the model goes together with
    // the view and is not left for a deferred delete.
    EXPECT_EQ(r.refCount(), 1);
}
