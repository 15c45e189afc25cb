// The slide bar: items in a row, the spacer behind them, the slide buttons that
// follow the scroll position, and the highlight records.
#include "views/slidebar.h"

#include "widgets/draggablescrollarea.h"
#include "tests/testutil/widgetapp.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The labels have a fixed size, so tests can reckon scroll ranges and heights from them, and their
// texts let row() describe the layout as a list of strings.
class SlideBarTest : public ::testing::Test {
protected:
    void SetUp() override { testutil::ensureWidgetApp(); }

    static QLabel* item(const QString& text, int width = 60)
    {
        auto* l = new QLabel(text);
        l->setFixedSize(width, 24);
        return l;
    }
    // The widget standing in each column of the row, then what stands behind them.
    static QStringList row(SlideBar& bar)
    {
        QStringList out;
        QGridLayout* g = bar.layoutOfItems();
        // A grid layout does not lower its column count when items are taken out, so empty columns
        // at the end are dropped below. A gap between items stays in the result as "-" and makes
        // the comparison fail.
        for (int c = 0; c < g->columnCount(); ++c) {
            QLayoutItem* it = g->itemAtPosition(0, c);
            if (!it)
                out << "-";
            else if (it->spacerItem())
                out << "spacer";
            else
                out << static_cast<QLabel*>(it->widget())->text();
        }
        while (!out.isEmpty() && out.last() == "-")
            out.removeLast();
        return out;
    }
};

} // namespace

