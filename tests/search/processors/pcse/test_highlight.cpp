// The passage cut around an entity's ranges, and the poem-wording normaliser.
#include "search/processors/pcse/pcseprocessor.h"
#include "search/processors/pcse/poetprocessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// No space is put between the tags, so the spaces in the expected passages come from
// pcseHighlight() itself.
QString headWords(const QStringList& words)
{
    QString s;
    for (const QString& w : words)
        s += QStringLiteral("<w>") + w + QStringLiteral("</w>");
    return s;
}

const QStringList kTen{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};

// The marks are a flat list of start and length pairs, counted in characters of the finished part.
std::vector<int> marksOf(const HighlightedString& h)
{
    const Array<int> m = h.marks[0];
    return std::vector<int>(m.data(), m.data() + m.size());
}

struct Case {
    const char* what;
    QList<QPair<int, int>> ranges;
    QString part;
    std::vector<int> marks;
};

TEST(PcseHighlight, WindowsOfThreeWordsAroundEachRange)
{
    // Range (5, 6) keeps words 2 to 9. After the four characters of "... " come c, d and e, so f
    // starts at 10, and "f g " with its trailing space is 4 long. With two ranges, the first
    // window takes 15 characters with its ellipsis and the second opens with 4 more, so f is at 19
    // and i at 25.
    const Case cases[] = {
        {"middle range, window reaches the end", {{5, 6}}, "... c d e f g h i j", {10, 4}},
        {"first word", {{0, 0}}, "a b c d ...", {0, 2}},
        {"start below four: no leading ellipsis", {{3, 3}}, "a b c d e f g ...", {6, 2}},
        {"two ranges, windows concatenated", {{1, 2}, {8, 9}}, "a b c d e f ...... f g h i j", {2, 4, 25, 3}},
        {"end beyond the text", {{8, 12}}, "... f g h i j", {10, 0}},
        {"start beyond the text", {{20, 21}}, "... ", {0, 0}},
        {"last word alone: no trailing space in the mark", {{9, 9}}, "... g h i j", {10, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HighlightedString h = pcseHighlight(headWords(kTen), c.ranges);
        ASSERT_EQ(h.parts.size(), 1);
        EXPECT_EQ(h.parts[0], c.part);
        ASSERT_EQ(h.marks.size(), 1);
        EXPECT_EQ(marksOf(h), c.marks);
    }
}

TEST(PcseHighlight, NoRangesGiveOneEmptyPartWithOneEmptyMarkArray)
{
    const HighlightedString h = pcseHighlight(headWords(kTen), {});
    ASSERT_EQ(h.parts, QStringList{QString()});
    ASSERT_EQ(h.marks.size(), 1);
    EXPECT_EQ(h.marks[0].size(), 0);

    // A range without any words still yields one pair, (0, 0), while a call without ranges yields
    // no pair at all.
    const HighlightedString none = pcseHighlight(QString(), {{0, 2}});
    EXPECT_EQ(none.parts, QStringList{QString()});
    EXPECT_EQ(marksOf(none), (std::vector<int>{0, 0}));
}

TEST(PcseHighlight, EmptyWordKeepsItsPositionAndTextAfterTagsStaysWithTheWord)
{
    // "<w></w>" at position 2: the range (3, 3) must still mark "d".
    const QString s = QStringLiteral("<w>a</w><w>b</w><w></w><w>d</w><w>e</w>");
    // The empty word takes up two characters, as a one-letter word with its space would, so d
    // starts at 6.
    const HighlightedString h = pcseHighlight(s, {{3, 3}});
    EXPECT_EQ(h.parts[0], QStringLiteral("a b   d e"));
    EXPECT_EQ(marksOf(h), (std::vector<int>{6, 2}));
    EXPECT_EQ(h.parts[0].mid(6, 1), QStringLiteral("d"));

    // Whatever stands between a closing tag and the next word belongs to the word.
    const HighlightedString joined = pcseHighlight(QStringLiteral("<w>a</w>،<w>b</w><w>c</w>"), {{1, 1}});
    // The comma lengthens the first word to two characters, which with the space puts b at 3. The
    // mark's length of 2 includes the space after b.
    EXPECT_EQ(joined.parts[0], QStringLiteral("a، b c"));
    EXPECT_EQ(marksOf(joined), (std::vector<int>{3, 2}));
}

TEST(PoetNormaliser, CollapsesSpacingOnly)
{
    // Runs of spaces, tabs, line feeds and vertical tabs become one space and vanish at the ends.
    // Vowel signs stay as they are. In "a\r\nb" just the line feed turns into a space.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("ألا كل\t  شىء"), QStringLiteral("ألا كل شىء")},
        {QStringLiteral("  أَلا\vكُلُّ\nشَىْءٍ  "), QStringLiteral("أَلا كُلُّ شَىْءٍ")},
        {QStringLiteral(" \t\n "), QString()},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r b")}, // a carriage return is not spacing here
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizePoetText(c.in), c.out) << qPrintable(c.in);
}

} // namespace
