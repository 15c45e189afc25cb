// The layout pass over glyph words of the fixture vocabulary, at size 100
// (glyphs drawn at 10, one mark unit 0.05).
#include "enginefixture.h"

using namespace RXZomelShaper;

namespace {

// Shapes one word at size 100 and keeps what the checks need: the width and the errors gathered in
// env. The table tests make a new one for each row, so errors and pending directives cannot leak
// from one word into the next.
struct Layout {
    Layout() : engine(fixtureNames()) {}
    QVector<Record> shape(const QString& word, CmykColor colour = CmykColor())
    {
        // body() leaves out the section records around the word, so index 0 is the first record
        // that the word itself caused.
        return body(engine.shape(&env, word, 100, &width, colour));
    }
    ShaperEngine engine;
    RecordingEnv env;
    int width = 0;
};

// Gives the final pen position, since each advance writes a MoveTo. Element 0 of a record is its
// code and element 1 the x. A word that never moves the pen yields 0, which is also where the pen
// starts.
float lastMoveX(const QVector<Record>& r)
{
    const QVector<Record> moves = withCode(r, GlyphCommand::MoveTo);
    return moves.isEmpty() ? 0.0f : moves.last()[1];
}

} // namespace

TEST(GlyphLayout, LetterWithItsDot)
{
    Layout l;
    const QVector<Record> r = l.shape(QStringLiteral("b-u"));
    ASSERT_EQ(r.size(), 3);
    // The pen moves before the glyph is put, because text runs to the left and a glyph's origin is
    // its left edge. The advance is 764 thousandths: 764 * 10 / 1000 = 7.64.
    EXPECT_RECORD(r[0], GlyphCommand::MoveTo, -7.64f, 0);
    EXPECT_RECORD(r[1], GlyphCommand::PutGlyph, 302, 70, 10, 10, -7.64f, 0, 1);
    // Dot (10, -30) mark units from the letter's right edge, at 90 %.
    EXPECT_RECORD(r[2], GlyphCommand::PutGlyph, 302, 5, 9, 9, -0.5f, 1.5f, 2);
    // The width counts in ten-thousandths of a drawing unit and is positive to the left, so a pen
    // at -7.64 means 76400.
    EXPECT_EQ(l.width, 76400);
}

TEST(GlyphLayout, GapsKerningSpaceAndKashidaMoveThePenAndCountTheWidth)
{
    // A leftward move has a negative penX and a positive width; kerning goes right and has the
    // signs the other way round. Fractions of the width are cut off, not rounded: 0.8352941 is
    // 8352.9 units and counts as -8352. The last row adds up letter, kashida and gap: 7.64 + 1.9 +
    // 1.12 = 10.66.
    const struct {
        const char* word;
        float penX;
        int width;
    } cases[] = {
        {"+g", -4.48f, 44800},
        {"vg +v +h", -4.48f, 44800},
        {"kerning", 0.8352941f, -8352},
        {"space", -0.3529412f, 3529},
        {"kash-m", -3.8f, 38000},
        {"KASH-M", -3.8f, 38000},
        {"x-kash-s kash-l", -6.65f, 66500},
        {"<p50>", -5.0f, 50000},
        {"b-u kash-s !vg", -7.64f - 1.9f - 1.12f, 76400 + 19000 + 11200},
    };
    for (const auto& c : cases) {
        Layout l;
        const QVector<Record> r = l.shape(QLatin1String(c.word));
        EXPECT_NEAR(lastMoveX(r), c.penX, 1e-4) << c.word;
        EXPECT_EQ(l.width, c.width) << c.word;
        EXPECT_TRUE(l.env.errors.isEmpty()) << c.word;
    }
    Layout upper, lower;
    EXPECT_EQ(upper.shape(QStringLiteral("KASH-M")), lower.shape(QStringLiteral("kash-m")));
}

TEST(GlyphLayout, IgnoredTokensDrawNothing)
{
    Layout l;
    // The line mixes directives, unknown words and a mark, e, that has no letter to hang on. All
    // are skipped silently: an unknown token is not an error.
    EXPECT_TRUE(l.shape(QStringLiteral("<k1> <color0;1;0;0> <lu> <le> <k7x> zzz e <1234> <abc>")).isEmpty());
    EXPECT_EQ(l.width, 0);
    EXPECT_TRUE(l.env.errors.isEmpty());
}

