// The strip of the search page and its parts: the vertical flow layout, the
// scrolling strip with its hand-dragged scroll area, and the close cross.
#include "searchui/scrollingwidget.h"
#include "searchui/vflowlayout.h"
#include "searchui/xpushbutton.h"
#include "tests/searchui/querywidgets/uihelpers.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A plain item of a fixed size hint.
class FixedItem : public QWidgetItem {
public:
    FixedItem(QWidget* w, int h) : QWidgetItem(w), h(h) {}
    QSize sizeHint() const override { return QSize(10, h); }
    // Differs from the size hint in both directions, so a test can tell which of the two a layout
    // has used.
    QSize minimumSize() const override { return QSize(7, h / 2); }
    // QWidgetItem reports an item as empty when its widget is hidden or a window, as the shared
    // host is. Overriding it leaves the height of 0 as the mark of an empty item.
    bool isEmpty() const override { return false; }
    // Keeps the rectangle and does not move the widget, because several items stand for the same
    // host.
    void setGeometry(const QRect& r) override { placed = r; }
    QRect geometry() const override { return placed; }
    int h;
    // A value that no layout pass in these tests produces, so an item that was not placed can be
    // recognised.
    QRect placed{-5, -5, 0, 0};
};

class StripTest : public ::testing::Test {
protected:
    void SetUp() override { testutil::ensureWidgetApp(testutil::kArabicLocale); }
};

} // namespace

TEST_F(StripTest, FlowLayoutStacksAtFullWidthAndSkipsEmptyItems)
{
    struct Case {
        QList<int> heights;
        int spacing;
        QList<int> ys;
        int total; // spacing added below
    };
    // First case: the item of 30 sits at 0, and with the spacing of 7 the next place is 37. The
    // empty item is put there but uses neither height nor spacing, so the item of 20 gets 37 too
    // and the total is 57, with no spacing after the last one.
    const QList<Case> cases{
        {{30, 0, 20}, 7, {0, 37, 37}, 57},
        {{0, 0, 15}, 4, {0, 0, 0}, 15},
        {{10, 10, 0}, 0, {0, 10, 20}, 20},
        {{25}, 9, {0}, 25},
    };
    for (const Case& c : cases) {
        QWidget host;
        VFlowLayout layout(c.spacing);
        QList<FixedItem*> items;
        for (int h : c.heights) {
            auto* item = new FixedItem(&host, h);
            items << item;
            layout.addItem(item);
        }
        // Measuring places nothing and gives what a real pass gives.
        EXPECT_EQ(layout.heightForWidth(200), c.total);
        // heightForWidth has to be free of side effects, as Qt may ask for it at any time without
        // wanting the items moved.
        for (FixedItem* item : items)
            EXPECT_EQ(item->placed, QRect(-5, -5, 0, 0));
        // The height of 999 is not shared out: each item takes the full width and keeps the height
        // of its hint.
        layout.setGeometry(QRect(0, 0, 200, 999));
        for (int i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->placed, QRect(0, c.ys[i], 200, c.heights[i])) << i;
        }
        // A rectangle off the origin shifts the places, not the height.
        layout.setGeometry(QRect(3, 40, 120, 10));
        // For the first case this is (3, 77): the rectangle's top of 40 plus the place of 37 found
        // before.
        EXPECT_EQ(items.last()->placed.topLeft(), QPoint(3, 40 + c.ys.last()));
        EXPECT_EQ(layout.heightForWidth(120), c.total);
    }
}

