/*
 * Runs streams of floats through renderGlyphCommands() and checks the fills that reach a recording
 * paint device, then checks the text that describeGlyphCommands() gives for a stream. A record is
 * a code followed by a fixed number of operands, so one wrong count would shift everything behind
 * it. Path, colour stack and origin carry over from record to record; the tests therefore look at
 * the order of fills as well as at their shape and colour.
 */
#include "shaper/glyphs/glyphcommands.h"
#include "shaper/glyphs/glyphset.h"
#include "tests/shaper/glyphfixture.h"
#include "tests/shaper/recordingdevice.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

struct Cmyk {
    double c, m, y, k;
};

// Without a third argument the renderer gets a null registry. The painter is ended before the
// fills are read, and the list is returned by value because the device ends here.
QList<RecordedFill> paint(const QList<float>& stream, float x0, float y0,
                          const Ref<GlyphSetRegistry>& sets = Ref<GlyphSetRegistry>())
{
    RecordingDevice device;
    QPainter painter(&device);
    renderGlyphCommands(&painter, Array<float>(stream), sets, x0, y0);
    painter.end();
    return device.engine.fills;
}

QList<QPointF> pointsOf(const QPainterPath& path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points << QPointF(path.elementAt(i).x, path.elementAt(i).y);
    return points;
}

void expectColour(const QBrush& brush, Cmyk expected)
{
    EXPECT_EQ(brush.style(), Qt::SolidPattern);
    const QColor c = brush.color();
    // QColor equality includes the colour model: a CMYK colour equals its own CMYK form.
    EXPECT_EQ(c, c.toCmyk());
    // QColor stores components as 16-bit integers, so the comparison allows a small difference.
    EXPECT_NEAR(c.cyanF(), expected.c, 1e-4);
    EXPECT_NEAR(c.magentaF(), expected.m, 1e-4);
    EXPECT_NEAR(c.yellowF(), expected.y, 1e-4);
    EXPECT_NEAR(c.blackF(), expected.k, 1e-4);
}

// Reads as BeginPath with one operand, MoveTo 10 10, LineTo 20 10, LineTo 20 20 and EndPath, which
// fills. It needs no state from before, so tests can put other records around it.
const QList<float> triangle = {4, 0, 6, 10, 10, 7, 20, 10, 7, 20, 20, 5};

Ref<GlyphSetRegistry> squareSet()
{
    // The Ref made below takes over the folder. The set is registered without a map, so glyph code
    // 7 is outline 7, a square from y -100 up to 0.
    auto* folder = new FakeArchiveFolder;
    folder->add(QStringLiteral("0204-sa204_2.pth"), outlineFile({squareOutline(7, 0, -100, 100)}));
    Ref<GlyphSetRegistry> sets(new GlyphSetRegistry(Ref<IArchiveFolder>(folder)));
    sets->registerGlyphSet(204, QStringLiteral("204"), false);
    return sets;
}

} // namespace

TEST(GlyphCommands, PathFillsInTheCurrentColour)
{
    const QList<RecordedFill> plain = paint(triangle, 100, 50);
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(pointsOf(plain[0].path),
              (QList<QPointF>{QPointF(110, 60), QPointF(120, 60), QPointF(120, 70), QPointF(110, 60)}));
    expectColour(plain[0].brush, {0, 0, 0, 1});

    // Cyan while pushed; black again after the pop.
    const QList<RecordedFill> coloured =
        paint(QList<float>{1, 1, 0, 0, 0} + triangle + QList<float>{2} + triangle, 100, 50);
    ASSERT_EQ(coloured.size(), 2);
    expectColour(coloured[0].brush, {1, 0, 0, 0});
    expectColour(coloured[1].brush, {0, 0, 0, 1});
}

