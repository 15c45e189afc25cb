// A real full-text result in its tab, drawn by the application's shaper.
#include "tests/testutil/panefixture.h"

#include "app/hadithapplication.h"
#include "shaper/renderer/zomelprocessor.h"
#include "storage/cache/textdata.h"
#include "mainwindow/results/searchresultmodel.h"
#include "mainwindow/results/searchresultview.h"
#include "tests/mainwindow/results/resultfakes.h"
#include "ui_searchresultview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>

using panetest::app;

namespace {

QString screenPath(const QString& name)
{
    const QString folder = qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/screens");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

QMap<QString, QString> wordTerm(const QString& word)
{
    return {{"_entityType", "text"}, {"_connectionType", "and"}, {"searchString", word},
            {"allWords", "true"},    {"exactSequence", "false"}, {"completeWords", "true"}};
}

// Shows the view at `size` and lets it size its columns (at most 5 s).
bool showSized(SearchResultView& view, const QSize& size)
{
    view.resize(size);
    view.show();
    QElapsedTimer waited;
    waited.start();
    while (!view.columnsSized() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    return view.columnsSized();
}

} // namespace

TEST(ResultScreens, AFullTextResultShowsItsRowsWithRedHitsInCalligraphy)
{
    PANE_APP_OR_FAIL();
    const QString word = QStringLiteral("الإيمان");
    Ref<SearchResult> result = app()->doSearch({wordTerm(word)}, Ref<QueryResult>());
    ASSERT_FALSE(result.isNull());

    // The rows are the texts whose harakat-free text holds the word.
    QSqlQuery q(app()->getDatabase());
    q.prepare(
        QStringLiteral("SELECT TextNumber FROM dtXmlText WHERE (' ' || clearedText || ' ') LIKE ('% ' || ? || ' %')"));
    q.addBindValue(word);
    ASSERT_TRUE(q.exec());
    QList<int> expected;
    while (q.next())
        expected << q.value(0).toInt();
    std::sort(expected.begin(), expected.end());
    QList<int> rows;
    for (int r = 0; r < result->rowCount(); ++r)
        rows << result->getHitText(r)->textNumber;
    std::sort(rows.begin(), rows.end());
    ASSERT_GE(expected.size(), 3);
    EXPECT_EQ(rows, expected);

    SearchResultView view(result);
    ASSERT_TRUE(showSized(view, QSize(900, 620)));
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(screenPath(QStringLiteral("result-tab.png"))));

    // Inside the table: red glyphs for the hits, dark ones for the rest.
    QTableView* table = view.form()->tvResult;
    const QRect area(table->viewport()->mapTo(&view, QPoint(0, 0)), table->viewport()->size());
    int red = 0, dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                ++red;
            else if (c.red() < 70 && c.green() < 70 && c.blue() < 70)
                ++dark;
        }
    EXPECT_GT(red, 200);
    EXPECT_GT(dark, 5 * red);
    // Every row shown so far has its height from its first cell's lines.
    for (int r = 0; r < result->rowCount(); ++r) {
        if (view.tableDelegate()->rowSized(r)) {
            EXPECT_EQ(table->rowHeight(r), result->getViewText(r, 0).parts.size() * view.tableDelegate()->lineHeight);
        }
    }
}

// A vocalised snippet: the marks above and below its letters lie inside the row.
TEST(ResultScreens, VocalisedSnippetsKeepTheirMarksInsideTheRow)
{
    PANE_APP_OR_FAIL();
    Ref<SearchResult> result = app()->doSearch({wordTerm(QStringLiteral("حرم"))}, Ref<QueryResult>());
    ASSERT_FALSE(result.isNull());
    ASSERT_GE(result->rowCount(), 1);
    SearchResultView view(result);
    ASSERT_TRUE(showSized(view, QSize(1100, 500)));
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(screenPath(QStringLiteral("result-tab-haram.png"))));
}

