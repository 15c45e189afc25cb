// Decoration tags at size 100 (s = 10, a width W moves the pen W / 100).
#include "enginefixture.h"

using namespace RXZomelShaper;

namespace {

// Lines of key and CMYK values. The dc204_ line has a fifth number on purpose, for the case of a
// colour that cannot be parsed. The two sa_204_ keys separate glyph numbers up to 114 from the
// higher ones.
const QString colourTable = QStringLiteral("SystemPalette::Red = 0 1 1 0\n"
                                           "System::Composite::vm2::FirstColor = 0.5 0 0 0\n"
                                           "System::Composite::sa_204_::Le114::Color = 0 0.25 0 0\n"
                                           "System::Composite::sa_204_::Other::Color = 0.25 0 0 0\n"
                                           "System::Composite::dc204_::Inner::Color = 0 1 0 0 1\n"
                                           "System::Composite::vm2::VerseNumber::Color = 0 0 1 0\n");

// Bundles a fresh engine and environment, so one tag cannot influence the next. The caller's
// colour has four different values, which makes it easy to tell from the keyed colours and from
// black.
struct Decoration {
    Decoration() : engine(fixtureNames()), env(colourTable) {}
    QVector<Record> shape(const QString& word)
    {
        // The outer section is stripped, so expected lists begin with the tag's own first record.
        // The width is written as a side effect and read by the tests afterwards.
        return body(engine.shape(&env, word, 100, &width, CmykColor(0.1f, 0.2f, 0.3f, 0.4f)));
    }
    ShaperEngine engine;
    RecordingEnv env;
    int width = 0;
};

} // namespace

