/*
 * Checks the flat float stream a GlyphStreamBuilder writes, in which a record is a numeric code
 * followed by its operands. Relative drawing steps move a pen, and the stream receives the
 * resulting absolute position, with the vertical step multiplied by the constructor's factor, -1
 * throughout. Records gather in the pending floats until finish() ends them and hands them out.
 * The section calls differ in what they do with records already pending: drop them, end them
 * first, or simply write on.
 */
#include "shaper/engine/glyphstreambuilder.h"

#include <QPointF>

#include <gtest/gtest.h>

using RXZomelShaper::GlyphStreamBuilder;

namespace {

QVector<float> floats(const Array<float>& a)
{
    QVector<float> out;
    for (int i = 0; i < a.size(); ++i)
        out << a[i];
    return out;
}

// Eleven floats: code 9, the origin x and y, four colour components with black at 1, and four
// values of -1. That length is why other tests skip an opening section with mid(11).
const QVector<float> blackSection = {9, 0, 0, 0, 0, 0, 1, -1, -1, -1, -1};

void openSection(GlyphStreamBuilder& b)
{
    b.newSection(0, 0, 0, 0, 0, 1, -1, -1, -1, -1);
}

} // namespace

TEST(GlyphStreamBuilder, RelativeStepsFollowThePenWithTheVerticalFactor)
{
    GlyphStreamBuilder b(-1.0f);
    b.moveTo(10.f, 5.f);
    b.lineTo(0.f, 5.f);
    // From (0, 0) the first step leads to (10, 5 * -1) and the second to (10, -5 - 5), so the
    // records hold sums, not steps.
    EXPECT_EQ(b.pendingFloats(), (QVector<float>{6, 10, -5, 7, 10, -10}));
    EXPECT_EQ(b.pen()[0], 10.0);
    EXPECT_EQ(b.pen()[1], -10.0);

    // All three curve points are taken from the pen before the command.
    GlyphStreamBuilder c(-1.0f);
    c.moveTo(1.f, 0.f);
    c.curveTo(1.f, 1.f, 2.f, 2.f, 3.f, 3.f);
    EXPECT_EQ(c.pendingFloats().mid(3), (QVector<float>{8, 2, -1, 3, -2, 4, -3}));
    EXPECT_EQ(c.pen()[0], 4.0);
    EXPECT_EQ(c.pen()[1], -3.0);

    // Glyph positions are relative; the pen stays.
    c.putGlyph(302, 44, 100, 100, -1.f, 2.f, 1);
    c.putGlyphEx(205, 3, 10, 10, 0.f, 1.f, 0.12f, 1.f);
    // mid(10) skips the move (3 floats) and the curve (7). With the pen at (4, -3) the first glyph
    // lands at 4 - 1 = 3 and -3 - 2 = -5.
    EXPECT_EQ(c.pendingFloats().mid(10),
              (QVector<float>{3, 302, 44, 100, 100, 3, -5, 1, 12, 205, 3, 10, 10, 4, -4, 0.12f, 1}));
    EXPECT_EQ(c.pen()[0], 4.0);
}

TEST(GlyphStreamBuilder, ThePenStaysInDoublePrecision)
{
    GlyphStreamBuilder b(-1.0f);
    for (int i = 0; i < 10; ++i)
        b.moveTo(0.1f, 0.f);
    // 0.1f has 24 significant bits, so ten additions are exact in a double and need no tolerance.
    // A float pen would round on the way and end at about 1.0000001.
    const double expected = 10 * double(0.1f);
    EXPECT_EQ(b.pen()[0], expected);
    EXPECT_EQ(b.pendingFloats().at(b.pendingFloats().size() - 2), float(expected));
}

TEST(GlyphStreamBuilder, EllipseIsAbsoluteAndPathsRestoreThePen)
{
    GlyphStreamBuilder b(-1.0f);
    b.moveTo(7.f, 7.f);
    b.putEllipse(2, 3, 4, 5);
    // The pen at (7, -7) and the vertical factor are both ignored: the record holds (2, 3) and (2
    // + 4, 3 + 5), and the pen moves to that second corner.
    EXPECT_EQ(b.pendingFloats().mid(3), (QVector<float>{14, 2, 3, 6, 8}));
    EXPECT_EQ(b.pen()[0], 6.0);
    EXPECT_EQ(b.pen()[1], 8.0);

    b.beginPath(1.0f);
    b.moveTo(3.f, 1.f);
    b.lineTo(-10.f, 4.f);
    b.curveTo(1.f, 1.f, 2.f, 2.f, 5.f, 5.f);
    b.closePath();
    b.endPath();
    // The three steps inside the path add up to (-2, -10), so without the restore the pen would be
    // at (4, -2).
    EXPECT_EQ(b.pen()[0], 6.0);
    EXPECT_EQ(b.pen()[1], 8.0);
    EXPECT_EQ(b.savedPenCount(), 0);
    const QVector<float> tail = b.pendingFloats().mid(b.pendingFloats().size() - 2);
    EXPECT_EQ(tail, (QVector<float>{11, 5}));
}