TEST_F(StripTest, FlowLayoutItemAccessAndSizes)
{
    VFlowLayout empty(5);
    EXPECT_EQ(empty.heightForWidth(300), 0);
    // A layout without items answers with an invalid size, QSize's default, and not with zero.
    EXPECT_EQ(empty.minimumSize(), QSize(-1, -1));
    EXPECT_EQ(empty.sizeHint(), QSize(-1, -1));
    EXPECT_TRUE(empty.hasHeightForWidth());
    EXPECT_EQ(empty.expandingDirections(), Qt::Vertical);

    QWidget host;
    VFlowLayout layout(&host, 3, 2);
    // Heights of 40 and 12 have minimums of 20 and 6. The layout takes the larger one, not their
    // sum, and adds the margin of 3 on both sides, which gives 26; the width is 7 + 6 in the same
    // way.
    layout.addItem(new FixedItem(&host, 40));
    layout.addItem(new FixedItem(&host, 12));
    EXPECT_EQ(layout.count(), 2);
    EXPECT_EQ(layout.itemAt(-1), nullptr);
    EXPECT_EQ(layout.itemAt(2), nullptr);
    EXPECT_EQ(layout.takeAt(-1), nullptr);
    EXPECT_EQ(layout.takeAt(2), nullptr);
    // The widest and tallest minimum, with the margin on both sides.
    EXPECT_EQ(layout.minimumSize(), QSize(7 + 6, 20 + 6));
    // takeAt hands the item over to the caller, so the unique_ptr deletes it.
    std::unique_ptr<QLayoutItem> taken(layout.takeAt(0));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->sizeHint().height(), 40);
    EXPECT_EQ(layout.count(), 1);
}

namespace {
// Returns a label without a parent, meant to be pushed into a strip. The fixed height makes the
// expected sum exact whatever the font is.
QLabel* block(int height, const QString& text = QString())
{
    auto* l = new QLabel(text);
    l->setFixedHeight(height);
    l->setFrameShape(QFrame::Box);
    return l;
}
} // namespace

