// The reading pane on the sample data: a load fills the text, the notes, the
// chains, the takhrij and the index tables (checked against SQL over the same
// database); failures, a double start and destroying a loading pane are safe;
// the search from a selection finds its text; the look is written to a PNG.
#include "tests/testutil/panefixture.h"

#include "app/hadithapplication.h"
#include "storage/cache/textdata.h"
#include "query/engine/textrecords.h"
#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"
#include "widgets/coloredpushbutton.h"
#include "views/contentbar.h"
#include "views/hadithview.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QFontMetrics>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebKit/QWebElement>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

using namespace panetest;

namespace {

QStringList tabTitles(HadithView& pane)
{
    auto* tabs = pane.findChild<QTabWidget*>(QStringLiteral("tbwIndices"));
    QStringList out;
    for (int i = 0; tabs && i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

QTableWidget* tableOfTab(HadithView& pane, int tab)
{
    auto* tabs = pane.findChild<QTabWidget*>(QStringLiteral("tbwIndices"));
    return tabs ? qobject_cast<QTableWidget*>(tabs->widget(tab)) : nullptr;
}

// The first tile of the plain word whose text (harakat dropped) is `plain`.
int firstTileOfPlainWord(HadithView& pane, TextData& data, const QString& plain, int* lastTile)
{
    const QStringList words = data.clearedText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        if (HadithApplication::removeDiacritics(words.at(i)) != plain)
            continue;
        const int head = data.ctHeadWords.value(i);
        const QList<int>& starts = pane.textWordFirstTile();
        *lastTile = head + 1 < starts.size() ? starts.at(head + 1) - 1 : pane.textTiles().size() - 1;
        return starts.value(head, -1);
    }
    return -1;
}

QPoint centreOf(HadithView& pane, int tile)
{
    const TilePlacement& p = pane.textWidget()->placements().at(tile);
    const Tile& t = pane.textTiles().at(tile);
    return QPoint(p.x + int(t.advance() / 2), p.y + t.pixmap.height() / 2);
}

void drag(QWidget* content, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(content, Qt::LeftButton, Qt::NoModifier, from);
    for (const QPoint& p : {from + QPoint(-4, 0), to}) {
        QMouseEvent e(QEvent::MouseMove, p, content->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(content, &e);
    }
    QTest::mouseRelease(content, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

TEST(HadithView, TextTwoLoadsItsWordsNotesChainsTakhrijAndIndexTables)
{
    PANE_APP_OR_FAIL();
    HadithApplication* a = app();
    HadithView pane(nullptr, a, 2, 1);
    QSignalSpy funcs(&pane, &HadithView::setFuncsEnabled);
    QSignalSpy finished(&pane, &HadithView::initializationFinished);
    pane.setWindowTitle(pane.getTitle());
    pane.resize(1000, 700);
    pane.startInitialization();
    EXPECT_TRUE(
        a->backgroundJobNames().contains(QStringLiteral("HadithView::initializeData ( %1 )").arg(pane.getTitle())));
    EXPECT_FALSE(pane.isEnabled());
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    ASSERT_EQ(funcs.count(), 2);
    EXPECT_FALSE(funcs.at(0).at(0).toBool());
    EXPECT_TRUE(funcs.at(1).at(0).toBool());
    EXPECT_TRUE(pane.isLoaded());
    EXPECT_TRUE(pane.isEnabled());

    // Words: one first tile per head word of the text, every word tile with its picture.
    Ref<TextData> data = a->getTextData(2);
    ASSERT_FALSE(data.isNull());
    EXPECT_EQ(pane.textWordFirstTile().size(), data->headWords.size());
    int words = 0;
    for (const Tile& t : pane.textTiles())
        if (t.isWord()) {
            ++words;
            EXPECT_FALSE(t.pixmap.isNull());
        }
    EXPECT_GT(words, 40);

    // Tabs in order: notes, chains, takhrij, then the index kinds ascending.
    const QMap<qint32, qint32> tabs = pane.tabsOfKinds();
    const QStringList titles = tabTitles(pane);
    ASSERT_GE(titles.size(), 4);
    EXPECT_EQ(titles.mid(0, 3), QStringList({"الهوامش", "السلاسل", "التخريج"}));
    EXPECT_EQ(tabs.value(IndexKindsTable::Margins), 0);
    EXPECT_EQ(tabs.value(IndexKindsTable::Chains), 1);

    EXPECT_EQ(sqlCount("select count(*) from dtMarginalia where TextNumber = 2"), 2);
    QTableWidget* chains = tableOfTab(pane, tabs.value(IndexKindsTable::Chains));
    ASSERT_TRUE(chains);
    EXPECT_EQ(chains->rowCount(), sqlCount("select count(*) from dtSanadChainRel where TextNumber = 2"));
    QTableWidget* takhrij = tableOfTab(pane, tabs.value(IndexKindsTable::Connections));
    ASSERT_TRUE(takhrij);
    EXPECT_EQ(takhrij->columnCount(), 3);
    EXPECT_EQ(takhrij->rowCount(),
              sqlCount("select count(*) from dtConnections c1 join dtConnections c2 on c1.IndexID = c2.IndexID and "
                       "c1.ConnID = c2.ConnID where c1.TextNumber = 2 and c2.TextNumber <> 2"));
    // Each takhrij row is as tall as its tallest cell's text, no more.
    ASSERT_GT(takhrij->rowCount(), 0);
    const QFontMetrics takhrijFont(takhrij->font());
    for (int r = 0; r < takhrij->rowCount(); ++r) {
        int lines = 1;
        for (int c = 0; c < takhrij->columnCount(); ++c)
            if (takhrij->item(r, c))
                lines = qMax(lines, takhrij->item(r, c)->text().count(QLatin1Char('\n')) + 1);
        EXPECT_LE(takhrij->rowHeight(r), lines * takhrijFont.lineSpacing() + 12) << "row " << r;
        EXPECT_GE(takhrij->rowHeight(r), lines * takhrijFont.height()) << "row " << r;
    }
    // One table per index kind with relations, its rows the relations of that index.
    const IndexKindsTable& kinds = IndexKindsTable::instance();
    const QList<int> ids = sqlInts("select distinct IndexID from dtRelations where TextNumber = 2 order by IndexID");
    ASSERT_FALSE(ids.isEmpty());
    int kindTables = 0;
    for (int id : ids) {
        Ref<EntityProcessor> p = a->getIndexProcessor(id);
        ASSERT_FALSE(p.isNull()) << id;
        const int kind = kinds.indexOf(p->name);
        if (kind == IndexKindsTable::Connections)
            continue;
        ASSERT_TRUE(tabs.contains(kind)) << qPrintable(p->name);
        QTableWidget* table = tableOfTab(pane, tabs.value(kind));
        ASSERT_TRUE(table) << qPrintable(p->name);
        EXPECT_EQ(titles.at(tabs.value(kind)), kinds.titleAt(kind));
        EXPECT_EQ(
            table->rowCount(),
            sqlCount(QStringLiteral("select count(*) from dtRelations where TextNumber = 2 and IndexID = %1").arg(id)))
            << qPrintable(p->name);
        ++kindTables;
    }
    EXPECT_GT(kindTables, 0);
    // The index bar: one coloured toggle per kind table, in kind order; no search button.
    const QList<QWidget*> buttons = pane.indexBar()->slideBar->slideWidgets();
    ASSERT_EQ(buttons.size(), kindTables);
    for (QWidget* w : buttons) {
        auto* b = qobject_cast<ColoredPushButton*>(w);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->backColor(), HadithView::kindColours().value(b->data.toInt()));
        EXPECT_EQ(pane.markSetPositions().value(b->data.toInt()), buttons.indexOf(w) + 1);
    }
    // Checking a kind's button shows its marks and brings its table forward.
    auto* first = qobject_cast<ColoredPushButton*>(buttons.first());
    first->setChecked(true);
    EXPECT_EQ(pane.findChild<QTabWidget*>("tbwIndices")->currentIndex(), tabs.value(first->data.toInt()));

    // The notes page: an anchor per note, sigla as links, no script object but the bridge.
    QWebView* notes = pane.notesView();
    ASSERT_TRUE(notes);
    QTRY_VERIFY_WITH_TIMEOUT(!notes->page()->mainFrame()->findAllElements("a[name=margin_2]").toList().isEmpty(),
                             10000);
    const QString html = notes->page()->mainFrame()->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"ظ1\""))) << qPrintable(html.left(400));
    EXPECT_EQ(notes->page()->mainFrame()->evaluateJavaScript("typeof hv.gotoText").toString(), "undefined");
    EXPECT_EQ(notes->page()->mainFrame()->evaluateJavaScript("typeof hv.marginWVGoto").toString(), "function");

    // A double click on a takhrij row opens that row's text.
    QSignalSpy opened(&pane, &HadithView::displayText);
    emit takhrij->cellDoubleClicked(0, 2);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_NE(opened.at(0).at(0).toInt(), 0);
}

TEST(HadithView, AFailedLoadShowsTheBoxAndLeavesThePaneUsable)
{
    PANE_APP_OR_FAIL();
    for (qint32 text : {-1, 999999}) {
        HadithView pane(nullptr, app(), text, 1);
        QSignalSpy finished(&pane, &HadithView::initializationFinished);
        expectBoxes();
        ASSERT_TRUE(load(&pane)) << text;
        ASSERT_EQ(finished.count(), 1);
        EXPECT_FALSE(finished.at(0).at(0).toBool());
        EXPECT_FALSE(pane.isLoaded());
        EXPECT_TRUE(pane.isEnabled());
        EXPECT_EQ(closedBoxTexts(), QStringList({"فشلت عملية تحميل النص"})) << text;
        // Usable: the next load of a real text succeeds.
        QSignalSpy again(&pane, &HadithView::initializationFinished);
        QMetaObject::invokeMethod(&pane, "gotoText", Q_ARG(qint32, 2));
        ASSERT_TRUE(again.wait(60000) || !again.isEmpty());
        EXPECT_TRUE(again.last().at(0).toBool());
        EXPECT_EQ(pane.currentTextNumber(), 2);
    }
}

TEST(HadithView, ADoubleStartAndADestroyedLoadingPaneAreSafe)
{
    PANE_APP_OR_FAIL();
    {
        HadithView pane(nullptr, app(), 2, 1);
        QSignalSpy finished(&pane, &HadithView::initializationFinished);
        pane.startInitialization();
        pane.startInitialization(); // refused at once
        ASSERT_EQ(finished.count(), 1);
        EXPECT_FALSE(finished.at(0).at(0).toBool());
        ASSERT_TRUE(finished.wait(60000));
        QTest::qWait(50);
        ASSERT_EQ(finished.count(), 2); // one load, one end
        EXPECT_TRUE(finished.at(1).at(0).toBool());
    }
    for (int i = 0; i < 3; ++i) {
        auto* pane = new HadithView(nullptr, app(), 2 + i, 1);
        pane->startInitialization();
        delete pane; // waits for its job
    }
    QTest::qWait(20);
    SUCCEED();
}

TEST(HadithView, SearchFromTheSelectedWordsFindsTheText)
{
    PANE_APP_OR_FAIL();
    HadithApplication* a = app();
    HadithView pane(nullptr, a, 2, 1);
    pane.resize(1000, 700);
    pane.show();
    ASSERT_TRUE(load(&pane));
    ASSERT_TRUE(pane.isLoaded());
    Ref<TextData> data = a->getTextData(2);
    int lastA = -1, lastB = -1;
    const int firstA = firstTileOfPlainWord(pane, *data, QStringLiteral("الأعمال"), &lastA);
    firstTileOfPlainWord(pane, *data, QStringLiteral("بالنيات"), &lastB);
    ASSERT_GE(firstA, 0);
    ASSERT_GE(lastB, firstA);
    qRegisterMetaType<QList<QMap<QString, QString>>>("QList<QMap<QString,QString> >");
    QSignalSpy searched(&pane, &HadithView::search);

    // Nothing selected: no search, the clipboard untouched.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QMetaObject::invokeMethod(&pane, "searchWithSelectedText");
    pane.copySelectedText();
    EXPECT_EQ(searched.count(), 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    drag(pane.textWidget()->contentWidget(), centreOf(pane, firstA), centreOf(pane, lastB));
    int s = -1, e = -1;
    ASSERT_TRUE(pane.textWidget()->getSelection(&s, &e));
    QApplication::setActiveWindow(&pane);
    pane.textWidget()->setFocus();
    QTest::keyClick(pane.textWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QMetaObject::invokeMethod(&pane, "searchWithSelectedTextNoDiac");
    ASSERT_EQ(searched.count(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto request = searched.at(i).at(0).value<QList<QMap<QString, QString>>>();
        ASSERT_EQ(request.size(), 1);
        EXPECT_EQ(request.at(0).size(), 6);
        EXPECT_EQ(request.at(0).value("_connectionType"), "and");
        EXPECT_EQ(request.at(0).value("_entityType"), "text");
    }
    const auto withMarks = searched.at(0).at(0).value<QList<QMap<QString, QString>>>();
    const auto bare = searched.at(1).at(0).value<QList<QMap<QString, QString>>>();
    EXPECT_EQ(HadithApplication::removeDiacritics(withMarks.at(0).value("searchString")),
              QStringLiteral("الأعمال بالنيات"));
    EXPECT_EQ(bare.at(0).value("searchString"), QStringLiteral("الأعمال بالنيات"));

    // The application's search of that term finds text 2.
    Ref<SearchResult> result = a->doSearch(bare, Ref<QueryResult>());
    ASSERT_FALSE(result.isNull());
    bool found = false;
    for (int row = 0; row < result->rowCount(); ++row) {
        Ref<HitMarks> hit = result->getHitText(row);
        found = found || (!hit.isNull() && hit->textNumber == 2);
    }
    EXPECT_TRUE(found);

    pane.copySelectedText();
    EXPECT_EQ(QApplication::clipboard()->text(), withMarks.at(0).value("searchString"));
}

TEST(HadithView, ScreenshotOfTextTwo)
{
    PANE_APP_OR_FAIL();
    HadithView pane(nullptr, app(), 2, 1);
    pane.resize(1280, 800);
    pane.setWindowTitle(pane.getTitle());
    pane.show();
    ASSERT_TRUE(load(&pane));
    ASSERT_TRUE(pane.isLoaded());
    QWebView* notes = pane.notesView();
    ASSERT_TRUE(notes);
    QTRY_VERIFY_WITH_TIMEOUT(!notes->page()->mainFrame()->findAllElements("a[name=margin_1]").toList().isEmpty(),
                             10000);
    // The text is laid right to left: the first word's tile lies right of the second's.
    const QList<int>& starts = pane.textWordFirstTile();
    const QList<TilePlacement>& placed = pane.textWidget()->placements();
    ASSERT_GT(starts.size(), 2);
    EXPECT_GT(placed.at(starts.at(0)).x, placed.at(starts.at(1)).x);
    EXPECT_EQ(pane.textTiles().at(0).kind, Tile::NarrationWord);
    QTest::qWait(1000);
    const QString dir = qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/screens");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QImage shot = pane.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(1280, 800));
    ASSERT_TRUE(shot.save(dir + QStringLiteral("/reading-pane-2.png")));
}

// Each note of text 2 is drawn inside its own cell: no ink in a row's band
// outside its note cell, but the row's number. The plain-text second note once
// ran out to the right over the number column with its start cut off, while
// the page's own geometry still said it fitted, so the check is on pixels.
TEST(HadithView, NotesOfTextTwoStayInsideTheirRows)
{
    PANE_APP_OR_FAIL();
    HadithView pane(nullptr, app(), 2, 1);
    pane.resize(1280, 800);
    pane.show();
    ASSERT_TRUE(load(&pane));
    QWebView* notes = pane.notesView();
    ASSERT_TRUE(notes);
    QWebFrame* frame = notes->page()->mainFrame();
    QTRY_VERIFY_WITH_TIMEOUT(frame->findAllElements("a[name=margin_2]").count() == 1, 10000);
    QTest::qWait(300);

    QImage page(frame->contentsSize().expandedTo(notes->size()), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        frame->render(&painter);
    }
    const QList<QWebElement> rows = frame->findAllElements("tbody tr").toList();
    ASSERT_EQ(rows.size(), 2);
    auto ink = [&page](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    for (int r = 0; r < rows.size(); ++r) {
        const QRect row = rows.at(r).geometry();
        const QList<QWebElement> cells = rows.at(r).findAll("td").toList();
        ASSERT_EQ(cells.size(), 2);
        const QRect note = cells.at(1).geometry();
        const QRect number = cells.at(0).findFirst("img").geometry().adjusted(-2, -2, 2, 2);
        ASSERT_FALSE(number.isEmpty()) << r;
        int inside = 0, outside = 0;
        for (int y = row.top() + 2; y < row.bottom() - 1 && y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (!ink(x, y))
                    continue;
                if (x > note.left() + 1 && x < note.right() - 1)
                    ++inside;
                else if (std::abs(x - note.left()) > 2 && std::abs(x - note.right()) > 2 && !number.contains(x, y))
                    ++outside;
            }
        }
        EXPECT_GT(inside, 0) << "note " << r + 1;
        EXPECT_EQ(outside, 0) << "note " << r + 1;
    }
    const QString dir = qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/screens");
    ASSERT_TRUE(QDir().mkpath(dir));
    auto* tabs = pane.findChild<QTabWidget*>(QStringLiteral("tbwIndices"));
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(tabs->grab().save(dir + QStringLiteral("/reading-pane-2-notes.png")));
}

namespace {
class PdfOnlyDialogs : public PrintDialogs {
public:
    QString pdfFileName(QWidget*) override { return file; }
    bool choosePrinter(QWidget*, QPrinter*) override { return false; }
    void warning(QWidget*, const QString& title, const QString& text) override { warnings << title + "|" + text; }
    QString file;
    QStringList warnings;
};
} // namespace

TEST(HadithView, PrintsTheLoadedTextToPdf)
{
    PANE_APP_OR_FAIL();
    QTemporaryDir dir;
    PdfOnlyDialogs dialogs;
    dialogs.file = dir.filePath("text4.pdf");
    HadithView pane(nullptr, app(), 4, 1);
    pane.textPrinter().setDialogs(&dialogs);
    pane.print(QPrinter::A4, QStringLiteral("large"), true); // nothing loaded yet: nothing printed
    EXPECT_FALSE(QFile::exists(dialogs.file));
    ASSERT_TRUE(load(&pane));
    pane.print(QPrinter::A4, QStringLiteral("large"), true);
    EXPECT_TRUE(dialogs.warnings.isEmpty()) << qPrintable(dialogs.warnings.join("\n"));
    ASSERT_TRUE(QFileInfo(dialogs.file).size() > 1000);
    EXPECT_GE(pane.textPrinter().lastPageCount(), 2);
    // A path that cannot be written is reported, not passed over.
    dialogs.file = dir.filePath("missing/folder/text4.pdf");
    pane.print(QPrinter::A4, QStringLiteral("large"), true);
    ASSERT_EQ(dialogs.warnings.size(), 1);
    EXPECT_TRUE(dialogs.warnings.first().contains(QStringLiteral("تعذرت كتابة ملف الطباعة")));
}

// Text 15 marks "ومسجد الرسول صلى الله عليه وسلم" as a place; the blessing is
// one sign tile, the last of the mark's words. With the places button on, the
// mark's box (its band lines in the places colour) runs over that tile too.
TEST(HadithView, PlaceMarkBoxHoldsTheBlessingSignOfItsLastWords)
{
    PANE_APP_OR_FAIL();
    HadithView pane(nullptr, app(), 15, 1);
    pane.resize(1000, 600);
    pane.show();
    ASSERT_TRUE(load(&pane));
    const int placesKind = 9;
    const QColor colour = HadithView::kindColours().value(placesKind);
    ColoredPushButton* places = nullptr;
    for (QWidget* w : pane.indexBar()->slideBar->slideWidgets()) {
        auto* b = qobject_cast<ColoredPushButton*>(w);
        if (b && b->data.toInt() == placesKind)
            places = b;
    }
    ASSERT_TRUE(places);
    places->setChecked(true);
    const int g = pane.markSetPositions().value(placesKind);
    HadithWidget* widget = pane.textWidget();
    const QVector<int> ranges = widget->markRanges().at(g);
    const QList<Tile>& tiles = pane.textTiles();
    const QList<int>& starts = pane.textWordFirstTile();

    // Each mark's box spans every drawn tile of its words: sign tiles included.
    ASSERT_EQ(ranges.size(), 6) << "three places in text 15";
    int signTile = -1;
    for (int slot = 0; slot < ranges.size(); slot += 2) {
        const int first = ranges.at(slot), last = ranges.at(slot + 1);
        ASSERT_GE(first, 0) << slot;
        const int nextDrawn = [&] {
            int t = last + 1;
            while (t < tiles.size() && tiles.at(t).kind == Tile::Spacer)
                ++t;
            return t;
        }();
        for (int t = first; t <= last; ++t) {
            if (tiles.at(t).kind == Tile::Mark)
                signTile = t;
        }
        // The next drawn tile starts a word that is no part of the mark.
        if (nextDrawn < tiles.size()) {
            EXPECT_TRUE(starts.contains(nextDrawn)) << "mark " << slot / 2 << " stops inside a word at tile " << last;
        }
    }
    ASSERT_NE(signTile, -1) << "the blessing sign lies inside the second mark";
    EXPECT_EQ(signTile, ranges.at(3)) << "the sign is the second mark's last tile";

    // On screen: the band's top line in the places colour crosses the sign's cell.
    QTest::qWait(200);
    const QImage shot = widget->contentWidget()->grab().toImage();
    const TilePlacement& p = widget->placements().at(signTile);
    int lineTop = -1;
    for (const TextLine& line : widget->lines()) {
        if (line.firstTile <= signTile && signTile < line.firstTile + line.tileCount)
            lineTop = int(line.top);
    }
    ASSERT_GE(lineTop, 0);
    const int bandY = lineTop + 2 + g;
    int inColour = 0;
    for (int x = p.cellX + 1; x < p.cellX + p.cellWidth - 1; ++x)
        inColour += QColor(shot.pixel(x, bandY)) == colour;
    EXPECT_GE(inColour, p.cellWidth - 2) << "band line over the sign's cell at y " << bandY;
    const QString dir = qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/screens");
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(pane.grab().save(dir + QStringLiteral("/reading-pane-15-places.png")));
}

namespace {
// The tooltip's label, when one is shown.
QLabel* shownToolTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel*>(w);
    return nullptr;
}
} // namespace

// The hover tables of the strange words of text 3 show all their rows, the
// source line last: laid out at the tip's own width and font, each table's
// height and ink fit inside the shown tip, at several tooltip font sizes.
TEST(HadithView, StrangeWordHoverTableShowsItsLastLine)
{
    PANE_APP_OR_FAIL();
    HadithView pane(nullptr, app(), 3, 1);
    pane.resize(1000, 600);
    pane.show();
    ASSERT_TRUE(load(&pane));
    const int strangeKind = 8;
    for (QWidget* w : pane.indexBar()->slideBar->slideWidgets()) {
        auto* b = qobject_cast<ColoredPushButton*>(w);
        if (b && b->data.toInt() == strangeKind)
            b->setChecked(true);
    }
    HadithWidget* widget = pane.textWidget();
    const QVector<int> ranges = widget->markRanges().at(pane.markSetPositions().value(strangeKind));
    ASSERT_EQ(ranges.size(), 6) << "three strange words in text 3";
    QTest::qWait(200);
    QWidget* content = widget->contentWidget();
    const QString dir = qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/screens");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QFont before = QToolTip::font();
    for (qreal points : {before.pointSizeF(), 8.5, 9.0, 11.0, 13.0}) {
        QFont font = before;
        font.setPointSizeF(points);
        QToolTip::setFont(font);
        QToolTip::hideText();
        QTest::qWait(50);
        for (int slot = 0; slot < ranges.size(); slot += 2) {
            const QPoint at = centreOf(pane, ranges.at(slot));
            QMouseEvent move(QEvent::MouseMove, at, content->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(content, &move);
            QLabel* tip = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((tip = shownToolTip()) != nullptr, 5000);
            QTest::qWait(100);
            const QString html = tip->text();
            ASSERT_TRUE(html.contains(QStringLiteral("النهاية فى غريب الحديث والأثر"))) << qPrintable(html);

            // The label lays its text out with no document margin inside its margin.
            QTextDocument doc;
            doc.setDocumentMargin(0);
            doc.setDefaultFont(tip->font());
            doc.setHtml(html);
            const QRect contents = tip->contentsRect();
            const QRect text = contents.adjusted(tip->margin(), tip->margin(), -tip->margin(), -tip->margin());
            doc.setTextWidth(text.width());
            EXPECT_LE(doc.size().height(), text.height() + 0.5) << points << " pt, mark " << slot / 2;
            QImage ink(text.width(), text.height() + 40, QImage::Format_RGB32);
            ink.fill(Qt::white);
            {
                QPainter painter(&ink);
                doc.drawContents(&painter);
            }
            int inkBottom = -1;
            for (int y = 0; y < ink.height(); ++y) {
                for (int x = 0; x < ink.width(); ++x) {
                    if (qGray(ink.pixel(x, y)) < 200)
                        inkBottom = y;
                }
            }
            EXPECT_GT(inkBottom, text.height() / 2);
            EXPECT_LE(text.top() + inkBottom, contents.bottom()) << points << " pt, mark " << slot / 2;
            if (points == before.pointSizeF()) {
                ASSERT_TRUE(tip->grab().save(dir + QStringLiteral("/hover-strange-word-%1.png").arg(slot / 2 + 1)));
            }
        }
    }
    QToolTip::setFont(before);
    QToolTip::hideText();
}

// Text 2 printed (A4, large words, read back at 96 dpi by pdftoppm) beside the
// pane's drawing of the same text, for the eye: one picture with the top of
// page 1 on the left and the pane's lines on the right.
TEST(HadithView, PrintedPageBesideThePane)
{
    PANE_APP_OR_FAIL();
    QTemporaryDir dir;
    PdfOnlyDialogs dialogs;
    dialogs.file = dir.filePath("text2.pdf");
    HadithView pane(nullptr, app(), 2, 1);
    pane.resize(900, 1100);
    pane.textPrinter().setDialogs(&dialogs);
    pane.show();
    ASSERT_TRUE(load(&pane));
    pane.print(QPrinter::A4, QStringLiteral("large"), true);
    ASSERT_TRUE(dialogs.warnings.isEmpty()) << qPrintable(dialogs.warnings.join("\n"));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {"-r", "96", "-png", "-f", "1", "-l", "1", dialogs.file, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().constData();
    const QStringList pages = QDir(dir.path()).entryList({"page*.png"});
    ASSERT_EQ(pages.size(), 1);
    const QImage page(dir.filePath(pages.first()));
    ASSERT_FALSE(page.isNull());
    QTest::qWait(300);
    const QImage text = pane.textWidget()->viewport()->grab().toImage();
    const int height = qMax(text.height(), page.height() / 2);
    QImage both(page.width() + 10 + text.width(), height, QImage::Format_RGB32);
    both.fill(QColor(128, 128, 128));
    {
        QPainter painter(&both);
        painter.drawImage(0, 0, page, 0, 0, page.width(), height);
        painter.drawImage(page.width() + 10, 0, text);
    }
    const QString screens = qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/screens");
    ASSERT_TRUE(QDir().mkpath(screens));
    ASSERT_TRUE(both.save(screens + QStringLiteral("/print-beside-pane-2.png")));
}
