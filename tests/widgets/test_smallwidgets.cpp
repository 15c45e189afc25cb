/*
 * Checks a set of small widgets by their size hints, the signals they emit on simulated releases,
 * and the pictures they paint. The progress bar is tested against a plain QProgressBar with
 * identical settings, so that any difference comes from its overlay text. For exact placement the
 * expected text and halo are painted onto the plain bar's picture by a helper, and the two images
 * are compared channel by channel within a tolerance. All of it relies on the application the
 * fixture creates once.
 */
#include "widgets/smallwidgets.h"
#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QTest>

namespace {

class SmallWidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testutil::ensureWidgetApp(); }
};

QImage snapshot(QWidget* w)
{
    // Rendering through grab() works for hidden widgets too. Converting to one format lets images
    // be compared whole and read pixel by pixel.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(SmallWidgetsTest, FixedSizeLabelReportsItsWidthWhateverTheText)
{
    FixedSizeLabel label;
    label.setText(QStringLiteral("عدد النتائج ١٢٣٤٥ من ٩٩٩٩٩"));
    // The qualified call bypasses the override and asks the base class, so the height still comes
    // from the text while the width is the fixed 3.
    EXPECT_EQ(label.sizeHint(), QSize(3, label.QLabel::sizeHint().height()));
    EXPECT_EQ(label.minimumSizeHint().width(), 3);
    label.setMinimumHeight(17);
    EXPECT_EQ(label.minimumSizeHint(), QSize(3, 17));
    // The field is read when a hint is asked for, so a plain assignment takes effect without a
    // setter.
    label.fixedWidth = 40;
    EXPECT_EQ(label.sizeHint().width(), 40);
}

TEST_F(SmallWidgetsTest, HotAreasActAsLinksInTheOrderAdded)
{
    HotAreaLabel label;
    label.resize(200, 100);
    label.show();
    EXPECT_TRUE(label.hasMouseTracking());
    // The return value is the number of areas after the insertion, so the first one gives 1.
    EXPECT_EQ(label.addHotArea(QRect(10, 10, 50, 30), QStringLiteral("first")), 1);
    EXPECT_EQ(label.addHotArea(QRect(40, 20, 60, 60), QStringLiteral("second")), 2);

    QStringList links;
    QObject::connect(&label, &QLabel::linkActivated, [&](const QString& l) { links << l; });
    // Despite its name, areaClicked is expected when a release hits no area; a hit is reported
    // through linkActivated.
    QSignalSpy misses(&label, &HotAreaLabel::areaClicked);

    struct Case {
        QPoint pos;
        const char* link; // nullptr: no area
    };
    // The first area covers x 10 to 59 and y 10 to 39, the second x 40 to 99 and y 20 to 79.
    // (45,25) lies in both, and (60,12) is past the first and above the second.
    const Case cases[] = {
        {{10, 10}, "first"},                       // top-left border
        {{59, 39}, "first"},                       // bottom-right border
        {{45, 25}, "first"},                       // overlap: the first area added wins
        {{99, 79}, "second"}, {{60, 12}, nullptr}, // just right of the first area, above the second
        {{150, 90}, nullptr},
    };
    for (const Case& k : cases) {
        links.clear();
        // The spy keeps counting across cases, so each one compares with the count just before its
        // release.
        const int before = misses.count();
        // No press comes first: these areas react to the release alone.
        QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, k.pos);
        if (k.link) {
            EXPECT_EQ(links, QStringList({QString::fromLatin1(k.link)})) << k.pos.x() << "," << k.pos.y();
            EXPECT_EQ(misses.count(), before);
        } else {
            EXPECT_TRUE(links.isEmpty()) << k.pos.x() << "," << k.pos.y();
            EXPECT_EQ(misses.count(), before + 1);
        }
    }
    // Any button counts.
    links.clear();
    QTest::mouseRelease(&label, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(links, QStringList({"first"}));
}

TEST_F(SmallWidgetsTest, HotAreaCursorShowsAHandOverAreas)
{
    HotAreaLabel label;
    label.resize(200, 100);
    label.addHotArea(QRect(10, 10, 20, 20), QStringLiteral("x"));
    label.show();
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
    // No button is held, so the move reaches the label only because mouse tracking is on.
    QTest::mouseMove(&label, QPoint(15, 15));
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&label, QPoint(100, 50));
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SmallWidgetsTest, ProgressBarDrawsItsTextCentredOverTheBar)
{
    ProgressBar bar;
    QProgressBar plain;
    for (QProgressBar* b : {static_cast<QProgressBar*>(&bar), &plain}) {
        // Turns off Qt's own percentage text in both bars, which leaves the overlay as the only
        // text that can appear.
        b->setTextVisible(false);
        b->setRange(0, 100);
        b->setValue(40);
        b->resize(300, 30);
    }
    EXPECT_EQ(snapshot(&bar), snapshot(&plain)) << "no overlay text: a plain progress bar";

    bar.setOverlayText(QStringLiteral("تحميل الفهارس"));
    EXPECT_EQ(bar.getOverlayText(), QStringLiteral("تحميل الفهارس"));
    const QImage img = snapshot(&bar);
    EXPECT_NE(img, snapshot(&plain));
    // Black ink in the middle of the bar, none near its ends.
    auto blackIn = [&](int x0, int x1) {
        // Counts nearly black pixels in columns x0 up to but not including x1, so (0, 40) and
        // (260, 300) are the outer 40 columns of the 300 pixel bar.
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (qGray(img.pixel(x, y)) < 40)
                    ++n;
        return n;
    };
    EXPECT_GT(blackIn(100, 200), 0);
    EXPECT_EQ(blackIn(0, 40), 0);
    EXPECT_EQ(blackIn(260, 300), 0);
}

