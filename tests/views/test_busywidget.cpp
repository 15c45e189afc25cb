/*
 * Checks a busy indicator through its geometry, step counter, mask and painted pixels. The tests
 * move the animation on by calling the timer slot themselves, so the step is known when a frame is
 * taken. Frames are painted onto white, and a pixel's grey level then tells how strongly a spoke
 * covers it.
 */
#include "views/busywidget.h"
#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QtMath>

namespace {

class BusyWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testutil::ensureWidgetApp(); }
};

// The slot is looked up by name at run time, so renaming it breaks the call without a compile
// error. With the direct connection, step() has already changed when this returns.
void advance(BusyWidget& w, int times)
{
    for (int i = 0; i < times; ++i)
        QMetaObject::invokeMethod(&w, "AnimTimerTimeout", Qt::DirectConnection);
}

QImage paintOnWhite(BusyWidget& w)
{
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    // DrawChildren without DrawWindowBackground keeps the white fill wherever the widget paints
    // nothing; the checks for 255 rely on that.
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Grey level of the pixel at the given angle and radius around (49, 49).
int greyAt(const QImage& img, double degrees, double radius)
{
    const double rad = qDegreesToRadians(degrees);
    // int() cuts towards zero: 30 degrees at radius 32 gives 49 + 27 = 76. As y grows downwards,
    // angles run clockwise.
    const int x = 49 + int(radius * std::cos(rad));
    const int y = 49 + int(radius * std::sin(rad));
    return qGray(img.pixel(x, y));
}

TEST_F(BusyWidgetTest, CentresItselfInItsParent)
{
    QWidget parent;
    parent.resize(301, 201);
    BusyWidget busy(&parent);
    EXPECT_EQ(busy.size(), QSize(100, 100));
    EXPECT_EQ(busy.pos(), QPoint(150 - 50, 100 - 50));
    EXPECT_TRUE(busy.windowFlags() & Qt::SplashScreen);
}

TEST_F(BusyWidgetTest, StepRunsThroughTwelveAndWrapsToZero)
{
    QWidget parent;
    BusyWidget busy(&parent);
    EXPECT_EQ(busy.step(), 0);
    // Steps 0 to 12 are thirteen values, so only the thirteenth call wraps.
    advance(busy, 12);
    EXPECT_EQ(busy.step(), 12);
    advance(busy, 1);
    EXPECT_EQ(busy.step(), 0);
    advance(busy, 5);
    EXPECT_EQ(busy.step(), 5);
}

TEST_F(BusyWidgetTest, MaskIsTheCentredCircleOfTheSmallerSide)
{
    QWidget parent;
    BusyWidget busy(&parent);
    busy.show();
    busy.resize(100, 60);
    QCoreApplication::processEvents();
    ASSERT_EQ(busy.size(), QSize(100, 60));
    const QRegion mask = busy.mask();
    const QRect box = mask.boundingRect();
    // The circle's side is 60, so it starts at (100 - 60) / 2 = 20; right() is inclusive, hence 20
    // + 60 - 1 = 79.
    EXPECT_EQ(box.left(), 20);
    EXPECT_EQ(box.right(), 79);
    EXPECT_TRUE(QRect(20, 0, 60, 60).contains(box));
    EXPECT_GE(box.height(), 58);
    EXPECT_TRUE(mask.contains(QPoint(50, 30)));
    EXPECT_FALSE(mask.contains(QPoint(21, 1))); // corner of the square, outside the circle
    EXPECT_FALSE(mask.contains(QPoint(10, 30)));
}

TEST_F(BusyWidgetTest, SpokesLieBetweenTheRadiiAndFadeBehindTheStep)
{
    QWidget parent;
    BusyWidget busy(&parent);
    busy.resize(100, 100);

    // Step 0: the 0-degree spoke is drawn twice, the second time opaque.
    QImage img = paintOnWhite(busy);
    EXPECT_LT(greyAt(img, 0, 32), 200);
    EXPECT_EQ(greyAt(img, 0, 12), 255) << "inside the inner radius";
    EXPECT_EQ(qGray(img.pixel(49, 49)), 255) << "the centre stays empty";
    // The spoke at 30 degrees is the faintest visible one, 330 the darkest.
    EXPECT_GT(greyAt(img, 30, 32), greyAt(img, 330, 32));

    // Step 1: the 30-degree spoke is the invisible one, 0 degrees is now opaque.
    advance(busy, 1);
    img = paintOnWhite(busy);
    EXPECT_EQ(greyAt(img, 30, 32), 255);
    EXPECT_LT(greyAt(img, 0, 32), 200);
    EXPECT_LT(greyAt(img, 0, 32), greyAt(img, 60, 32));
}

} // namespace
