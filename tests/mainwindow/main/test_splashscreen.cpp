/*
 * Checks SplashScreen in its two forms, chosen by the constructor's second argument: false gives
 * the start-up screen with picture and progress bar, true the about box with the picture alone.
 * The tests build their windows on the stack and reach the label, bar and close button as named
 * children. They compare sizes and visibility, look for link-coloured pixels where clicks are
 * accepted, feed the progress calls, and click on and beside the links. Two grabs are also saved
 * as images to look at; no test compares them.
 */
#include "mainwindow/main/splashscreen.h"
#include "widgets/smallwidgets.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

namespace {

class Splash : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget is built, so this runs once ahead of
    // all tests of the suite.
    static void SetUpTestSuite() { testutil::ensureWidgetApp(); }
    // Found by type and object name together; if either differs in the form, the result is null.
    static HotAreaLabel* label(SplashScreen& s) { return s.findChild<HotAreaLabel*>("label"); }
    static ProgressBar* bar(SplashScreen& s) { return s.findChild<ProgressBar*>("progressBar"); }
    static QPushButton* closeButton(SplashScreen& s) { return s.findChild<QPushButton*>("btnClose"); }
};

TEST_F(Splash, StartupFormShowsPictureAndEmptyBarButNoCloseButton)
{
    SplashScreen s(nullptr, false);
    s.show();
    // The pointers are used without further checks below, so a missing child has to end the test
    // here.
    ASSERT_TRUE(label(s) && bar(s) && closeButton(s));
    EXPECT_EQ(s.size(), QSize(492, 396));
    EXPECT_EQ(label(s)->geometry(), QRect(0, 0, 492, 370));
    // The bar leaves 1 pixel free on each side (1 + 490 + 1 = 492) and 2 above and below it (370 +
    // 2 + 22 + 2 = 396).
    EXPECT_EQ(bar(s)->geometry(), QRect(1, 372, 490, 22));
    EXPECT_TRUE(bar(s)->isVisible());
    EXPECT_EQ(bar(s)->value(), 0);
    EXPECT_FALSE(bar(s)->isTextVisible());
    EXPECT_FALSE(closeButton(s)->isVisible());
    EXPECT_TRUE(s.windowFlags() & Qt::SplashScreen);
    EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Sandrel"));
}

TEST_F(Splash, AboutFormIsThePictureAlone)
{
    SplashScreen s(nullptr, true);
    // A child of a window not yet shown reports itself invisible, so without show() the two checks
    // below would pass for any form.
    s.show();
    EXPECT_EQ(s.size(), QSize(492, 370));
    EXPECT_FALSE(bar(s)->isVisible());
    EXPECT_FALSE(closeButton(s)->isVisible());
}

// The picture is drawn (tools/icons/drawsplash.cpp); its link texts must sit
// where the screen listens for clicks, and nowhere else on their band.
TEST_F(Splash, PictureShowsTheLinkTextsInTheLinkAreas)
{
    SplashScreen about(nullptr, true);
    about.show();
    const QImage picture = label(about)->grab().toImage();
    // Also makes sure that one image pixel is one widget pixel: on a display scaled by 2 the grab
    // would be 984 by 740 and the coordinates below would miss.
    ASSERT_EQ(picture.size(), QSize(492, 370));
    auto linkPixels = [&picture](const QRect& area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Blue must be strong and clearly above red. Red 60 with blue 200 counts, since
                // 200 > 110; white does not, since 255 is not above 305. The bool adds 1 or 0.
                n += c.blue() > 150 && c.blue() > c.red() + 50; // the links' light blue, not the green ground
            }
        return n;
    };
    // The two areas as corner points, both inside.
    EXPECT_GT(linkPixels(QRect(QPoint(84, 284), QPoint(210, 294))), 80) << "the web network's link";
    // This area is 176 by 11, or 1936 pixels; more than 80 are enough, as thin letters cover only
    // part of it.
    EXPECT_GT(linkPixels(QRect(QPoint(240, 284), QPoint(415, 294))), 80) << "the site's link";
    // This strip and the next two lie left of, between and right of the link areas, one pixel away
    // from them, and reach 4 pixels above and below, so text spilling out sideways is caught.
    EXPECT_EQ(linkPixels(QRect(QPoint(20, 280), QPoint(82, 298))), 0);
    EXPECT_EQ(linkPixels(QRect(QPoint(212, 280), QPoint(238, 298))), 0);
    EXPECT_EQ(linkPixels(QRect(QPoint(417, 280), QPoint(471, 298))), 0);
    EXPECT_EQ(linkPixels(QRect(QPoint(20, 20), QPoint(471, 270))), 0) << "no link colour above";
    about.grab().save(testutil::screenPath(QStringLiteral("about-box.png")));

    SplashScreen start(nullptr, false);
    start.show();
    start.progress(QStringLiteral("تحميل فهارس الأحاديث"), 40, 100);
    start.grab().save(testutil::screenPath(QStringLiteral("splash-screen.png")));
}

