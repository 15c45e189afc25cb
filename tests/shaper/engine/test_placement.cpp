// Letters, marks and kashida strokes as the drawing steps write them.
#include "enginefixture.h"

#include "shaper/engine/glyphplacement.h"

using namespace RXZomelShaper;

namespace {

// Drives the drawing steps without shape(), so the constructor must call ensureInitialized()
// itself to fill the width tables. The builder's -1 turns the y axis over.
struct Placement {
    Placement() : engine(fixtureNames()), builder(-1.0f) { engine.ensureInitialized(); }
    // Each call makes a new GlyphPlacement over the same builder and state. What must outlast a
    // step, such as the pen, the "pos" mark and the pending scales, lives in those two.
    GlyphPlacement place(int size) { return GlyphPlacement(engine, builder, state, size); }
    QVector<Record> records() const { return decode(builder.pendingFloats()); }

    ShaperEngine engine;
    GlyphStreamBuilder builder;
    MarkState state;
};

} // namespace

TEST(GlyphPlacement, OverlaidNarrationLetterIsMagentaUnderBlack)
{
    Placement p;
    p.place(100).putLetter(650);
    const QVector<Record> r = p.records();
    ASSERT_EQ(r.size(), 7);
    // The pushes are nested, so two pops at the end bring back the caller's colour. The pen moves
    // once, before the first glyph, and both glyphs share that origin.
    EXPECT_RECORD(r[0], GlyphCommand::PushColor, 0, 1, 0, 0);
    EXPECT_RECORD(r[1], GlyphCommand::MoveTo, -15.17f, 0);
    EXPECT_RECORD(r[2], GlyphCommand::PutGlyph, 204, 50, 10, 10, -15.17f, 0, 1);
    EXPECT_RECORD(r[3], GlyphCommand::PushColor, 0, 0, 0, 1);
    EXPECT_RECORD(r[4], GlyphCommand::PutGlyph, 205, 50, 10, 10, -15.17f, 0, 1);
    EXPECT_RECORD(r[5], GlyphCommand::PopColor);
    EXPECT_RECORD(r[6], GlyphCommand::PopColor);
    EXPECT_FLOAT_EQ(p.builder.markValue(QStringLiteral("pos")), 0.0f);
}

TEST(GlyphPlacement, CodeRangesPickSetAndAdvance)
{
    // The set follows from the range of the code and the glyph is what remains: 348 - 300 = 48 in
    // set 303, 650 - 600 = 50 in 204, 1078 - 900 = 178 in 390. The same code used as a mark
    // differs only for 650 and 800, which are taken from 302.
    const struct {
        int code;
        int letterSet, letterGlyph, markSet, markGlyph;
        int width;
    } cases[] = {
        {70, 302, 70, 302, 70, 764},     {348, 303, 48, 303, 48, 358},    {650, 204, 50, 302, 50, 1517},
        {800, 204, 200, 302, 200, 1075}, {1078, 390, 178, 390, 178, 570},
    };
    for (const auto& c : cases) {
        Placement p;
        // Starting at -5 keeps the letter's right edge apart from zero, so a "pos" that was never
        // set would show.
        p.builder.moveTo(-5.0f, 0.0f);
        p.place(100).putLetter(c.code);
        const QVector<Record> letters = placed(p.records(), 1);
        ASSERT_FALSE(letters.isEmpty()) << c.code;
        EXPECT_EQ(letters[0][1], c.letterSet) << c.code;
        EXPECT_EQ(letters[0][2], c.letterGlyph) << c.code;
        // The glyph's origin is one advance left of where the letter began.
        EXPECT_NEAR(letters[0][5], -5 - c.width / 100.0, 1e-4) << c.code;
        EXPECT_FLOAT_EQ(p.builder.markValue(QStringLiteral("pos")), -5.0f) << c.code;
        if (c.code == 800) {
            EXPECT_EQ(withCode(p.records(), GlyphCommand::PutGlyph).size(), 1) << "no overlay above 759";
        }

        // This is a new placement, yet it finds the letter's edge through the builder's "pos": -5
        // + 0.5 = -4.5. The y offset changes sign, from 0.25 to -0.25.
        p.place(100).putMark(c.code, 0.5, 0.25, 4);
        const QVector<Record> marks = placed(p.records(), 4);
        ASSERT_EQ(marks.size(), 1) << c.code;
        EXPECT_EQ(marks[0][1], c.markSet) << c.code;
        EXPECT_EQ(marks[0][2], c.markGlyph) << c.code;
        // Marks hang from the letter's right edge, not from the pen.
        EXPECT_NEAR(marks[0][5], -4.5, 1e-4) << c.code;
        EXPECT_NEAR(marks[0][6], -0.25, 1e-4) << c.code;
    }
}