TEST(GlyphLayout, DirectiveArgumentsAreCheckedAndReported)
{
    // A refused directive is reported once and the rest of the word is still drawn, so the
    // letter's advance stays the same in each row. A refused % still replaces the dot's usual 90
    // %, which is why that dot is drawn at 10 and not at 9. With <%50> it is 50 % of 10.
    const struct {
        const char* word;
        const char* error;
        float penX;
        float dotScale;
    } cases[] = {
        {"<pxyz> b-u", "Error in consonant positioning: <pxyz>", -7.64f, 9},
        {"<p1a> b-u", nullptr, -7.64f, 9},
        {"<%abc> b-u", "Error using % : <%abc>", -7.64f, 10},
        {"<%50> b-u", nullptr, -7.64f, 5},
    };
    for (const auto& c : cases) {
        Layout l;
        const QVector<Record> r = l.shape(QLatin1String(c.word));
        if (c.error)
            EXPECT_EQ(l.env.errors, QStringList{QLatin1String(c.error)}) << c.word;
        else
            EXPECT_TRUE(l.env.errors.isEmpty()) << c.word;
        EXPECT_NEAR(lastMoveX(r), c.penX, 1e-4) << c.word;
        ASSERT_EQ(placed(r, 2).size(), 1) << c.word;
        EXPECT_FLOAT_EQ(placed(r, 2)[0][3], c.dotScale) << c.word;
        EXPECT_EQ(l.width, 76400) << c.word;
    }
}

TEST(GlyphLayout, NodotSuppressesTheNextLetterOnly)
{
    Layout l;
    const QVector<Record> r = l.shape(QStringLiteral("nodot b-u b-u"));
    const QVector<Record> dots = placed(r, 2);
    ASSERT_EQ(dots.size(), 1);
    // The first letter advances by 7.64 and the second begins there, so a dot half a unit further
    // left can only belong to the second. Both letters are still drawn.
    EXPECT_NEAR(dots[0][5], -7.64f - 0.5f, 1e-4); // under the second letter
    EXPECT_EQ(placed(r, 1).size(), 2);
}

TEST(GlyphLayout, VowelPositioningMovesTheNextDots)
{
    // Offsets are in mark units of 0.05, and a plus sign moves a dot left and up. For <+10;-20+5>
    // the first dot goes from 0 to -0.5; the second goes from -0.25 to -0.25 + 1.0 = 0.75 and from
    // 1.5 to 1.25. In <+10+4;+30> the second part names no height, and the second dot rises by the
    // 4 of the first part: 1.5 - 0.2 = 1.3.
    const struct {
        const char* word;
        float x1, y1, x2, y2;
    } cases[] = {
        {"n2", 0, -1.5f, -0.25f, 1.5f},
        {"<+10;-20+5> n2", -0.5f, -1.5f, 0.75f, 1.25f},
        {"<+10+4;+30> n2", -0.5f, -1.7f, -1.75f, 1.3f},
        {"<+10;> n2", -0.5f, -1.5f, -0.25f, 1.5f},
        // each offset is used once
        {"<+10> n2 n2", 0, -1.5f, -0.25f, 1.5f},
    };
    for (const auto& c : cases) {
        Layout l;
        const QVector<Record> dots = placed(l.shape(QLatin1String(c.word)), 2);
        ASSERT_GE(dots.size(), 2) << c.word;
        // Only the last two dots are compared. With "n2 n2" these belong to the second letter,
        // whose right edge lies one advance of 1.9 to the left, so that origin is taken off first.
        const int first = dots.size() - 2;
        const float origin = dots.size() > 2 ? -1.9f : 0.0f;
        EXPECT_NEAR(dots[first][5] - origin, c.x1, 1e-4) << c.word;
        EXPECT_NEAR(dots[first][6], c.y1, 1e-4) << c.word;
        EXPECT_NEAR(dots[first + 1][5] - origin, c.x2, 1e-4) << c.word;
        EXPECT_NEAR(dots[first + 1][6], c.y2, 1e-4) << c.word;
    }
}