// The bar's text and halo painted straight onto a plain bar's picture, in
// the direction a painter on the bar takes (the application's).
QImage paintedOver(const QImage& plainBar, const QFont& font, Qt::LayoutDirection direction, const QString& text)
{
    // Painting detaches this copy, so the caller's picture stays as it was.
    QImage out = plainBar;
    QPainter p(&out);
    p.setFont(font);
    p.setLayoutDirection(direction);
    const QFontMetrics fm = p.fontMetrics();
    // Centres the text by its advance: 300 wide with a 200 wide text starts at 150 - 100 = 50.
    const int x = int(0.5 * out.width() - 0.5 * fm.horizontalAdvance(text));
    // This is the baseline, not the top of the text: height 30 and ascent 12 give 15 + 6 - 2 = 19.
    const int y = int(0.5 * out.height() + 0.5 * fm.ascent() - 2);
    QPainterPath path;
    path.addText(x, y, font, text);
    p.setRenderHint(QPainter::Antialiasing);
    // The halo must be stroked before the text. The 5 pixel pen reaches about 2.5 pixels to both
    // sides of the outline, so drawn last it would cover the letters.
    p.strokePath(path, QPen(QBrush(QColor(255, 255, 255, 220)), 5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setPen(QColor(0, 0, 0));
    p.drawText(x, y, text);
    return out;
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    // Two 8-bit channels differ by at most 255, so 256 fails any tolerance and also keeps the
    // loops from reading outside the smaller image.
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most =
                qMax(most, qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
        }
    return most;
}

TEST_F(SmallWidgetsTest, ProgressBarTextAndHaloFollowEachChangeOfTextAndSize)
{
    // One bar goes through all the steps, so text or a halo left over from an earlier step would
    // show up.
    ProgressBar bar;
    QProgressBar plain;
    for (QProgressBar* b : {static_cast<QProgressBar*>(&bar), &plain}) {
        b->setLayoutDirection(Qt::RightToLeft);
        b->setTextVisible(false);
        b->setRange(0, 12);
        b->resize(300, 30);
    }
    // Some steps change one thing only: the second just the value, the fourth just the width, from
    // 300 to 420. With the text unchanged there, the overlay still has to move to the new centre.
    struct Step {
        const char* what;
        QString text;
        int value, width;
    } steps[] = {
        {"first text", QStringLiteral("الإعداد لبدء تشغيل الموسوعة"), 3, 300},
        {"the next step", QStringLiteral("الإعداد لبدء تشغيل الموسوعة"), 7, 300},
        {"another text", QStringLiteral("جارى فتح Sandrel الإصدار الثانى"), 11, 300},
        {"a wider bar", QStringLiteral("جارى فتح Sandrel الإصدار الثانى"), 11, 420},
        {"a narrower bar", QStringLiteral("تجهيز أداة البحث فى النص."), 12, 260},
    };
    for (const Step& s : steps) {
        for (QProgressBar* b : {static_cast<QProgressBar*>(&bar), &plain}) {
            b->setValue(s.value);
            b->resize(s.width, 30);
        }
        bar.setOverlayText(s.text);
        // The plain bar already has the same value and width, so its picture supplies the matching
        // background.
        const QImage expected = paintedOver(snapshot(&plain), bar.font(), QGuiApplication::layoutDirection(), s.text);
        const QImage shown = snapshot(&bar);
        // The halo passes through a picture of 8-bit premultiplied channels on
        // its way: its soft edge may come out some levels apart, a stale text
        // or place hundreds.
        EXPECT_LE(largestChannelDifference(shown, expected), 12) << s.what;
    }
}

TEST_F(SmallWidgetsTest, UnusedHelpersEmitAndPaintAsDescribed)
{
    HotspotLabel hotspot;
    QSignalSpy clicks(&hotspot, &HotspotLabel::clicked);
    QTest::mouseRelease(&hotspot, Qt::RightButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(clicks.count(), 1);

    ItemsWidget items;
    QSignalSpy painted(&items, &ItemsWidget::paintEventHandle);
    QSignalSpy resized(&items, &ItemsWidget::resizeEventHandle);
    // A hidden widget gets its resize event when it is shown, and grab() forces a paint. Showing
    // may cause further events, so the checks ask for at least one.
    items.resize(50, 50);
    items.show();
    items.grab();
    EXPECT_GE(resized.count(), 1);
    EXPECT_GE(painted.count(), 1);

    Button button(QStringLiteral("زر"));
    button.resize(80, 30);
    const QImage normal = snapshot(&button);
    button.setHighlightColor(Qt::red);
    button.setHighlighted(true);
    const QImage lit = snapshot(&button);
    EXPECT_NE(lit, normal);
    // The middle of the left edge. The exact comparison requires a solid outline there, not red
    // blended with the background.
    const QRgb edge = lit.pixel(0, 15);
    EXPECT_EQ(edge, qRgb(255, 0, 0)) << "outlined in the colour";
}

} // namespace
