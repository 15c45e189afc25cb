/*
 * Checks a bar made of a scrolling strip and two arrow buttons, then the strip by itself. The bar
 * tests cover the order of the children for each mode and how the buttons follow the strip's
 * scroll value and range. The strip tests cover its layout, clearing, height and wheel handling.
 * Scroll ranges exist only after layout events have run, so tests that scroll show the widget and
 * call settle() first.
 */
#include "views/contentbar.h"
#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

class ContentBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testutil::ensureWidgetApp(); }
};

QWidget* block(int w, int h)
{
    auto* b = new QWidget;
    b->setFixedSize(w, h);
    return b;
}

// Handling one round of events can post further ones, such as a resize that asks for a new layout,
// so several rounds are run before a scroll range is read.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST_F(ContentBarTest, LayoutModeOrdersTheChildren)
{
    for (int mode : {1, 2, 3}) {
        ContentBar bar(nullptr, mode);
        QLayout* box = bar.layout();
        ASSERT_EQ(box->count(), 3) << mode;
        QList<QWidget*> order;
        for (int i = 0; i < 3; ++i)
            order << box->itemAt(i)->widget();
        QList<QWidget*> expected;
        if (mode == 1)
            expected = {bar.nextButton, bar.slideBar, bar.prevButton};
        else if (mode == 2)
            expected = {bar.nextButton, bar.prevButton, bar.slideBar};
        else
            expected = {bar.slideBar, bar.nextButton, bar.prevButton};
        EXPECT_EQ(order, expected) << mode;
        EXPECT_EQ(bar.slideBar->parentWidget(), &bar);
    }
    // An unknown mode is accepted but leaves the layout without items.
    ContentBar empty(nullptr, 7);
    EXPECT_EQ(empty.layout()->count(), 0);

    ContentBar byDefault(nullptr);
    EXPECT_EQ(byDefault.mode(), 3);
    EXPECT_EQ(byDefault.layout()->itemAt(0)->widget(), byDefault.slideBar);
    EXPECT_EQ(byDefault.nextButton->width(), 16);
    EXPECT_TRUE(byDefault.nextButton->autoRepeat());
    EXPECT_EQ(byDefault.nextButton->autoRepeatInterval(), 10);
}

TEST_F(ContentBarTest, ArrowButtonsFollowTheStripsScrollRange)
{
    ContentBar bar(nullptr, 1);
    bar.resize(200, 40);
    bar.show();
    // One block of 30 fits into the bar's 200 pixels, so there is nothing to scroll and both
    // buttons are off.
    bar.slideBar->addWidget(block(30, 20));
    settle();
    QScrollBar* h = bar.slideBar->horizontalScrollBar();
    EXPECT_EQ(h->maximum(), 0);
    EXPECT_FALSE(bar.nextButton->isEnabled());
    EXPECT_FALSE(bar.prevButton->isEnabled());

    // The strip now needs at least 30 + 4 * 100 = 430 pixels, more than the bar's 200, which gives
    // it a scroll range.
    for (int i = 0; i < 4; ++i)
        bar.slideBar->addWidget(block(100, 20));
    settle();
    ASSERT_GT(h->maximum(), 0);
    EXPECT_EQ(h->value(), 0);
    // prevButton raises the scroll value and nextButton lowers it, so at value 0 only prevButton
    // has somewhere to go.
    EXPECT_TRUE(bar.prevButton->isEnabled());
    EXPECT_FALSE(bar.nextButton->isEnabled());

    QTest::mouseClick(bar.prevButton, Qt::LeftButton);
    EXPECT_EQ(h->value(), 6);
    EXPECT_TRUE(bar.nextButton->isEnabled());

    h->setValue(3);
    QTest::mouseClick(bar.nextButton, Qt::LeftButton);
    EXPECT_EQ(h->value(), 0) << "clamped, not -3";
    EXPECT_FALSE(bar.nextButton->isEnabled());

    // Two pixels before the end a step of 6 would overshoot; the value stops at the maximum and
    // prevButton goes off.
    h->setValue(h->maximum() - 2);
    QTest::mouseClick(bar.prevButton, Qt::LeftButton);
    EXPECT_EQ(h->value(), h->maximum());
    EXPECT_FALSE(bar.prevButton->isEnabled());
    EXPECT_TRUE(bar.nextButton->isEnabled());
}