TEST(GlyphLayout, MarksTakeAnchorSlotsAndScale)
{
    // x, y: where the mark lands (the letter's right edge is at 0); scale of its glyph.
    const struct {
        const char* word;
        int marks;
        float x, y, scale;
    } cases[] = {
        {"b-u e", 1, -1.35f, -2.0f, 7.5f},    // fatha, slot without a dot on its side: 75 %
        {"b-u i", 1, -1.1f, 2.7f, 6.5f},      // kasra on the side of the plain dot: 65 %, lowered by 4
        {"n2 e", 1, -0.85f, -2.5f, 6.5f},     // fatha over a plain dot
        {"n2 shadd", 1, -0.85f, -3.0f, 7.5f}, // shadda keeps 75 % and rises over a high dot
        {"t-u shadd", 1, -1.35f, -2.5f, 7.5f},
        {"b-u e e", 1, -1.35f, -2.0f, 7.5f},  // one slot: the second mark is dropped
        {"s-u e i", 2, -1.95f, 3.4f, 7.5f},   // second mark in slot 2
        {"s-u e !i", 2, -0.95f, 2.4f, 7.5f},  // "!" keeps the slot of the mark before
        {"s-u e !e", 2, -3.45f, -2.2f, 7.5f}, // and a bang mark on a dotless slot moves 50 left
        {"s-u noacc e", 1, -1.95f, -3.2f, 7.5f},
        {"<%80;60> s-u e e", 2, -1.95f, -3.2f, 8.0f},
        {"l/a-u dot", 1, 0.9f, 1.9f, 10.0f}, // lam-alef moves a plain dot mark
    };
    // Checking the last mark shows which slot was taken. After noacc the mark lands at (-1.95,
    // -3.2), the same place that the second mark reaches in the <%80;60> row, so noacc uses up the
    // first slot.
    for (const auto& c : cases) {
        Layout l;
        const QVector<Record> r = l.shape(QLatin1String(c.word));
        const QVector<Record> marks = placed(r, 4);
        ASSERT_EQ(marks.size(), c.marks) << c.word;
        EXPECT_NEAR(marks.last()[5], c.x, 1e-4) << c.word;
        EXPECT_NEAR(marks.last()[6], c.y, 1e-4) << c.word;
        EXPECT_FLOAT_EQ(marks.last()[3], c.scale) << c.word;
    }
    Layout twoScales;
    const QVector<Record> marks = placed(twoScales.shape(QStringLiteral("<%80;60> s-u e e")), 4);
    ASSERT_EQ(marks.size(), 2);
    // The number after the semicolon serves the first mark and the one before it the second: 60 %
    // here, and 80 % for the last mark in the table above.
    EXPECT_FLOAT_EQ(marks[0][3], 6.0f);
}

TEST(GlyphLayout, MarkBeforeAnyLetterIsDropped)
{
    Layout l;
    // Not even a MoveTo may remain, so a dropped mark leaves no trace in the stream.
    EXPECT_TRUE(l.shape(QStringLiteral("e shadd")).isEmpty());
}

TEST(GlyphLayout, SpacingGlyphsAndNumberedGlyphs)
{
    Layout l;
    QVector<Record> r = l.shape(QStringLiteral("/ 5"));
    QVector<Record> letters = placed(r, 1);
    ASSERT_EQ(letters.size(), 2);
    EXPECT_RECORD(letters[0], GlyphCommand::PutGlyph, 302, 47, 10, 10, -3.44f, 0, 1);
    // The second glyph starts where the first ended, so its origin is the sum of both advances,
    // 3.44 and 3.58.
    EXPECT_RECORD(letters[1], GlyphCommand::PutGlyph, 303, 53, 10, 10, -3.44f - 3.58f, 0, 1);
    EXPECT_EQ(l.width, 34400 + 35800);

    Layout n;
    r = n.shape(QStringLiteral("<050> <200>"));
    letters = placed(r, 1);
    // Two tokens give three glyphs: <050> is drawn twice, from set 204 and again from 205 on top,
    // while <200> comes from 204 alone. The overlay must not add to the width.
    ASSERT_EQ(letters.size(), 3);
    EXPECT_EQ(letters[0][1], 204);
    EXPECT_EQ(letters[1][1], 205);
    EXPECT_RECORD(letters[2], GlyphCommand::PutGlyph, 204, 200, 10, 10, -15.17f - 10.75f, 0, 1);
    // One advance each, as far as the pen moves.
    EXPECT_EQ(n.width, 151700 + 107500);
    EXPECT_NEAR(lastMoveX(r), -25.92f, 1e-4);
}

TEST(GlyphLayout, TheWordOpensInTheCallersColour)
{
    Layout l;
    // The stream is taken straight from the engine because Layout::shape() would strip the two
    // section records checked here.
    const Array<float> stream =
        l.engine.shape(&l.env, QStringLiteral("b-u"), 100, &l.width, CmykColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_RECORD(decode(stream).first(), GlyphCommand::StartSection, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f, -1, -1, -1, -1);
    EXPECT_RECORD(decode(stream).last(), GlyphCommand::EndSection);
}