TEST(GlyphCommands, SectionsMoveTheOriginFromTheBase)
{
    // The operands begin with the offset and the four colour parts: 5 5, then magenta. Section 1
    // sits at 1 1 in yellow.
    const QList<float> section5 = {9, 5, 5, 0, 1, 0, 0, -1, -1, -1, -1};
    const QList<float> section1 = {9, 1, 1, 0, 0, 1, 0, -1, -1, -1, -1};
    const QList<float> stream =
        section5 + QList<float>{6, 0, 0, 7, 10, 0, 5} + section1 + QList<float>{10, 6, 0, 0, 7, 0, 10, 5};
    const QList<RecordedFill> fills = paint(stream, 100, 200);
    ASSERT_EQ(fills.size(), 2);
    // The section start and the MoveTo both go to the section's origin.
    const QList<QPointF> first = pointsOf(fills[0].path);
    ASSERT_GE(first.size(), 2);
    EXPECT_EQ(first[0], QPointF(105, 205));
    EXPECT_EQ(first[1], QPointF(115, 205));
    expectColour(fills[0].brush, {0, 1, 0, 0});
    // The second section is relative to the base, and EndSection keeps it.
    const QList<QPointF> second = pointsOf(fills[1].path);
    // contains() is used because no BeginPath separates the two fills, so the path may still hold
    // points of the first. If offsets added up, the origin would be 106, 206 instead of 101, 201.
    EXPECT_TRUE(second.contains(QPointF(101, 201)));
    EXPECT_TRUE(second.contains(QPointF(101, 211)));
    EXPECT_FALSE(second.contains(QPointF(106, 206)));
    expectColour(fills[1].brush, {0, 0, 1, 0});
}

TEST(GlyphCommands, CodesAreTruncatedAndUnpaintedRecordsSkippedWhole)
{
    // CloseSubpath, PutGlyphEx with its eight operands, an unknown code: nothing.
    EXPECT_TRUE(paint({13, 0, 12, 205, 7, 10, 10, 1, 1, 0.12f, 1, 99}, 0, 0, squareSet()).isEmpty());
    // 1.9 is PushColor; -0.5 is code 0.
    const QList<RecordedFill> fills = paint(QList<float>{-0.5f, 1.9f, 0, 0, 1, 0} + triangle, 0, 0);
    ASSERT_EQ(fills.size(), 1);
    expectColour(fills[0].brush, {0, 0, 1, 0});
}

TEST(GlyphCommands, EllipseAndRepeatedFills)
{
    // The section puts the origin at 103, 104, and the ellipse's operands 0 0 10 20 give its
    // position and size from there.
    const QList<RecordedFill> ellipse = paint({9, 3, 4, 0, 0, 0, 1, -1, -1, -1, -1, 14, 0, 0, 10, 20, 5}, 100, 100);
    ASSERT_EQ(ellipse.size(), 1);
    EXPECT_EQ(ellipse[0].path.boundingRect(), QRectF(103, 104, 10, 20));

    // Without a BeginPath in between, the second EndPath fills the same path again.
    const QList<RecordedFill> twice = paint(triangle + QList<float>{5}, 0, 0);
    ASSERT_EQ(twice.size(), 2);
    EXPECT_EQ(twice[1].path.boundingRect(), twice[0].path.boundingRect());
    // BeginPath drops what the path held.
    const QList<RecordedFill> fresh = paint(triangle + QList<float>{4, 1, 6, 50, 50, 7, 60, 50, 7, 60, 60, 11}, 0, 0);
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_EQ(fresh[1].path.boundingRect(), QRectF(50, 50, 10, 10));
}

TEST(GlyphCommands, CurvesAreRelativeToTheOrigin)
{
    const QList<RecordedFill> fills = paint({4, 0, 6, 0, 0, 8, 1, 2, 3, 4, 5, 6, 5}, 10, 20);
    ASSERT_EQ(fills.size(), 1);
    const QList<QPointF> p = pointsOf(fills[0].path);
    ASSERT_GE(p.size(), 4);
    // One cubic curve takes three path elements, so the four points are the start, two control
    // points and the end. More may follow from closing the path.
    EXPECT_EQ(p.mid(0, 4), (QList<QPointF>{QPointF(10, 20), QPointF(11, 22), QPointF(13, 24), QPointF(15, 26)}));
    EXPECT_TRUE(fills[0].path.elementAt(1).isCurveTo());
}