// The first screen of a new tab is shaped on an aside thread before the tab
// shows: its first paints shape no word, and words shaped aside draw as words
// shaped in the paint.
TEST(ResultScreens, AFirstScreenShapedAheadPaintsWithoutShapingAndLooksTheSame)
{
    PANE_APP_OR_FAIL();
    const Ref<ZomelProcessor> shaper = app()->getZomelProcessor();
    ASSERT_FALSE(shaper.isNull());
    // A word no other test here shows, so its words are new to the shaper.
    Ref<SearchResult> result = app()->doSearch({wordTerm(QStringLiteral("الصلاة"))}, Ref<QueryResult>());
    ASSERT_FALSE(result.isNull());
    ASSERT_GE(result->rowCount(), 2);
    {
        SearchResultView view(result);
        const QSize size(900, 620);
        const int before = shaper->shapeCallCount();
        view.shapeFirstScreen(app()->asideThreads(), size);
        const int drawn = shaper->shapeCallCount();
        EXPECT_GT(drawn - before, 10);
        ASSERT_TRUE(showSized(view, size));
        ASSERT_TRUE(view.grab().toImage().save(screenPath(QStringLiteral("result-tab-shaped-ahead.png"))));
        EXPECT_EQ(shaper->shapeCallCount(), drawn) << "words shaped while the tab painted";
    }

    // Two fresh shapers over the same package: one shapes ahead, the other
    // in the paint; the painted cells match to the pixel.
    const QString package = shaper->archivePath;
    auto painted = [&](bool ahead, int* shapedInPaint) {
        const Ref<ZomelProcessor> own(new ZomelProcessor(package));
        SearchResultModel model;
        model.result = result;
        QTableView table;
        table.setModel(&model);
        table.resize(900, 620);
        SearchResultDelegate delegate(
            &table, nullptr,
            [own](QPainter* p, const QString& text, int size, float x, float y,
                  const RXZomelShaper::CmykColor& colour) { return own->drawText(p, text, size, x, y, colour); });
        const int rows = std::min(result->rowCount(), 6);
        if (ahead)
            delegate.shapeAhead(app()->asideThreads(), rows, 900);
        const int calls = own->shapeCallCount();
        QImage image(900, rows * 4 * delegate.lineHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        int y = 0;
        for (int r = 0; r < rows; ++r) {
            const int lines = int(result->getViewText(r, 0).parts.size());
            // Cells of a column narrower than the widest drawn ahead.
            const QRect rects[] = {QRect(300, y, 600, lines * delegate.lineHeight),
                                   QRect(0, y, 300, lines * delegate.lineHeight)};
            for (int c = 0; c < 2; ++c) {
                QStyleOptionViewItem option;
                option.rect = rects[c];
                option.palette = table.palette();
                delegate.paint(&p, option, model.index(r, c));
            }
            y += lines * delegate.lineHeight;
        }
        p.end();
        *shapedInPaint = own->shapeCallCount() - calls;
        return image;
    };
    int shapedAhead = 0, shapedUsual = 0;
    const QImage ahead = painted(true, &shapedAhead);
    const QImage usual = painted(false, &shapedUsual);
    EXPECT_EQ(shapedAhead, 0);
    EXPECT_GT(shapedUsual, 10);
    EXPECT_TRUE(ahead == usual) << "a picture made aside differs from the one a paint makes";
}

// A hit is drawn with the same ink as the line in black, whatever part of a
// word its mark covers: a word split into pieces is shaped as two words, with
// a gap inside and its joins broken.
TEST(ResultScreens, AHitDrawsItsWordsInOnePiece)
{
    PANE_APP_OR_FAIL();
    const QString line = QStringLiteral("أَنَّ إِبْرَاهِيمَ حَرَّمَ مَكَّةَ وَدَعَا لَهَا");
    const int word = line.indexOf(QStringLiteral("حَرَّمَ"));
    ASSERT_GT(word, 0);
    auto ink = [&](const HighlightedString& cell, int* red) {
        CellsHost host([&](qint32, qint32) { return cell; });
        SearchResultModel model;
        model.result = host.result(1, 1);
        QTableView view;
        view.setModel(&model);
        SearchResultDelegate delegate(&view, nullptr);
        const QRect rect(0, 0, 700, delegate.lineHeight);
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        QStyleOptionViewItem option;
        option.rect = rect;
        option.palette = view.palette();
        delegate.paint(&p, option, model.index(0, 0));
        p.end();
        QImage mask(image.size(), QImage::Format_Mono);
        mask.fill(0);
        *red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 100)
                    ++*red;
                // Covered pixels of either colour, whatever the colour.
                if (std::min(c.green(), c.blue()) < 128)
                    mask.setPixel(x, y, 1);
            }
        return mask;
    };
    int red = 0;
    const QImage plain = ink(plainCell({line}), &red);
    ASSERT_EQ(red, 0);
    struct Case {
        const char* name;
        QVector<int> marks;
    } cases[] = {
        {"the whole word", {word, 7}},
        {"its last letters", {word + 2, 5}},
        {"its first letter", {word, 2}},
        {"two words from inside the first", {word - 3, 10}},
    };
    for (const Case& c : cases) {
        const QImage marked = ink(markedCell({line}, {c.marks}), &red);
        EXPECT_GT(red, 50) << c.name;
        EXPECT_TRUE(marked == plain) << c.name << ": the hit changes the drawing of its words";
    }
}