// Tags whose records fit in a line: every record is compared.
TEST(Decorations, SingleGlyphFamilies)
{
    using G = GlyphCommand::Code;
    // The pen runs leftwards from 0, so positions are negative. In the first case W is 369: the
    // pen moves to -3.69, the caller's colour is pushed, and the glyph is put at the new pen
    // position with scale 10. Other families push their colour before moving the pen, and
    // <sa3_305> pushes none. The order of records is part of what is checked.
    const struct {
        // The glyph number drawn need not be the tag's number. For set 303 the tag counts from
        // 300, so 529 draws glyph 229 and 305 draws glyph 5. <glyph390_178> draws 177, and
        // <dc204_004> draws 5 where <bc1_004> draws 4. A last part such as 055 is a scale of 0.55:
        // 570 x 55 gives the width 31350 and the glyph is put at scale 5.5.
        const char* tag;
        // The counter is W times the size, so 36900 stands for W 369 at size 100. Enlarged glyphs
        // count by their scale: <sa_204_2;114> has scale 2, and 953 x 200 = 190600. Pen and
        // counter may differ: <c204_0;150;12;7;0,1,0,0;0,0,0,1> counts 104400 but leaves the pen
        // at -15.66, one and a half times its advance of 10.44.
        int width;
        // Two-coloured marks draw two glyphs on the same spot, each in its own colour. In the vm2
        // family the second glyph is the first plus 10, as 179 and 189. The pushes and pops
        // balance in each list; a missing pop would let the colour leak into the glyphs after the
        // tag.
        QVector<Record> records;
    } cases[] = {
        {"<302_44>",
         36900,
         {{G::MoveTo, -3.69f, 0},
          {G::PushColor, 0.1f, 0.2f, 0.3f, 0.4f},
          {G::PutGlyph, 302, 44, 10, 10, -3.69f, 0, 1},
          {G::PopColor}}},
        {"<303_529>",
         430000,
         {{G::MoveTo, -43, 0},
          {G::PushColor, 0.1f, 0.2f, 0.3f, 0.4f},
          {G::PutGlyph, 303, 229, 10, 10, -43, 0, 1},
          {G::PopColor}}},
        {"<390_177>",
         57000,
         {{G::MoveTo, -5.7f, 0},
          {G::PushColor, 0.1f, 0.2f, 0.3f, 0.4f},
          {G::PutGlyph, 390, 177, 10, 10, -5.7f, 0, 1},
          {G::PopColor}}},
        {"<glyph390_178_055>",
         31350,
         {{G::MoveTo, -3.135f, 0},
          {G::PushColor, 0, 1, 1, 0},
          {G::PutGlyph, 390, 177, 5.5f, 5.5f, -3.135f, 0, 1},
          {G::PopColor}}},
        {"<glyph390_178>",
         57000,
         {{G::MoveTo, -5.7f, 0},
          {G::PushColor, 0, 1, 1, 0},
          {G::PutGlyph, 390, 177, 10, 10, -5.7f, 0, 1},
          {G::PopColor}}},
        {"<sa204r_005>",
         100000,
         {{G::PushColor, 0, 1, 1, 0}, {G::MoveTo, -10, 0}, {G::PutGlyph, 204, 5, 10, 10, -10, 0, 1}, {G::PopColor}}},
        // a keyed colour of five numbers does not parse: the scratch black stays
        {"<dc204_004>",
         174000,
         {{G::PushColor, 0, 0, 0, 1},
          {G::MoveTo, -17.4f, 0},
          {G::PutGlyph, 204, 5, 20, 20, -17.4f, 0, 1},
          {G::PushColor, 0, 0, 0, 1},
          {G::PutGlyph, 205, 5, 20, 20, -17.4f, 0, 1},
          {G::PopColor},
          {G::PopColor}}},
        {"<bc1_004>",
         174000,
         {{G::PushColor, 0, 0, 0, 1},
          {G::MoveTo, -17.4f, 0},
          {G::PutGlyph, 204, 4, 20, 20, -17.4f, 0, 1},
          {G::PushColor, 0, 0, 0, 1},
          {G::PutGlyph, 205, 4, 20, 20, -17.4f, 0, 1},
          {G::PopColor},
          {G::PopColor}}},
        // one advance for the pen, two for the counter
        {"<dc201_005>",
         200000,
         {{G::PushColor, 0, 1, 0, 0},
          {G::MoveTo, -10, 0},
          {G::PutGlyph, 201, 5, 10, 10, -10, 0, 1},
          {G::PushColor, 0, 0, 0, 1},
          {G::PutGlyphEx, 205, 5, 10, 10, -10, 0, 0.12f, 1},
          {G::PopColor},
          {G::PopColor}}},
        {"<390_2_176;177>",
         70100,
         {{G::PushColor, 0, 1, 0, 0},
          {G::MoveTo, -7.01f, 0},
          {G::PutGlyph, 390, 176, 10, 10, -14.02f, 0, 1},
          {G::PushColor, 0, 0, 0, 1},
          {G::PutGlyph, 390, 177, 10, 10, -14.02f, 0, 1},
          {G::PopColor},
          {G::PopColor}}},
        {"<sa303_bg_305>",
         100000,
         {{G::PushColor, 0, 0, 0, 1},
          {G::MoveTo, -10, 0},
          {G::PutGlyph, 303, 5, 10, 10, -20, 0, 1},
          {G::PushColor, 0, 0, 0, 1},
          {G::PutGlyphEx, 303, 5, 10, 10, -20, 0, 0.12f, 1},
          {G::PopColor},
          {G::PopColor}}},
        {"<c204_0;150;12;7;0,1,0,0;0,0,0,1>",
         104400,
         {{G::PushColor, 0, 1, 0, 0},
          {G::MoveTo, -10.44f, 0},
          {G::PutGlyph, 204, 12, 10, 10, -10.44f, 0, 1},
          {G::PushColor, 0, 0, 0, 1},
          {G::PutGlyph, 302, 7, 10, 10, -10.44f, -1.5f, 1},
          {G::MoveTo, -15.66f, 0},
          {G::PopColor},
          {G::PopColor}}},
        {"<sa_204_2;114>",
         190600,
         {{G::PushColor, 0, 0.25f, 0, 0},
          {G::MoveTo, -19.06f, 0},
          {G::PutGlyph, 204, 114, 20, 20, -19.06f, 0, 1},
          {G::PopColor}}},
        {"<sa_204_1;115>",
         117400,
         {{G::PushColor, 0.25f, 0, 0, 0},
          {G::MoveTo, -11.74f, 0},
          {G::PutGlyph, 204, 115, 10, 10, -11.74f, 0, 1},
          {G::PopColor}}},
        {"<sa_204c_1;5;0,0,1,0>",
         100000,
         {{G::PushColor, 0, 0, 1, 0}, {G::MoveTo, -10, 0}, {G::PutGlyph, 204, 5, 10, 10, -10, 0, 1}, {G::PopColor}}},
        {"<sa204_005>",
         150000,
         {{G::PushColor, 0, 0, 0, 1}, {G::MoveTo, -15, 0}, {G::PutGlyph, 204, 5, 15, 15, -15, 0, 1}, {G::PopColor}}},
        {"<sa201g_005>",
         150000,
         {{G::PushColor, 0, 0, 0, 0.65f},
          {G::MoveTo, -15, 0},
          {G::PutGlyph, 201, 5, 15, 15, -15, 0, 1},
          {G::PopColor}}},
        {"<sa201_005>",
         int(1.6923 * 100 * 1000),
         {{G::PushColor, 0, 0, 0, 1},
          {G::MoveTo, -16.923f, 0},
          {G::PutGlyph, 201, 5, 16.923f, 15, -16.923f, 0, 1},
          {G::PopColor}}},
        {"<sa_rh3_305>",
         50000,
         {{G::PushColor, 0, 1, 0, 0}, {G::MoveTo, -5, 0}, {G::PutGlyph, 303, 5, 5, 5, -5, 0, 1}, {G::PopColor}}},
        {"<sa3c_305>",
         50000,
         {{G::PushColor, 0, 0, 0, 1}, {G::MoveTo, -5, 0}, {G::PutGlyph, 303, 5, 5, 5, -5, 0, 1}, {G::PopColor}}},
        {"<sa3_305>", 100000, {{G::MoveTo, -10, 0}, {G::PutGlyph, 303, 5, 10, 10, -10, 0, 1}}},
        {"<vm2_bv>",
         84800,
         {{G::MoveTo, -8.48f, 0},
          {G::PushColor, 0.5f, 0, 0, 0},
          {G::PutGlyph, 390, 179, 10, 10, -8.48f, 0, 1},
          {G::PopColor},
          {G::PushColor, 0, 0, 0, 1},
          {G::PutGlyph, 390, 189, 10, 10, -8.48f, 0, 1},
          {G::PopColor}}},
        {"<vm2_mv>",
         84800,
         {{G::MoveTo, -8.48f, 0},
          {G::PushColor, 0.5f, 0, 0, 0},
          {G::PutGlyph, 390, 178, 10, 10, -8.48f, 0, 1},
          {G::PopColor},
          {G::PushColor, 0, 0, 0, 1},
          {G::PutGlyph, 390, 188, 10, 10, -8.48f, 0, 1},
          {G::PopColor}}},
        {"<vm2_sa_>",
         140800,
         {{G::MoveTo, -14.08f, 0},
          {G::PushColor, 0.5f, 0, 0, 0},
          {G::PutGlyph, 390, 187, 10, 10, -14.08f, 0, 1},
          {G::PopColor},
          {G::PushColor, 0, 0, 0, 1},
          {G::PutGlyph, 390, 197, 10, 10, -14.08f, 0, 1},
          {G::PopColor}}},
    };
    for (const auto& c : cases) {
        Decoration d;
        const QVector<Record> r = d.shape(QLatin1String(c.tag));
        EXPECT_EQ(d.width, c.width) << c.tag;
        // Fatal, because the loop below indexes both lists by the same i; a failure here also ends
        // the test before the remaining tags.
        ASSERT_EQ(r.size(), c.records.size()) << c.tag;
        for (int i = 0; i < r.size(); ++i) {
            // Adds the tag and the record's number to the messages of the checks below, which do
            // not name them.
            SCOPED_TRACE(std::string(c.tag) + " record " + std::to_string(i));
            ASSERT_EQ(r[i].size(), c.records[i].size());
            for (int k = 0; k < r[i].size(); ++k)
                EXPECT_NEAR(r[i][k], c.records[i][k], 1e-4) << "operand " << k;
        }
        // This holds for <dc204_004> too: its unusable colour line falls back to black without a
        // report.
        EXPECT_TRUE(d.env.errors.isEmpty()) << c.tag;
    }
}