TEST(GlyphStreamBuilder, FinishHandsOutTheStreamAndStartsAgain)
{
    GlyphStreamBuilder b(-1.0f);
    // Nothing pending: an empty stream, the pen where it was.
    b.moveTo(0.f, 0.f);
    b.clearPending();
    b.pen()[0] = 4;
    EXPECT_EQ(b.finish().size(), 0);
    EXPECT_EQ(b.pen()[0], 4.0);

    GlyphStreamBuilder w(-1.0f);
    EXPECT_FALSE(w.newSection(0, 0, 0, 0, 0, 1, -1, -1, -1, -1));
    EXPECT_EQ(w.pendingFloats(), blackSection);
    w.setMarkValue(QStringLiteral("pos"), 3.5f);
    w.moveTo(5.f, 0.f);
    w.endSection();
    const Array<float> first = w.finish();
    // EndSection is appended even after one.
    EXPECT_EQ(floats(first), blackSection + QVector<float>({6, 5, 0, 10, 10}));
    // Handing out a stream puts the pen back to the origin, while mark values survive; a name
    // never set reads as 0.
    EXPECT_EQ(w.pen()[0], 0.0);
    EXPECT_EQ(w.markValue(QStringLiteral("pos")), 3.5f);
    EXPECT_EQ(w.markValue(QStringLiteral("absent")), 0.0f);

    const Array<float> second = w.finish();
    EXPECT_EQ(second.size(), 0);
    EXPECT_EQ(floats(first), blackSection + QVector<float>({6, 5, 0, 10, 10}));
}

TEST(GlyphStreamBuilder, NewSectionDropsWhatCameBefore)
{
    GlyphStreamBuilder b(-1.0f);
    b.moveTo(1.f, 1.f);
    EXPECT_TRUE(b.newSection(2, 3, 0, 1, 0, 0, -1, -1, -1, -1));
    b.popColor();
    EXPECT_EQ(floats(b.finish()), (QVector<float>{9, 2, 3, 0, 1, 0, 0, -1, -1, -1, -1, 2, 10}));

    GlyphStreamBuilder c(-1.0f);
    // The result tells whether something was pending. Unlike newSection, chaining keeps the first
    // section and puts its end code 10 before the new 9.
    EXPECT_FALSE(c.chainSection(0, 0, 0, 0, 0, 1, -1, -1, -1, -1));
    EXPECT_TRUE(c.chainSection(1, 1, 0, 0, 0, 1, -1, -1, -1, -1));
    EXPECT_EQ(c.pendingFloats().mid(11, 3), (QVector<float>{10, 9, 1}));
}

TEST(GlyphStreamBuilder, SpliceMovesTheStretchToThePen)
{
    GlyphStreamBuilder number(-1.0f);
    number.newSection(0, 0, 0, 0, 0, 1, -1, -1, -1, -1);
    number.putGlyph(303, 49, 10, 10, 0.f, 0.f, 1);
    const Array<float> digits = number.finish();

    GlyphStreamBuilder b(-1.0f);
    b.newSection(0, 0, 0, 1, 0, 0, -1, -1, -1, -1);
    b.moveTo(-20.f, 3.f);
    EXPECT_TRUE(b.spliceSection(digits, 0, digits.size()));
    // The source's own section now starts at the pen.
    float x = 0, y = 0;
    // Splicing writes the new origin into the source array itself, so digits is changed as well as
    // copied.
    RXZomelShaper::readSectionOrigin(digits, 0, &x, &y);
    EXPECT_EQ(x, -20.f);
    EXPECT_EQ(y, -3.f);
    const QVector<float> p = b.pendingFloats();
    const int spliced = 11 + 3 + 1;
    EXPECT_EQ(p.at(spliced - 1), 10.f);
    EXPECT_EQ(p.mid(spliced, digits.size()), floats(digits));
    // Afterwards the text goes on in the opening colour, at the pen.
    EXPECT_EQ(p.mid(spliced + digits.size()), (QVector<float>{9, -20, -3, 0, 1, 0, 0, -1, -1, -1, -1}));
}

TEST(GlyphStreamBuilder, SectionOriginIsOnlyReadFromASectionCode)
{
    Array<float> section(QVector<float>{9, 4, 5, 0, 0, 0, 1, -1, -1, -1, -1});
    // 9.5 would become 9 if the code were cut to an integer, so this catches a comparison that is
    // not made on the float.
    Array<float> notSection(QVector<float>{9.5f, 4, 5});
    Array<float> alias = section;
    float x = 1, y = 1;
    RXZomelShaper::readSectionOrigin(section, 0, &x, &y);
    EXPECT_EQ(QPointF(x, y), QPointF(4, 5));
    RXZomelShaper::readSectionOrigin(notSection, 0, &x, &y);
    EXPECT_EQ(QPointF(x, y), QPointF(0, 0));

    RXZomelShaper::writeSectionOrigin(section, 0, 7, 8);
    EXPECT_EQ(alias[1], 7.f); // every holder of the stream sees it
    EXPECT_EQ(alias[2], 8.f);
    RXZomelShaper::writeSectionOrigin(notSection, 0, 7, 8);
    EXPECT_EQ(notSection[1], 4.f);
}

TEST(GlyphStreamBuilder, ColourAndSectionRecordsCarryTheirOperands)
{
    GlyphStreamBuilder b(-1.0f);
    openSection(b);
    b.pushColor(0.1f, 0.2f, 0.3f, 0.4f);
    b.popColor();
    b.closeSubpath();
    // No 10 precedes this 9: startSection neither ends the open section nor drops it.
    b.startSection(1, 2, 0, 0, 0, 1, -1, -1, -1, -1);
    EXPECT_EQ(b.pendingFloats().mid(11),
              (QVector<float>{1, 0.1f, 0.2f, 0.3f, 0.4f, 2, 13, 9, 1, 2, 0, 0, 0, 1, -1, -1, -1, -1}));
}
