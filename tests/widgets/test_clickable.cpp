/*
 * Drives a clickable label and a coloured push button with synthetic events, then checks the
 * signals they emit and the pixels they paint. Painting is judged by comparing grabbed pictures:
 * one taken before a state change serves as the baseline, and a second taken after the state is
 * undone must equal it. The button tests derive their fixture from the label tests' one, so both
 * share the application set up there, and each button test starts with its own checkable 100 by 40
 * button.
 */
#include "widgets/clickablelabel.h"
#include "widgets/coloredpushbutton.h"
#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

class SmallWidgets : public ::testing::Test {
protected:
    // Runs once before the first fixture object of a suite is built. A QWidget can't be
    // constructed without an application, and ButtonPaint holds a button as a member, so this
    // can't move into SetUp.
    static void SetUpTestSuite() { testutil::ensureWidgetApp(); }
};

void sendEnter(QWidget* w)
{
    // sendEvent delivers synchronously, so the hover state has changed by the time the helper
    // returns. The event may live on the stack because sendEvent doesn't take ownership.
    QEvent e(QEvent::Enter);
    QCoreApplication::sendEvent(w, &e);
}

void sendLeave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

QImage snapshot(QWidget* w)
{
    // grab() renders the widget even if it was never shown. The fixed format gives every picture
    // the same pixel layout, so whole images can be compared with ==.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(SmallWidgets, LabelClicksOnReleaseOfItsOwnPress)
{
    ClickableLabel label(QStringLiteral("يوجد تحديثات"));
    label.resize(120, 24);
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);

    // Both overloads write into one list, so the test checks their order as well as their number.
    QStringList order;
    ClickableLabel* sender = nullptr;
    QObject::connect(&label, QOverload<>::of(&ClickableLabel::clicked), [&] { order << "plain"; });
    QObject::connect(&label, QOverload<ClickableLabel*>::of(&ClickableLabel::clicked), [&](ClickableLabel* that) {
        order << "that";
        sender = that;
    });

    // A release with no press before it says nothing.
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(order.isEmpty());

    // Pressed on the label, released far off it: still a click.
    QTest::mousePress(&label, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    // The point lies outside the 120 by 24 label, and the right button is used, so neither the
    // release position nor the left button is a condition for a click.
    QTest::mouseRelease(&label, Qt::RightButton, Qt::NoModifier, QPoint(500, 300));
    EXPECT_EQ(order, (QStringList{"plain", "that"}));
    EXPECT_EQ(sender, &label);

    // The press is spent by the click.
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(order.size(), 2);
}

TEST_F(SmallWidgets, LabelFramesItselfWhileHovered)
{
    ClickableLabel label;
    label.resize(60, 20);
    const QImage idle = snapshot(&label);
    sendEnter(&label);
    const QImage hovered = snapshot(&label);
    // (0,0) and (59,19) are opposite corners of the 60 by 20 label, so the frame has to reach the
    // outermost pixels.
    EXPECT_EQ(QColor(hovered.pixel(0, 0)), QColor(Qt::lightGray));
    EXPECT_EQ(QColor(hovered.pixel(59, 19)), QColor(Qt::lightGray));
    EXPECT_NE(hovered.pixel(30, 10), idle.pixel(30, 10)) << "faint fill inside the frame";
    sendLeave(&label);
    EXPECT_EQ(snapshot(&label), idle);
}

TEST_F(SmallWidgets, LabelTextColourInEveryGroup)
{
    ClickableLabel label(QStringLiteral("x"), nullptr);
    label.setTextColor(Qt::blue);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(label.palette().color(group, QPalette::WindowText), QColor(Qt::blue)) << group;
}

class ButtonPaint : public SmallWidgets {
protected:
    void SetUp() override
    {
        button.resize(100, 40);
        button.setCheckable(true);
    }
    // Each call paints and grabs the button anew, so the colour reflects the state at the moment
    // of the call.
    QColor at(int x, int y) { return QColor(snapshot(&button).pixel(x, y)); }
    ColoredPushButton button;
};

TEST_F(ButtonPaint, Defaults)
{
    ColoredPushButton b(QStringLiteral("النص"));
    EXPECT_EQ(b.text(), QStringLiteral("النص"));
    EXPECT_EQ(b.property("backColor").value<QColor>(), QColor(Qt::lightGray));
    EXPECT_EQ(b.property("foreColor").value<QColor>(), QColor(Qt::black));
    EXPECT_FALSE(b.data.isValid());
    EXPECT_TRUE(b.testAttribute(Qt::WA_MouseTracking));
    EXPECT_EQ(b.styleSheet(), QStringLiteral("color:black;background-color:white;"));
    // setProperty returns true only for a property declared in the class; a merely dynamic one
    // would give false. Reading back through backColor() ties the property to the accessor.
    EXPECT_TRUE(b.setProperty("backColor", QColor(Qt::red)));
    EXPECT_EQ(b.backColor(), QColor(Qt::red));
}

TEST_F(ButtonPaint, IdleWhiteCheckedTintedDisabledVeiled)
{
    button.setBackColor(QColor(255, 0, 0));
    // The back colour is already red here, yet an unchecked button stays white: the colour shows
    // only once it is checked.
    EXPECT_EQ(at(20, 20), QColor(Qt::white));
    button.setChecked(true);
    const QColor tint = at(20, 20);
    EXPECT_EQ(tint.red(), 255);
    // Red laid over white at about a tenth gives 255 * 0.9 = 229.5 in green and blue, while red
    // stays at 255.
    EXPECT_NEAR(tint.green(), 230, 2);
    EXPECT_NEAR(tint.blue(), 230, 2);
    // Unchecked first, because the red tint would make the channels unequal and the grey check
    // below would fail.
    button.setChecked(false);
    button.setEnabled(false);
    const QColor veiled = at(20, 20);
    EXPECT_NEAR(veiled.red(), 225, 2);
    EXPECT_EQ(veiled.red(), veiled.green());
    EXPECT_EQ(veiled.green(), veiled.blue());
}

TEST_F(ButtonPaint, HoverShadesTopToBottomAndStrengthensTheInnerFrame)
{
    // Blue has no red in it, so the red channel measures the tint: the lower it is, the stronger
    // the blue.
    button.setBackColor(QColor(0, 0, 255));
    button.setChecked(true);
    const QImage away = snapshot(&button);
    sendEnter(&button);
    const QImage over = snapshot(&button);
    // Gradient: stronger at the top than at the bottom.
    EXPECT_LT(QColor(over.pixel(50, 6)).red(), QColor(over.pixel(50, 33)).red());
    EXPECT_LT(QColor(over.pixel(50, 6)).red(), QColor(away.pixel(50, 6)).red());

    // The inner frame's share of a pixel, against the fill just inside it.
    auto frameDrop = [](const QImage& img) {
        // The drop is taken relative to the fill because hovering darkens the fill too. With 200
        // inside and 180 on the frame it is 0.1; the hovered button must then exceed 0.15.
        const double frame = QColor(img.pixel(2, 20)).red();
        const double inside = QColor(img.pixel(10, 20)).red();
        return (inside - frame) / inside;
    };
    EXPECT_GT(frameDrop(away), 0.05);
    EXPECT_GT(frameDrop(over), frameDrop(away) * 1.5);
    sendLeave(&button);
    EXPECT_EQ(snapshot(&button), away);
}

TEST_F(ButtonPaint, OnlyTheLeftButtonHoldsTheButtonDown)
{
    // The fixture made the button checkable. Left that way, the left click below would toggle it,
    // and the last picture would show a checked button instead of the idle one.
    button.setCheckable(false);
    const QImage idle = snapshot(&button);
    QTest::mousePress(&button, Qt::RightButton, Qt::NoModifier, QPoint(50, 20));
    EXPECT_EQ(snapshot(&button), idle);
    QTest::mouseRelease(&button, Qt::RightButton, Qt::NoModifier, QPoint(50, 20));

    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    const QImage held = snapshot(&button);
    EXPECT_LT(QColor(held.pixel(1, 20)).red(), QColor(idle.pixel(1, 20)).red()) << "double frame";
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    EXPECT_EQ(snapshot(&button), idle);
}

TEST_F(ButtonPaint, ForeColourLeavesTheTextBlack)
{
    button.setText(QStringLiteral("WWWW"));
    button.setChecked(true);
    const QImage before = snapshot(&button);
    button.setForeColor(Qt::red);
    EXPECT_EQ(button.foreColor(), QColor(Qt::red));
    const QImage after = snapshot(&button);
    EXPECT_EQ(after, before);
    int dark = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 4; x < after.width() - 4; ++x) {
            const QColor c(after.pixel(x, y));
            // The back colour is still the default light grey, so the checked tint is neutral.
            // Text drawn in the red fore colour would pull red and green far apart.
            EXPECT_LT(qAbs(c.red() - c.green()), 20) << x << "," << y;
            // Rows near the top and bottom are left out of the count so that dark frame lines
            // can't pass for text.
            if (y > 4 && y < after.height() - 4 && c.red() < 100)
                ++dark;
        }
    EXPECT_GT(dark, 0) << "the text is drawn";
}

} // namespace