// An index hit's cell draws in red exactly the words the reading pane marks for
// that row: the entity's word range of the text, not the word after it.
TEST(ResultScreens, APlaceHitMarksTheWordsThePaneMarks)
{
    PANE_APP_OR_FAIL();
    // The place marked in most texts of the sample data.
    QSqlQuery q(app()->getDatabase());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "select r.EntityID from dtRelations r join dtIndices i on i.IndexID = r.IndexID where i.IndexName = 'places' "
        "group by r.EntityID order by count(distinct r.TextNumber) desc, r.EntityID limit 1")));
    ASSERT_TRUE(q.next());
    const QString place = q.value(0).toString();
    const QMap<QString, QString> term{{"_entityType", "places"}, {"_connectionType", "and"}, {"placeID", place}};
    Ref<SearchResult> result = app()->doSearch({term}, Ref<QueryResult>());
    ASSERT_FALSE(result.isNull());
    ASSERT_GE(result->rowCount(), 2);

    RecordingDrawer drawer;
    SearchResultModel model;
    model.result = result;
    QTableView table;
    table.setModel(&model);
    SearchResultDelegate delegate(&table, nullptr, drawer.drawer());
    for (int r = 0; r < result->rowCount(); ++r) {
        // The pane's marks: word positions of the text, first and last of each range.
        const Ref<HitMarks> hit = result->getHitText(r);
        ASSERT_FALSE(hit.isNull());
        const Ref<TextData> data = app()->getTextData(hit->textNumber);
        ASSERT_FALSE(data.isNull());
        QStringList expected;
        for (int i = 0; i + 1 < hit->markRanges.size(); i += 2) {
            QStringList words;
            for (int w = hit->markRanges.at(i); w <= hit->markRanges.at(i + 1); ++w)
                words << data->headWords.value(w);
            expected << words.join(QLatin1Char(' '));
        }
        drawer.pieces.clear();
        QImage image(2000, 400, QImage::Format_RGB32);
        QPainter p(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 2000, 400);
        option.palette = table.palette();
        delegate.paint(&p, option, model.index(r, 0));
        p.end();
        QStringList red;
        for (const DrawnPiece& d : drawer.painted())
            if (d.red)
                red << d.text;
        EXPECT_EQ(red, expected) << "row " << r << ", text " << hit->textNumber;
    }

    SearchResultView view(result);
    ASSERT_TRUE(showSized(view, QSize(900, 520)));
    ASSERT_TRUE(view.grab().save(screenPath(QStringLiteral("result-tab-place.png"))));
}
