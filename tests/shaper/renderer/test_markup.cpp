/*
 * Runs short marked-up literals through the shared renderer and compares the whole list of glyph
 * words. The expected entries for Arabic runs come from the renderer's own one-word conversion, so
 * the table pins down splitting, order and directly written names, not how a run is shaped.
 */
#include "rendererfixture.h"

namespace {

// The glyph word the renderer makes of one Arabic run.
QString G(const char* arabic)
{
    return sharedRenderer().toGlyphNames(QString::fromUtf8(arabic));
}

QStringList words(const char* text)
{
    return sharedRenderer().toGlyphWords(QString::fromUtf8(text));
}

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(Markup, TextToGlyphWordsTable)
{
    // Checked before the table is built: G() converts through the renderer while the table is
    // initialised, and a failed renderer answers an empty name.
    ASSERT_FALSE(sharedRenderer().failed);
    // Trailing blanks count in the comparison: "12.5" gives "5 . 2 1 ", last character first with
    // a blank after each. A verse reference moves to its closing bracket, behind the verse's
    // words; without that bracket it comes first and no opening sign is written.
    struct Case {
        const char* what;
        const char* text;
        QStringList expected;
    } cases[] = {
        {"honorific after a name",
         "عن أبى هريرة رضى الله عنه قال",
         {G("عن"), G("أبى"), G("هريرة"), "<303_529>", G("قال")}},
        {"longer formula first", "رضى الله عنهما", {"<303_526>"}},
        {"formula with ta'ala", "رضى الله تعالى عنهن", {"<303_531>"}},
        {"peace formula", "عليهم السلام", {"<303_539>"}},
        {"no formula inside a run", "وعليه السلام", {G("وعليه"), G("السلام")}},
        {"guillemets mirrored", "«قال»", {"] ", G("قال"), "[ "}},
        {"number in brackets", "(١٢٣)", {") 3 2 1 ( "}},
        {"comma", "a,b", {"a <302_44>b "}},
        {"Arabic comma", "a،b", {"a <302_44>b "}},
        {"decimal number", "12.5", {"5 . 2 1 "}},
        {"verse reference",
         "@س2أ255@(الله لا إله إلا هو*الحى القيوم)",
         {"<vm2_bv>", G("الله"), G("لا"), G("إله"), G("إلا"), G("هو"), "<vm2_mv>", G("الحى"), G("القيوم"),
          "<vm2_sa_2/255>"}},
        {"verse range reversed", "@س2أ5-7@(قال)", {"<vm2_bv>", G("قال"), "<vm2_sa_2/7-5>"}},
        {"text after the reference", "@س2أ5@(قال) عن", {"<vm2_bv>", G("قال"), "<vm2_sa_2/5>", G("عن")}},
        {"reference without closing bracket", "@س2أ5@(قال", {"<vm2_sa_2/5>", G("قال")}},
        {"earlier bracket ignored", ") @س3أ7@(", {"( ", "<vm2_sa_3/7>"}},
        {"no match: @ is a character", "@x", {"@ x "}},
        {"eulogy after blanks", "قال  --ص--", {G("قال"), "<303_530> "}},
        {"eulogy glued to Latin", "ab--ص--", {"a b - - ", G("ص"), "- - "}},
        {"superscript alef stays in its word", "هٰذا", {G("هٰذا")}},
        {"Quranic marks stay in their word", "بِسۡمِ ٱللَّهِ", {G("بِسۡمِ"), G("ٱللَّهِ")}},
        {"tab is a character", "a\tb", {"a \t b "}},
        {"symbols", "×۞؟", {"<303_336> <303_333> ? "}},
        {"colour marks unparsed", "POP", {"P O P "}},
        {"empty", "", {}},
        {"blanks only", "   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(words(c.text), c.expected) << c.what;
}

TEST(Markup, Helpers)
{
    // The parts around the dash change places with their own blanks, so "5 - 7 " gives " 7 -5 ".
    // Digits inside a part keep their order, and empty parts go, as in "-5-".
    struct Range {
        const char* in;
        const char* out;
    } ranges[] = {{"255", "255"}, {"5-7", "7-5"}, {"5 - 7 ", " 7 -5 "}, {"١-٢", "٢-١"}, {"-5-", "5"}};
    for (const Range& r : ranges)
        EXPECT_EQ(reverseVerseRange(U(r.in)), U(r.out)) << r.in;

    QString out = QStringLiteral(">");
    // The arguments 1 and 4 cover the four digits between x and y. The last is from the extended
    // Arabic range and is converted too; the ">" shows that output is appended.
    appendDigitsReversed(U("x١٢٣۴y"), 1, 4, out);
    EXPECT_EQ(out, QStringLiteral(">4 3 2 1 "));

    EXPECT_EQ(scanMarkupToken(QStringLiteral("{[x]}")), QStringLiteral("} ] x [ { "));
    EXPECT_EQ(scanMarkupToken(QStringLiteral("3,4")), QStringLiteral("3 <302_44>4 "));
}

TEST(Markup, CallerStringUnchanged)
{
    // Guillemets and a double blank make the conversion do real work on the string.
    QString text = U("«قال»  عن");
    const QString copy = text;
    sharedRenderer().toGlyphWords(text);
    EXPECT_EQ(text, copy);
}