TEST_F(SlideBarTest, NewBarIsEmptyWithItsIconsAndBothButtonsOff)
{
    SlideBar bar;
    bar.resize(300, 40);
    bar.show();
    EXPECT_EQ(bar.count(), 0);
    EXPECT_EQ(bar.takeLastItem(), nullptr);
    // The spacer is there from the start, before any item is added.
    EXPECT_EQ(row(bar), QStringList{"spacer"});
    EXPECT_FALSE(bar.nextButton()->isEnabled());
    EXPECT_FALSE(bar.backButton()->isEnabled());
    // The arrows are compiled in.
    EXPECT_FALSE(bar.nextButton()->icon().isNull());
    EXPECT_FALSE(bar.backButton()->icon().isNull());
    EXPECT_FALSE(QPixmap(QStringLiteral(":/Velmora/Resources/next.png")).isNull());
    EXPECT_FALSE(QPixmap(QStringLiteral(":/Velmora/Resources/back.png")).isNull());
    EXPECT_TRUE(bar.nextButton()->autoRepeat());
    EXPECT_EQ(bar.nextButton()->autoRepeatInterval(), 1);
    EXPECT_EQ(bar.area()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(SlideBarTest, ItemsStandInColumnsBeforeTheSpacer)
{
    SlideBar bar;
    QLabel* a = item("a");
    bar.addItem(a);
    bar.addItem(nullptr);
    // Null entries are skipped and take no column, so five additions with two nulls give three
    // items side by side.
    bar.addItems({item("b"), nullptr, item("c")});
    EXPECT_EQ(bar.count(), 3);
    EXPECT_EQ(row(bar), (QStringList{"a", "b", "c", "spacer"}));
    EXPECT_EQ(bar.itemAt(0), a);
    EXPECT_EQ(bar.indexOf(a), 0);
    EXPECT_EQ(bar.indexOf(nullptr), -1);

    QWidget* last = bar.takeLastItem();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(static_cast<QLabel*>(last)->text(), "c");
    // The taken widget still has a parent, so it would go with that parent; deleting it by hand at
    // the end is allowed because a child removes itself from its parent.
    EXPECT_NE(last->parentWidget(), nullptr); // kept, not deleted
    EXPECT_EQ(bar.count(), 2);
    EXPECT_EQ(row(bar), (QStringList{"a", "b", "spacer"}));
    bar.addItem(item("d"));
    // The new item takes the column that became free, and the spacer moves behind it again.
    EXPECT_EQ(row(bar), (QStringList{"a", "b", "d", "spacer"}));
    delete last;
}

TEST_F(SlideBarTest, SlidingMovesByFourAndTheButtonsFollowTheEnds)
{
    SlideBar bar;
    for (int i = 0; i < 12; ++i)
        bar.addItem(item(QString::number(i), 80));
    bar.resize(250, 40);
    bar.show();
    QApplication::processEvents();
    QScrollBar* h = bar.area()->horizontalScrollBar();
    // Twelve items of 80 need at least 960 pixels in a bar of 250, which leaves ample range for
    // the steps below.
    ASSERT_GT(h->maximum(), 100);
    EXPECT_EQ(h->value(), 0);
    EXPECT_FALSE(bar.nextButton()->isEnabled());
    // backButton raises the scroll value and nextButton lowers it, so at 0 only backButton is on.
    EXPECT_TRUE(bar.backButton()->isEnabled());

    bar.backButton()->click();
    EXPECT_EQ(h->value(), 4);
    EXPECT_TRUE(bar.nextButton()->isEnabled());
    bar.nextButton()->click();
    EXPECT_EQ(h->value(), 0);
    // From two pixels before the end, a step of 4 is cut to 2, and reaching the maximum turns
    // backButton off.
    h->setValue(h->maximum() - 2);
    bar.backButton()->click(); // clamped at the end
    EXPECT_EQ(h->value(), h->maximum());
    EXPECT_FALSE(bar.backButton()->isEnabled());
    EXPECT_TRUE(bar.nextButton()->isEnabled());

    // Clearing scrolls back, leaves only the spacer and deletes the items later.
    QPointer<QWidget> first = bar.itemAt(0);
    bar.highlightOn(first, Qt::red);
    bar.clear();
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(bar.count(), 0);
    EXPECT_EQ(row(bar), QStringList{"spacer"});
    EXPECT_EQ(bar.highlightRecords().size(), 1); // records are left as they are
    // The items are deleted through deferred events, which are run here by type; until then the
    // pointer would still be set.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST_F(SlideBarTest, HighlightRecords)
{
    SlideBar bar;
    QLabel* a = item("a");
    QLabel* b = item("b");
    bar.addItems({a, b});
    QLabel outside("x");
    // A widget that is not an item of the bar is refused and leaves no record.
    EXPECT_FALSE(bar.highlightOn(&outside, Qt::red));
    EXPECT_TRUE(bar.highlightOn(a, Qt::red));
    // Colours are compared by value, so the spelled-out red equals Qt::red and adds nothing.
    EXPECT_FALSE(bar.highlightOn(a, QColor(255, 0, 0))); // the same colour again
    EXPECT_TRUE(bar.highlightOn(a, Qt::blue));
    EXPECT_TRUE(bar.highlightOn(b, Qt::red));
    // A different colour adds a record beside the old one: a with red, a with blue, b with red.
    EXPECT_EQ(bar.highlightRecords().size(), 3);
    EXPECT_FALSE(bar.highlightOff(&outside));
    // One call removes one record, the oldest of that item, so blue remains for a and a second
    // call is needed to clear it.
    EXPECT_TRUE(bar.highlightOff(a)); // the first record of a
    ASSERT_EQ(bar.highlightRecords().size(), 2);
    EXPECT_EQ(bar.highlightRecords().at(0).first, a);
    EXPECT_EQ(bar.highlightRecords().at(0).second, QColor(Qt::blue));
    EXPECT_TRUE(bar.highlightOff(a));
    EXPECT_FALSE(bar.highlightOff(a));
}

TEST_F(SlideBarTest, HeightIsFixedToTheTallestPartAfterAResize)
{
    SlideBar bar;
    auto* tall = new QLabel("tall");
    tall->setFixedSize(50, 70);
    bar.addItems({item("a"), tall});
    bar.resize(300, 120);
    bar.show();
    // The height gets fixed some time after the show, so this polls for up to 50 * 5 = 250 ms.
    // QWIDGETSIZE_MAX is Qt's value for no limit.
    for (int i = 0; i < 50 && bar.maximumHeight() == QWIDGETSIZE_MAX; ++i)
        QTest::qWait(5);
    ASSERT_NE(bar.maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(bar.minimumHeight(), bar.maximumHeight());
    int l, t, r, btm;
    bar.layout()->getContentsMargins(&l, &t, &r, &btm);
    // A layout can report a negative spacing, which is counted as 0 here.
    const int base = std::max(bar.layout()->spacing(), 0) + t + btm - 4;
    // The tall label of 70 decides, not the item of 24. The check is a lower bound, as the bar may
    // be higher than its items need.
    EXPECT_GE(bar.maximumHeight(), base + 70);
    EXPECT_EQ(bar.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
}