TEST(Decorations, SuraSideMarkTakesTheCallersColourWhenItsFlagIsSet)
{
    ShaperEngine engine(fixtureNames());
    RecordingEnv env(colourTable);
    GlyphStreamBuilder builder(-1.0f);
    int counter = 0;
    float width = 0;
    // Called directly, not through shape, so the colour's flag reaches the decoration as it was
    // set.
    ASSERT_TRUE(ShaperEngine::putDecoration(&engine, QStringLiteral("<sa201_200>"), &env, 100, counter, width,
                                            CmykColor(0.1f, 0.2f, 0.3f, 0.4f, true), builder));
    // The builder's pending floats have no opening section, so the colour push is record 0.
    EXPECT_RECORD(decode(builder.pendingFloats()).value(0), GlyphCommand::PushColor, 0.1f, 0.2f, 0.3f, 0.4f);
    // Here W is 1075, widened by 1.6923 as for the other sa201 tags: 181922.25, cut to 181922.
    EXPECT_EQ(counter, int(1.6923 * 100 * 1075));
    EXPECT_FLOAT_EQ(width, float(counter));

    // The layout hands its colour on without the flag: the keyed colour wins.
    int wordWidth = 0;
    const QVector<Record> r = body(
        engine.shape(&env, QStringLiteral("<sa201_200>"), 100, &wordWidth, CmykColor(0.1f, 0.2f, 0.3f, 0.4f, true)));
    EXPECT_RECORD(r.value(0), GlyphCommand::PushColor, 0, 1, 0, 0);
}