TEST_F(StripTest, StripFollowsTheHeightsAndWidthOfItsWidgets)
{
    ScrollingWidget strip;
    strip.resize(300, 200);
    strip.show();
    QLabel* a = block(60);
    QLabel* b = block(80);
    strip.PushWidget(a);
    strip.PushWidget(b);
    // The spacing is read from the layout, so the expected heights follow a changed default.
    const int s = strip.layoutOfContents()->spacing();
    QWidget* viewport = strip.handScrollArea()->viewport();
    // The width is that of the viewport, not of the strip, because frame and scroll bar take their
    // share of the strip.
    EXPECT_EQ(strip.contents()->size(), QSize(viewport->width(), 60 + s + 80));

    // A pushed widget that grows makes the contents taller, through the filter.
    b->setFixedHeight(120);
    // The change of height reaches the strip through events, so they have to run before the
    // contents are measured.
    QApplication::processEvents();
    EXPECT_EQ(strip.contents()->height(), 60 + s + 120);

    // A hidden widget takes no height.
    a->hide();
    strip.ContentsSizeChanged();
    // The spacing disappears along with the hidden widget: 120, not 120 plus the spacing.
    EXPECT_EQ(strip.contents()->height(), 120);
    a->show();
    // Brings both widgets back into the flow before the resize is tested.
    strip.ContentsSizeChanged();

    // Widening reflows to the new viewport; there is never a horizontal bar.
    strip.resize(420, 200);
    QApplication::processEvents();
    EXPECT_EQ(strip.contents()->width(), viewport->width());
    // More than the strip's former width, which shows that the viewport really grew and the
    // comparison above is not between two old values.
    EXPECT_GT(viewport->width(), 300);
    EXPECT_EQ(b->width(), viewport->width());
    EXPECT_FALSE(strip.handScrollArea()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(strip.handScrollArea()->verticalScrollBar()->isVisible());

    // Reset keeps the first and the last item.
    QLabel* c = block(10);
    strip.PushWidget(c);
    // Of a, b and c the middle one goes. Its pointer is not used after this call, since Reset may
    // have deleted it.
    strip.Reset();
    ASSERT_EQ(strip.layoutOfContents()->count(), 2);
    EXPECT_EQ(strip.layoutOfContents()->itemAt(0)->widget(), a);
    EXPECT_EQ(strip.layoutOfContents()->itemAt(1)->widget(), c);
}

TEST_F(StripTest, ScrollToEndShowsTheLastOfManyWidgets)
{
    ScrollingWidget strip;
    strip.resize(300, 200);
    strip.show();
    QList<QLabel*> blocks;
    for (int i = 0; i < 40; ++i) {
        blocks << block(90, QString::number(i));
        strip.PushWidget(blocks.last());
    }
    // Far more than one page of wheel travel.
    ASSERT_GT(strip.contents()->height(), 20 * strip.handScrollArea()->viewport()->height());
    // True only if the widget lies wholly inside the viewport; a block of 90 fits into the view of
    // about 200.
    auto visibleIn = [&](QWidget* w) {
        QWidget* viewport = strip.handScrollArea()->viewport();
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        return viewport->rect().contains(r);
    };
    strip.ScrollToEnd();
    EXPECT_TRUE(visibleIn(blocks.last()));
    EXPECT_FALSE(visibleIn(blocks.first()));
    strip.ScrollToStart();
    EXPECT_TRUE(visibleIn(blocks.first()));
    strip.ScrollDown(); // toward the start: nothing further up
    EXPECT_EQ(strip.handScrollArea()->verticalScrollBar()->value(), 0);
    // The names follow the paper and not the bar: ScrollUp pushes the contents up and so raises
    // the bar's value, while ScrollDown lowers it.
    strip.ScrollUp();
    EXPECT_GT(strip.handScrollArea()->verticalScrollBar()->value(), 0);
    strip.ScrollToWidget(blocks[20]);
    EXPECT_TRUE(visibleIn(blocks[20]));
}

namespace {
// Records the wheel turns the drag hands on.
class RecordingArea : public HandScrollArea {
public:
    RecordingArea() : HandScrollArea(nullptr) {}
    QList<int> deltas;

protected:
    void wheelEvent(QWheelEvent* e) override
    {
        // Noted before the base class handles the turn; passing it on is still needed, as the test
        // also checks that the bar moves.
        deltas << e->angleDelta().y();
        HandScrollArea::wheelEvent(e);
    }
};
} // namespace

TEST_F(StripTest, DraggingScrollsLikePaperWithTheLeftButtonOnly)
{
    RecordingArea area;
    auto* tall = new QWidget;
    tall->resize(200, 3000);
    // The scroll area takes ownership of the widget, so the test does not delete it.
    area.setWidget(tall);
    area.resize(220, 200);
    area.show();
    QWidget* viewport = area.viewport();
    // Starts well inside the range of roughly 2800, so the bar can move in both directions without
    // hitting an end.
    area.verticalScrollBar()->setValue(1000);

    // The right button does nothing.
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseMove(viewport, QPoint(50, 80));
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, QPoint(50, 80));
    EXPECT_TRUE(area.deltas.isEmpty());
    EXPECT_FALSE(area.isDragging());
    EXPECT_EQ(area.verticalScrollBar()->value(), 1000);

    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_TRUE(area.isDragging());
    EXPECT_EQ(viewport->cursor().shape(), Qt::OpenHandCursor);
    // QTest's move carries no button state; the area needs none.
    QMouseEvent down(QEvent::MouseMove, QPointF(50, 65), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &down);
    EXPECT_EQ(area.deltas, QList<int>{30}); // 15 pixels down: a turn of 30 toward the start
    EXPECT_LT(area.verticalScrollBar()->value(), 1000);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ClosedHandCursor);
    QMouseEvent same(QEvent::MouseMove, QPointF(70, 65), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &same); // no vertical move: nothing
    // The pointer went from x 50 to 70 at the same y; a turn of 0 must not be sent on.
    EXPECT_EQ(area.deltas.size(), 1);
    const int afterDown = area.verticalScrollBar()->value();
    QMouseEvent up(QEvent::MouseMove, QPointF(70, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &up);
    // Measured from the previous move and not from the press: 65 to 5 is -60, doubled to -120.
    // Counted from the press at 50 it would be -90.
    EXPECT_EQ(area.deltas.last(), -120);
    EXPECT_GT(area.verticalScrollBar()->value(), afterDown);

    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(70, 5));
    EXPECT_FALSE(area.isDragging());
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
    QMouseEvent after(QEvent::MouseMove, QPointF(70, 90), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &after);
    // Still the two turns of the drag; a move after the release adds none.
    EXPECT_EQ(area.deltas.size(), 2);

    // The area scrolls vertically only, and a call for sideways scrolling is answered with a
    // thrown QString.
    EXPECT_THROW(area.HScrollBy(5), QString);
}