TEST(GlyphPlacement, MarkWithoutALetterHangsFromZero)
{
    Placement p;
    p.builder.moveTo(-5.0f, 0.0f);
    p.place(100).putMark(8, -1.0, 2.0, 4);
    // The pen is at -5, but x comes out as -1: with no letter there is no "pos" to add, and the
    // pen is not used in its place.
    EXPECT_RECORD(placed(p.records(), 4).value(0), GlyphCommand::PutGlyph, 302, 8, 10, 10, -1, -2, 4);
}

TEST(GlyphPlacement, PendingScaleIsUsedOnceOrTwice)
{
    Placement p;
    // The mode says how many marks still take a pending scale. The first uses scale, the second
    // nextScale, and the third is back at full size with the mode at 0.
    p.state.scaleMode = 2;
    p.state.scale = 0.6f;
    p.state.nextScale = 0.8f;
    GlyphPlacement place = p.place(100);
    place.putMark(8, 0, 0, 4);
    place.putMark(8, 0, 0, 4);
    place.putMark(8, 0, 0, 4);
    const QVector<Record> marks = placed(p.records(), 4);
    ASSERT_EQ(marks.size(), 3);
    EXPECT_FLOAT_EQ(marks[0][3], 6.0f);
    EXPECT_FLOAT_EQ(marks[1][3], 8.0f);
    EXPECT_FLOAT_EQ(marks[2][3], 10.0f);
    EXPECT_EQ(p.state.scaleMode, 0);
}

TEST(GlyphPlacement, KashidaIsAClosedStrokeAndMovesThePen)
{
    Placement p;
    p.builder.moveTo(-2.0f, 0.0f);
    p.place(100).drawKashida(10, 380);
    const QVector<Record> r = p.records();
    // Record 0 is the MoveTo made above. The stroke is 380 * 10 / 1000 = 3.8 long, with the
    // control points of its curves at thirds of that length.
    ASSERT_EQ(r.size(), 9);
    const float T = 0.2775f; // below the ends: the y scale flips it
    EXPECT_RECORD(r[1], GlyphCommand::BeginPath, 1);
    EXPECT_RECORD(r[2], GlyphCommand::MoveTo, -2, 0);
    EXPECT_RECORD(r[3], GlyphCommand::CurveTo, -2 - 3.8f / 3, T, -2 - 7.6f / 3, T, -5.8f, 0);
    EXPECT_RECORD(r[4], GlyphCommand::LineTo, -5.8f, -0.7f);
    // The lower edge runs back to the right and bows the same way as the upper one, 0.7 away from
    // it, so the stroke keeps an even thickness.
    EXPECT_RECORD(r[5], GlyphCommand::CurveTo, -5.8f + 3.8f / 3, -0.7f + T, -5.8f + 7.6f / 3, -0.7f + T, -2, -0.7f);
    EXPECT_RECORD(r[6], GlyphCommand::ClosePath);
    EXPECT_RECORD(r[7], GlyphCommand::EndPath);
    // The moves inside the path do not count as an advance, so the pen is set to the left end
    // afterwards. "pos" stays at the right end, where the stroke began.
    EXPECT_RECORD(r[8], GlyphCommand::MoveTo, -5.8f, 0);
    EXPECT_FLOAT_EQ(p.builder.markValue(QStringLiteral("pos")), -2.0f);
}