TEST(GlyphCommands, GlyphsFillScaledAtTheOriginWithoutTouchingThePath)
{
    const Ref<GlyphSetRegistry> sets = squareSet();
    // A path left open, a glyph of set 204 drawn in magenta, then the path filled.
    const QList<float> stream = {4, 0, 6, 0, 0,   7, 10,  0,    7,  10, 10, 1, 0,
                                 1, 0, 0, 3, 204, 7, 500, 2000, 30, 40, 1,  2, 5};
    const QList<RecordedFill> fills = paint(stream, 100, 100, sets);
    ASSERT_EQ(fills.size(), 2);
    // Scales are in thousandths: 500 halves the width of 100 to 50, and 2000 doubles the height to
    // 200. The square lies above its base line, so it ends at y = 140 and starts at -60.
    EXPECT_EQ(fills[0].path.boundingRect(), QRectF(130, 140 - 200, 50, 200));
    expectColour(fills[0].brush, {0, 1, 0, 0});
    // The glyph went through a path of its own; the open one still has its three points and is
    // filled in black after the pop.
    EXPECT_EQ(fills[1].path.boundingRect(), QRectF(100, 100, 10, 10));
    expectColour(fills[1].brush, {0, 0, 0, 1});
}

// An unregistered set and a glyph without an outline draw nothing; popping the
// initial black keeps black.
TEST(GlyphCommands, UnbalancedInputPaintsSafely)
{
    const Ref<GlyphSetRegistry> sets = squareSet();
    EXPECT_TRUE(paint({3, 999, 7, 1000, 1000, 0, 0, 1}, 0, 0, sets).isEmpty());
    EXPECT_TRUE(paint({3, 204, 7, 1000, 1000, 0, 0, 1}, 0, 0).isEmpty());
    EXPECT_TRUE(paint({3, 204, 8, 1000, 1000, 0, 0, 1}, 0, 0, sets).isEmpty());

    const QList<RecordedFill> fills = paint(QList<float>{2, 2} + triangle, 0, 0);
    ASSERT_EQ(fills.size(), 1);
    expectColour(fills[0].brush, {0, 0, 0, 1});
    EXPECT_TRUE(paint({}, 0, 0).isEmpty());
}

TEST(GlyphCommands, PainterStateIsLeftAsFound)
{
    RecordingDevice device;
    QPainter painter(&device);
    painter.setBrush(QBrush(Qt::red, Qt::Dense3Pattern));
    painter.setPen(QPen(Qt::blue, 3));
    painter.translate(5, 6);
    // The stream leaves a pushed colour behind, so the painter must be restored even when pushes
    // and pops do not match.
    renderGlyphCommands(&painter, Array<float>(QList<float>{1, 0, 1, 1, 0} + triangle), squareSet(), 0, 0);
    EXPECT_EQ(painter.brush(), QBrush(Qt::red, Qt::Dense3Pattern));
    EXPECT_EQ(painter.pen(), QPen(Qt::blue, 3));
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(5, 6));
}

TEST(GlyphCommands, DescriptionListsRecordsWithTheBaseAdded)
{
    // The base 10, 20 is added to path points, ellipses and the section, so MoveTo 1 2 prints as
    // 11 and 22. The section's own offset is not added to what follows, and PutGlyph prints its
    // position unchanged. Codes 13, 12 and 0 give no line, yet the eight operands of 12 have to be
    // skipped for EndPath to be found.
    const QList<float> stream = {9,   1,    2,  0,  0,  0,  1,  -1,  -1, -1, -1, 1, 0.5f, 0,     0, 1, 3, 302, 44, 100,
                                 100, 1.5f, 2,  1,  4,  1,  6,  1,   2,  7,  3,  4, 8,    1,     2, 3, 4, 5,   6,  14,
                                 0,   0,    10, 20, 11, 13, 12, 205, 1,  1,  1,  0, 0,    0.12f, 1, 0, 5, 2,   10};
    const QStringList expected = {
        "StartSection(x: 11, y:22)",
        "PushColor(C:0.5, M:0, Y:0, K:1)",
        "PutGlyph(font:302, glyph:44, scaleX:100, scaleY:100, x:1.5, y:2, info:1",
        "BeginPath",
        "MoveTo(x: 11, y:22)",
        "LineTo(x: 13, y:24)",
        "CurveTo(x1: 11, y1:22, x2: 13, y2:24, x3: 15, y3:26)",
        "PutEllipse(x1: 10, y1: 20, x2: 20, y2: 40)",
        "ClosePath",
        "EndPath",
        "PopColor",
        "EndSection",
    };
    EXPECT_EQ(describeGlyphCommands(Array<float>(stream), 10, 20), expected);
    // A record cut off by the end of the stream is left out.
    EXPECT_EQ(describeGlyphCommands(Array<float>(QList<float>{2, 1, 0.5f}), 0, 0), QStringList{"PopColor"});
}