namespace {
struct Pixels {
    QImage image;
    QColor at(int x, int y) const { return image.pixelColor(x, y); }
};

Pixels paint(XPushButton& b)
{
    // grab() renders the button in its present state into a picture, so the colours can be checked
    // without reading the screen.
    return Pixels{b.grab().toImage()};
}

bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    // Compares channel by channel: with the default tolerance 180 still counts as 192, while 179
    // does not. Alpha is ignored.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}
} // namespace

TEST_F(StripTest, CloseCrossClicksOnlyOnALeftReleaseInside)
{
    struct Step {
        enum Kind { Enter, Leave, Press, Move, Release } kind;
        QPoint pos;
        // Used by Press and Release. A Move is sent with the left button held, whatever the table
        // says.
        Qt::MouseButton button;
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        int clicks;
        bool pressedAfter;
        bool hoveredAfter;
    };
    // The button is 17 pixels wide, so x = 40 lies outside while y stays at the same height.
    const QPoint in(8, 8), out(40, 8);
    // The hover state follows the events sent: after a click the pointer is still inside and the
    // button stays hovered, while the right-button case sends no Enter and so never becomes
    // hovered.
    const QList<Case> cases{
        {"click",
         {{Step::Enter, in, Qt::NoButton}, {Step::Press, in, Qt::LeftButton}, {Step::Release, in, Qt::LeftButton}},
         1,
         false,
         true},
        {"out and back in",
         {{Step::Enter, in, Qt::NoButton},
          {Step::Press, in, Qt::LeftButton},
          {Step::Move, out, Qt::NoButton},
          {Step::Move, in, Qt::NoButton},
          {Step::Release, in, Qt::LeftButton}},
         1,
         false,
         true},
        {"released outside",
         {{Step::Enter, in, Qt::NoButton},
          {Step::Press, in, Qt::LeftButton},
          {Step::Move, out, Qt::NoButton},
          {Step::Release, out, Qt::LeftButton}},
         0,
         false,
         false},
        {"right button", {{Step::Press, in, Qt::RightButton}, {Step::Release, in, Qt::RightButton}}, 0, false, false},
        {"middle button held", {{Step::Press, in, Qt::MiddleButton}, {Step::Move, out, Qt::NoButton}}, 0, false, false},
        {"hover then leave", {{Step::Enter, in, Qt::NoButton}, {Step::Leave, in, Qt::NoButton}}, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parent and button for each case, so no pressed or hovered state is carried over.
        QWidget parent;
        XPushButton b(&parent);
        b.resize(17, 17);
        parent.show();
        QSignalSpy clicked(&b, &QPushButton::clicked);
        QSignalSpy pressedSignal(&b, &QPushButton::pressed);
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::Enter: {
                QEvent e(QEvent::Enter);
                QApplication::sendEvent(&b, &e);
                break;
            }
            case Step::Leave: {
                QEvent e(QEvent::Leave);
                QApplication::sendEvent(&b, &e);
                break;
            }
            case Step::Press:
                QTest::mousePress(&b, s.button, Qt::NoModifier, s.pos);
                break;
            case Step::Move: {
                // Built by hand because the event has to carry the held left button, which a move
                // made by QTest does not.
                QMouseEvent e(QEvent::MouseMove, QPointF(s.pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&b, &e);
                break;
            }
            case Step::Release:
                QTest::mouseRelease(&b, s.button, Qt::NoModifier, s.pos);
                break;
            }
            // The pressed look exists only between the press and the release, so it is checked in
            // the middle of this case. The condition is tied to the case's name in the table: if
            // the name changes, the check no longer runs.
            if (std::string(c.name) == "out and back in" && s.kind == Step::Move && s.pos == in) {
                // Pressed with the pointer inside: the dark red gradient, light grey cross.
                const Pixels p = paint(b);
                // The wider tolerance leaves room for the gradient, whose colour changes over the
                // height of the box.
                EXPECT_TRUE(near(p.at(3, 7), QColor(165, 15, 15), 30)) << qPrintable(p.at(3, 7).name());
                EXPECT_GT(p.at(8, 8).green(), 120) << qPrintable(p.at(8, 8).name()); // the grey cross on red
            }
        }
        EXPECT_EQ(clicked.count(), c.clicks);
        EXPECT_EQ(pressedSignal.count(), 0); // the base never sees the mouse
        EXPECT_EQ(b.isPressedDown(), c.pressedAfter);
        EXPECT_EQ(b.isHovered(), c.hoveredAfter);
        // Cases that end hovered are left out, as the button is then drawn with its red fill.
        if (!c.hoveredAfter) {
            // Idle: no fill, grey inner outline, dark grey cross.
            const Pixels p = paint(b);
            // The point (2, 5) lies on the left side of the inner outline and (8, 8) where the two
            // strokes cross.
            EXPECT_TRUE(near(p.at(2, 5), QColor(192, 192, 192))) << qPrintable(p.at(2, 5).name());
            EXPECT_TRUE(near(p.at(8, 8), QColor(128, 128, 128), 30)) << qPrintable(p.at(8, 8).name());
            EXPECT_EQ(p.at(3, 9), p.at(0, 0)); // inside the box, off the cross: background
        }
    }
}

