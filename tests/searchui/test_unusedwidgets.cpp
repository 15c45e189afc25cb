/*
 * Drives a colour list editor and a drag-to-scroll area the way Qt would: through the
 * meta-object's properties and through mouse and wheel events sent to the viewport. The scrolling
 * tests start from both scroll bars at 300, so a bar's value shows directly how far an event moved
 * the contents. A drag is a press, then moves, then a release, and each move counts from the
 * position before it.
 */
#include "searchui/colorlisteditor.h"
#include "widgets/draggablescrollarea.h"
#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

class SpareWidgets : public ::testing::Test {
protected:
    // Widgets cannot be built before a QApplication exists, so it is made ahead of the suite's
    // first test.
    static void SetUpTestSuite() { testutil::ensureWidgetApp(testutil::kArabicLocale); }
};

TEST_F(SpareWidgets, ColourEditorUserPropertyIsTheChosenColour)
{
    ColorListEditor editor;
    EXPECT_EQ(editor.count(), QColor::colorNames().size());
    // The USER property is the one Qt's item delegates read and write when a widget edits a cell.
    EXPECT_EQ(editor.metaObject()->userProperty().name(), QByteArray("color"));

    EXPECT_TRUE(editor.setProperty("color", QColor(Qt::red)));
    EXPECT_EQ(editor.currentText(), QStringLiteral("red"));
    EXPECT_EQ(editor.property("color").value<QColor>(), QColor(Qt::red));

    editor.setCurrentIndex(editor.findText(QStringLiteral("navy")));
    EXPECT_EQ(editor.color(), QColor(0, 0, 128));

    // A colour with no name leaves the choice as it was.
    editor.setColor(QColor(1, 2, 3));
    EXPECT_EQ(editor.currentText(), QStringLiteral("navy"));
}

class Drag : public SpareWidgets {
protected:
    void SetUp() override
    {
        contents = new QWidget;
        contents->resize(1000, 1000);
        // The area takes ownership of the contents, so the fixture must not delete them.
        area.setWidget(contents);
        area.resize(200, 200);
        area.move(100, 100);
        // Shown before the bars are set: a hidden widget gets its resize event only on showing,
        // and setValue clamps to the range computed from the viewport's size.
        area.show();
        area.verticalScrollBar()->setValue(300);
        area.horizontalScrollBar()->setValue(300);
    }
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button)
    {
        QWidget* vp = area.viewport();
        // On release the button is named as the cause but is no longer held, so the set of held
        // buttons is empty.
        QMouseEvent e(type, pos, vp->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &e);
    }
    int v() { return area.verticalScrollBar()->value(); }
    int h() { return area.horizontalScrollBar()->value(); }

    DraggableScrollArea area;
    QWidget* contents = nullptr;
};

TEST_F(Drag, ContentsFollowTheHandWithTheLeftButton)
{
    mouse(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
    EXPECT_TRUE(area.isDragging());
    EXPECT_EQ(area.cursor().shape(), Qt::OpenHandCursor);
    mouse(QEvent::MouseMove, QPoint(90, 115), Qt::LeftButton);
    // The hand went 15 down and 10 left, so the bars go the other way: 300 - 15 = 285 and 300 + 10
    // = 310.
    EXPECT_EQ(v(), 285);
    EXPECT_EQ(h(), 310);
    EXPECT_EQ(area.cursor().shape(), Qt::ClosedHandCursor);
    mouse(QEvent::MouseMove, QPoint(90, 105), Qt::LeftButton);
    EXPECT_EQ(v(), 295) << "measured from the last move";
    mouse(QEvent::MouseButtonRelease, QPoint(90, 105), Qt::LeftButton);
    EXPECT_FALSE(area.isDragging());
    EXPECT_EQ(area.cursor().shape(), Qt::ArrowCursor);

    mouse(QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    EXPECT_EQ(v(), 295);
    EXPECT_EQ(h(), 310);
}

TEST_F(Drag, RightButtonDoesNotDrag)
{
    mouse(QEvent::MouseButtonPress, QPoint(100, 100), Qt::RightButton);
    mouse(QEvent::MouseMove, QPoint(100, 150), Qt::RightButton);
    EXPECT_FALSE(area.isDragging());
    EXPECT_EQ(v(), 300);
}

TEST_F(Drag, WheelAlsoScrollsSidewaysByHalfItsTurn)
{
    QWheelEvent e(QPointF(50, 50), area.viewport()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, -120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area.viewport(), &e);
    // The vertical step depends on the application's wheel settings, so only its direction is
    // checked. The sideways step is half of 120: 300 + 60 = 360.
    EXPECT_GT(v(), 300);
    EXPECT_EQ(h(), 360);
}

TEST_F(Drag, PointerWrapsAtTheTopEdgeOfTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect g = screen->geometry();
    QWidget* vp = area.viewport();
    const QPoint start = vp->mapFromGlobal(QPoint(g.left() + 150, g.top() + 40));
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    const QPoint atTop = vp->mapFromGlobal(QPoint(g.left() + 150, g.top()));
    mouse(QEvent::MouseMove, atTop, Qt::LeftButton);
    // From 40 pixels below the screen's top to the top itself: 300 + 40 = 340.
    EXPECT_EQ(v(), 340);
    EXPECT_EQ(QCursor::pos(screen).y(), g.bottom() - 1);
    // Going on upwards from near the bottom keeps scrolling the same way.
    const QPoint nextUp = vp->mapFromGlobal(QPoint(g.left() + 150, g.bottom() - 21));
    mouse(QEvent::MouseMove, nextUp, Qt::LeftButton);
    // The pointer now counts from bottom - 1, so bottom - 21 is 20 further up and gives 360.
    // Counted from the top edge, the move would look like a long drag downwards.
    EXPECT_EQ(v(), 360);
}

} // namespace