TEST_F(ContentBarTest, AddWidgetKeepsOneTrailingSpacer)
{
    SlideBar2 strip;
    QList<QWidget*> added;
    for (int i = 0; i < 3; ++i) {
        added << block(10, 10);
        strip.addWidget(added.last());
        QHBoxLayout* l = strip.stripLayout();
        // With i + 1 widgets there are i + 2 items: adding the third widget must give 4, not 6, so
        // the spacer may not pile up with each call.
        ASSERT_EQ(l->count(), i + 2);
        for (int k = 0; k <= i; ++k)
            EXPECT_EQ(l->itemAt(k)->widget(), added.at(k));
        QSpacerItem* spacer = l->itemAt(i + 1)->spacerItem();
        ASSERT_NE(spacer, nullptr);
        EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    }
    EXPECT_EQ(strip.slideWidgets(), added);
    EXPECT_EQ(added.first()->parentWidget(), strip.widget());
}

TEST_F(ContentBarTest, ClearDisposesOfTheWidgetsAndResetsTheScroll)
{
    // Clearing an empty strip is allowed, and afterwards the layout holds not even a spacer.
    SlideBar2 empty;
    empty.clear();
    EXPECT_EQ(empty.stripLayout()->count(), 0);
    EXPECT_EQ(empty.horizontalScrollBar()->value(), 0);

    SlideBar2 strip;
    strip.resize(100, 30);
    strip.show();
    QPointer<QWidget> a = block(200, 10);
    QPointer<QWidget> b = block(200, 10);
    strip.addWidget(a);
    strip.addWidget(b);
    settle();
    strip.horizontalScrollBar()->setValue(50);
    ASSERT_EQ(strip.horizontalScrollBar()->value(), 50);
    strip.clear();
    EXPECT_EQ(strip.stripLayout()->count(), 0);
    EXPECT_TRUE(strip.slideWidgets().isEmpty());
    EXPECT_EQ(strip.horizontalScrollBar()->value(), 0);
    // Deferred deletions are not run by a plain sendPostedEvents() here, so they are asked for by
    // type. The QPointers turn null once the widgets are really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());

    // The strip can be refilled after a clear.
    strip.addWidget(block(10, 10));
    EXPECT_EQ(strip.stripLayout()->count(), 2);
}

TEST_F(ContentBarTest, MinimumHeightFollowsTheTallestWidgetButAtLeast16)
{
    SlideBar2 low;
    low.addWidget(block(10, 8));
    low.addWidget(block(10, 5));
    // The tallest widget is 8 high, below the floor of 16, so the height is 16 + 4 = 20.
    EXPECT_EQ(low.minimumSizeHint(), QSize(20, 16 + 4));

    SlideBar2 tall;
    tall.addWidget(block(10, 8));
    auto* big = new QWidget;
    big->setMinimumSize(10, 30);
    auto* inner = new QHBoxLayout(big);
    inner->addWidget(block(5, 30));
    tall.addWidget(big);
    // This widget's hint comes from its inner layout, whose margins depend on the style, so the
    // expected height is read from it and not written as a number.
    EXPECT_EQ(tall.minimumSizeHint().height(), big->minimumSizeHint().height() + 4);
}

TEST_F(ContentBarTest, WheelSlidesTheStripByHalfTheDelta)
{
    SlideBar2 strip;
    strip.resize(100, 30);
    strip.show();
    strip.addWidget(block(600, 10));
    settle();
    QScrollBar* h = strip.horizontalScrollBar();
    h->setValue(100);
    // The spy starts after setValue(100), so that change is not among the three it must see.
    QSignalSpy scrolls(&strip, &SlideBar2::scrollChanged);
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(50, 15), strip.mapToGlobal(QPoint(50, 15)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip.viewport(), &e);
    };
    wheel(120);
    // 120 / 2 = 60 is added to 100; the two opposite turns then give 160 - 60 - 60 = 40.
    EXPECT_EQ(h->value(), 160);
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(h->value(), 40);
    EXPECT_GE(scrolls.count(), 3);
}

} // namespace