TEST(Decorations, NumberedMedallionPlacesTheShapedVerseNumberInside)
{
    Decoration d;
    // Decoded whole and not with body, because the number's own section is looked up by its place
    // among all StartSection records.
    const Array<float> stream = d.engine.shape(&d.env, QStringLiteral("<vm2_sa_2/255>"), 100, &d.width, CmykColor());
    const QVector<Record> r = decode(stream);
    EXPECT_EQ(d.width, 194600);

    // The medallion is drawn before the number, so its two glyphs are the first two placed and the
    // rest belong to the number.
    const QVector<Record> medallion = placed(r, 1).mid(0, 2);
    ASSERT_EQ(medallion.size(), 2);
    EXPECT_EQ(medallion[0][2], 184);
    EXPECT_EQ(medallion[1][2], 194);

    // The number "2 / 5 5 2" at trunc(100 x 0.57692) = 57 in its own section,
    // centred by (1946 x 100 - 1776 x 57) / 2 / 8000 and raised by 0.5.
    const QVector<Record> sections = withCode(r, GlyphCommand::StartSection);
    // Section 0 is the outer one and section 1 holds the number.
    ASSERT_GE(sections.size(), 3);
    // The fixture's widths give 344 for the slash and 4 x 358 for the digits, 1776 together. So
    // 1776 x 57 = 101232, half of what is left of 194600 is 46684, and the offset is -5.8355. The
    // halving is an integer division; only the last step is in floats.
    const float off = -((194600 - 1776 * 57) / 2) / 8000.0f;
    EXPECT_NEAR(sections[1][1], off, 1e-4);
    EXPECT_NEAR(sections[1][2], -0.5f, 1e-4);
    QVector<int> numberGlyphs;
    for (const Record& g : placed(r, 1).mid(2)) {
        EXPECT_FLOAT_EQ(g[3], 5.7f);
        numberGlyphs << int(g[2]);
    }
    // Fixture glyphs 348 to 357 arrive less 300, so digit 2 is 50 and digit 5 is 53, with the
    // slash at 47. The verse 255 is drawn from its last digit to its first.
    EXPECT_EQ(numberGlyphs, (QVector<int>{50, 47, 53, 53, 50}));
    // The number is painted in its own colour, pushed before its section.
    const QVector<Record> pushes = withCode(r, GlyphCommand::PushColor);
    // Two pushes belong to the medallion's glyphs and the third to the number, whose colour comes
    // from the VerseNumber line of the table.
    ASSERT_EQ(pushes.size(), 3);
    EXPECT_RECORD(pushes[2], GlyphCommand::PushColor, 0, 0, 1, 0);

    // The pen ends at the medallion's left end: a following glyph starts there.
    Decoration next;
    const QVector<Record> after = next.shape(QStringLiteral("<vm2_sa_2/255> <302_44>"));
    // The number's section must not move the outer pen: 1946 gives 19.46 and the next glyph adds
    // its own 3.69, so the last move goes to -23.15.
    EXPECT_NEAR(withCode(after, GlyphCommand::MoveTo).last()[1], -19.46f - 3.69f, 1e-4);
}