TEST_F(StripTest, CloseCrossGeometryOfASeventeenPixelButton)
{
    QWidget parent;
    XPushButton b(&parent);
    b.resize(17, 17);
    parent.show();
    // Sent directly, so the hovered look does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&b, &enter);
    const Pixels p = paint(b);
    // Hovered: outer outline (1,1)-(14,14) grey, inner (2,2)-(13,13) light grey,
    // cross from (5,5) to (11,11) and from (11,5) to (5,11) in white on red.
    EXPECT_TRUE(near(p.at(1, 8), QColor(134, 134, 134))) << qPrintable(p.at(1, 8).name());
    EXPECT_TRUE(near(p.at(14, 8), QColor(134, 134, 134))) << qPrintable(p.at(14, 8).name());
    EXPECT_TRUE(near(p.at(8, 13), QColor(192, 192, 192))) << qPrintable(p.at(8, 13).name());
    // The four ends of the strokes and their centre. Green tells the two colours apart: above 120
    // it belongs to the cross, while the fill checked below stays under 110.
    for (QPoint c : {QPoint(5, 5), QPoint(8, 8), QPoint(11, 11), QPoint(11, 5), QPoint(5, 11)})
        EXPECT_GT(p.at(c.x(), c.y()).green(), 120) << c.x() << "," << c.y(); // white on red
    EXPECT_GT(p.at(4, 8).red(), 180);                                        // the red fill beside the cross
    EXPECT_LT(p.at(4, 8).green(), 110);
    // The outer outline ends at x = 14, so column 15 already shows the background.
    EXPECT_NE(p.at(15, 8), p.at(14, 8)); // nothing past the box
    EXPECT_EQ(p.at(0, 0), p.at(16, 16));
    EXPECT_EQ(b.minimumSize(), QSize(16, 16));
    // Without tracking, Qt reports moves only while a mouse button is held down.
    EXPECT_TRUE(b.hasMouseTracking());
}
