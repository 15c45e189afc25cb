/*
 * Checks that a table model reads through to a list it does not own, and that the result delegate
 * paints marked spans red and keeps its size hint within the view. The painting cases go through a
 * helper that draws one cell into an image and reduces it to a string of colour runs, so they
 * compare the order of colours and not the shapes of letters. The fixture supplies the application
 * object that the views, fonts and painter need.
 */
#include "mainwindow/review/itemmodels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace {

// The review cases of this program start applications of their own, so this
// suite's widget application ends with the suite.
class ItemModelsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // If an application exists already it is left alone: `app` stays null and the teardown
        // deletes nothing.
        if (!QCoreApplication::instance())
            app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }

private:
    // QApplication keeps a reference to argc and the argv pointer for its whole life, so these are
    // static and not locals of the setup.
    static inline int argc = 1;
    static inline char name[] = "mainwindow_review_tests";
    static inline char* argv[] = {name, nullptr};
    static inline QApplication* app = nullptr;
};

const QStringList kHeaders = {QStringLiteral("الاسم"), QStringLiteral("العدد")};
const QList<QStringList> kRows = {
    {QStringLiteral("abu bakr"), "3"},
    {QStringLiteral("Abu Huraira"), "7"},
    {QStringLiteral("umar"), "2"},
    {QStringLiteral("ibn abbas"), "5"},
};

TEST_F(ItemModelsTest, TableItemsModelReadsTheOwnersListLive)
{
    QList<QStringList> list = kRows.mid(0, 2);
    TableItemsModel m(kHeaders, &list);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), QStringLiteral("Abu Huraira"));
    // The append goes past the model, with no signal or reset; the count still goes from 2 to 3
    // because the model asks the list at each call.
    list.append({QStringLiteral("anas"), "1"});
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(2, 1)).toString(), QStringLiteral("1"));
    EXPECT_EQ(m.headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::ToolTipRole).isValid());
}

// Colour runs of a painted cell from right to left: 'k' black, 'r' red.
QString runsRightToLeft(const QString& text)
{
    QTableView view;
    view.resize(600, 200);
    QFont font = view.font();
    font.setPixelSize(20);
    view.setFont(font);
    ResultDelegate delegate(&view);
    ItemsModel model({"c"}, {{text}});
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 560, 30);
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    option.direction = Qt::RightToLeft;
    QImage img(560, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setLayoutDirection(Qt::RightToLeft);
    delegate.paint(&p, option, model.index(0, 0));
    p.end();
    QString runs;
    // Red wins over black within a column, whatever their order from top to bottom. White columns
    // leave `c` null and are skipped, so the gaps between letters do not split a run.
    for (int x = img.width() - 1; x >= 0; --x) {
        QChar c;
        for (int y = 0; y < img.height(); ++y) {
            const QRgb px = img.pixel(x, y);
            if (qRed(px) > 150 && qGreen(px) < 90 && qBlue(px) < 90)
                c = 'r';
            else if (qRed(px) < 90 && qGreen(px) < 90 && qBlue(px) < 90 && c.isNull())
                c = 'k';
        }
        if (!c.isNull() && (runs.isEmpty() || runs.back() != c))
            runs += c;
    }
    return runs;
}

TEST_F(ItemModelsTest, DelegatePaintsMarkedSpansRedFromRightToLeft)
{
    EXPECT_EQ(runsRightToLeft("aaaa$MMMM#bbbb$NNNN#cccc"), QStringLiteral("krkrk"));
    EXPECT_EQ(runsRightToLeft("$MMMM#"), QStringLiteral("r"));
    EXPECT_EQ(runsRightToLeft("plain # text"), QStringLiteral("k"));
    EXPECT_EQ(runsRightToLeft("$MMMM#x"), QStringLiteral("rk")) << "one character after the last '#'";
    EXPECT_EQ(runsRightToLeft("aaaa$MMMM"), QStringLiteral("kr")) << "an unclosed span ends the loop";
}

TEST_F(ItemModelsTest, DelegateSizeIsCappedByTheViewAndOneLineHigh)
{
    QTableView view;
    view.resize(300, 200);
    ResultDelegate delegate(&view);
    ItemsModel model({"c"}, {{QString(200, QLatin1Char('w'))}, {"ab"}});
    QStyleOptionViewItem option;
    option.fontMetrics = QFontMetrics(view.font());
    const int lh = QFontMetrics(view.font()).height();
    // The long text is far wider than the view, so the hint is the cap: 200 for a view 300 wide.
    EXPECT_EQ(delegate.sizeHint(option, model.index(0, 0)), QSize(200, lh));
    const QSize small = delegate.sizeHint(option, model.index(1, 0));
    EXPECT_EQ(small, QSize(option.fontMetrics.horizontalAdvance("ab"), lh));
    // An invalid index has no text to measure, yet still gets the height of a line.
    EXPECT_EQ(delegate.sizeHint(option, QModelIndex()), QSize(0, lh));
}

} // namespace