TEST(Decorations, QuranFrameChoosesItsLengthAndLeavesThePenAtItsStart)
{
    const struct {
        const char* word;
        // The frame grows with the number of digits: two digits take glyph 16, four 17, eight 21
        // and nine 22.
        int frame;
    } cases[] = {{"<sa12>", 16}, {"<sa1234>", 17}, {"<sa12345678>", 21}, {"<sa123456789>", 22}};
    for (const auto& c : cases) {
        Decoration d;
        // The trailing tag makes the pen's position after the frame visible. It also adds the
        // fourth glyph and the fourth PopColor counted below.
        const QVector<Record> r = d.shape(QLatin1String(c.word) + QStringLiteral(" <302_44>"));
        const QVector<Record> glyphs = placed(r, 1);
        ASSERT_EQ(glyphs.size(), 4) << c.word;
        EXPECT_EQ(glyphs[0][1], 204) << c.word;
        EXPECT_EQ(glyphs[0][2], c.frame) << c.word;
        EXPECT_EQ(glyphs[1][1], 205) << c.word;
        EXPECT_EQ(glyphs[1][2], c.frame) << c.word;
        EXPECT_EQ(glyphs[2][1], 302) << c.word;
        EXPECT_FLOAT_EQ(glyphs[2][3], 5.0f) << c.word;
        EXPECT_EQ(withCode(r, GlyphCommand::PopColor).size(), 4) << c.word;
        // The next glyph starts where the frame did.
        EXPECT_NEAR(glyphs[3][5], -3.69f, 1e-4) << c.word;
        // The frame counts in full towards the word's width although the pen does not keep its
        // advance. For <sa12> that is 1223 x 100 + 36900 = 159200.
        EXPECT_EQ(d.width, 100 * d.engine.widths204[c.frame] + 36900) << c.word;
    }
    Decoration d;
    const QVector<Record> r = d.shape(QStringLiteral("<sa12>"));
    // Frame pieces: 204 one frame length left of the start, 205 at the start;
    // the number half its own width left of the start, lifted by s x 0.045.
    EXPECT_RECORD(placed(r, 1)[0], GlyphCommand::PutGlyph, 204, 16, 10, 10, -12.23f, 0, 1);
    EXPECT_RECORD(placed(r, 1)[1], GlyphCommand::PutGlyph, 205, 16, 10, 10, 0, 0, 1);
    // Scale 5 is half of s, and 10 x 0.045 gives the 0.45; a negative y lies above the line.
    EXPECT_RECORD(placed(r, 1)[2], GlyphCommand::PutGlyph, 302, 12, 5, 5, -5.22f, -0.45f, 1);
}

TEST(Decorations, OtherTokensAreLeftUntouched)
{
    ShaperEngine engine(fixtureNames());
    RecordingEnv env(colourTable);
    // Besides unknown tags, the list has near misses: one letter too many, a missing closing
    // bracket, a plain glyph name, and <s12> beside the valid <sa12>. putDecoration must return
    // false for them without side effects, so that a caller can still treat the token in another
    // way.
    for (const char* token : {"<p5>", "<zzz>", "<k1>", "<vm2_bvx>", "<vm2_bv", "b-u", "<s12>"}) {
        GlyphStreamBuilder builder(-1.0f);
        // Gives the builder a pending record and a pen away from 0, so that clearing either would
        // show as well as adding to it.
        builder.moveTo(-1.0f, 0.0f);
        const QVector<float> before = builder.pendingFloats();
        // Counter and width start at values other than 0, since a reset to 0 would otherwise pass
        // unnoticed.
        int counter = 77;
        float width = 5;
        EXPECT_FALSE(
            ShaperEngine::putDecoration(&engine, QLatin1String(token), &env, 100, counter, width, CmykColor(), builder))
            << token;
        EXPECT_EQ(builder.pendingFloats(), before) << token;
        EXPECT_EQ(builder.pen()[0], -1.0) << token;
        EXPECT_EQ(counter, 77) << token;
        EXPECT_EQ(width, 5) << token;
    }
}

TEST(Decorations, FrameMarkIsStoredAtTheTagsStart)
{
    ShaperEngine engine(fixtureNames());
    // No colour lines are given: the mark must be stored whether or not a tag finds its colour.
    RecordingEnv env;
    for (const char* tag : {"<sa3_305>", "<sa_rh31_305>", "<sa12>"}) {
        GlyphStreamBuilder builder(-1.0f);
        // The pen starts at -4 so that the tag's start differs from both 0 and its end. <sa3_305>
        // advances by 10, to -14, and the mark must still read -4.
        builder.moveTo(-4.0f, 0.0f);
        int counter = 0;
        float width = 0;
        ASSERT_TRUE(
            ShaperEngine::putDecoration(&engine, QLatin1String(tag), &env, 100, counter, width, CmykColor(), builder));
        EXPECT_FLOAT_EQ(builder.markValue(QStringLiteral("Zw-AS-Pos-X")), -4.0f) << tag;
    }
}