TEST_F(Splash, NewMaximumIsSetBeforeTheValue)
{
    SplashScreen s(nullptr, false);
    s.progress(250, 400); // above the default 100: would clip if set first
    EXPECT_EQ(s.progressMaximum(), 400);
    EXPECT_EQ(s.progressValue(), 250);
    // 900 is above the maximum of 400 left by the earlier call, so the form with a text has to
    // raise the maximum first as well.
    s.progress(QStringLiteral("step"), 900, 1000);
    EXPECT_EQ(s.progressValue(), 900);
    EXPECT_EQ(bar(s)->getOverlayText(), QStringLiteral("step"));
    // The single-value form always goes back to 0..100.
    s.progress(70);
    // 70 would fit under the old maximum of 1000 too, so only this check shows that the range went
    // back.
    EXPECT_EQ(s.progressMaximum(), 100);
    EXPECT_EQ(s.progressValue(), 70);
}

// A click outside the links closes only the about box; a click on a link asks
// for that link in both modes and leaves the window open.
TEST_F(Splash, ClicksOnThePicture)
{
    // The clicks on links hit opposite corners of each area, so a border counted as outside would
    // fail. Only an about box clicked off the links closes.
    struct Case {
        bool about;
        QPoint at;
        QString link; // empty: no link expected
        bool closes;
    } cases[] = {
        {false, QPoint(20, 20), QString(), false},
        {true, QPoint(20, 20), QString(), true},
        {false, QPoint(84, 284), SplashScreen::networkLink(), false},
        {true, QPoint(210, 294), SplashScreen::networkLink(), false},
        {false, QPoint(415, 294), SplashScreen::siteLink(), false},
        {true, QPoint(240, 284), SplashScreen::siteLink(), false},
        {true, QPoint(225, 290), QString(), true}, // between the two areas
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("about=%1 at=%2,%3").arg(c.about).arg(c.at.x()).arg(c.at.y()).toStdString());
        // A new window for each case, since some cases close theirs.
        SplashScreen s(nullptr, c.about);
        s.show();
        QSignalSpy opened(&s, &SplashScreen::linkOpening);
        // Keep the browser out of the test: the link is seen, not followed.
        ASSERT_TRUE(QObject::disconnect(label(s), &QLabel::linkActivated, &s, &SplashScreen::openLink));
        // Passes the label's signal straight on to linkOpening, which openLink no longer does once
        // disconnected, so the spy still sees the link.
        QObject::connect(label(s), &QLabel::linkActivated, &s, &SplashScreen::linkOpening);
        QTest::mouseClick(label(s), Qt::LeftButton, Qt::NoModifier, c.at);
        if (c.link.isEmpty()) {
            EXPECT_EQ(opened.count(), 0);
        } else {
            // at(0) below needs a recorded signal, hence the assertion.
            ASSERT_EQ(opened.count(), 1);
            EXPECT_EQ(opened.at(0).at(0).toString(), c.link);
        }
        EXPECT_EQ(s.isVisible(), !c.closes);
    }
}

TEST_F(Splash, SplashScreenShowsEachProgressForm)
{
    // The window is never shown here: the progress calls have to work before show().
    SplashScreen splash(nullptr, false);
    splash.progress(40);
    EXPECT_EQ(splash.progressValue(), 40);
    EXPECT_EQ(splash.progressMaximum(), 100);
    // The maximum falls from 100 to 12 while the old value, 40, lies above it; the value must
    // still end at 3.
    splash.progress(3, 12);
    EXPECT_EQ(splash.progressValue(), 3);
    EXPECT_EQ(splash.progressMaximum(), 12);
    splash.progress(QString::fromUtf8("الإعداد"), 5, 12);
    EXPECT_EQ(splash.progressText(), QString::fromUtf8("الإعداد"));
    EXPECT_EQ(splash.progressValue(), 5);
}

} // namespace
