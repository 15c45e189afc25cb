// The reading pane's pure pieces: maps, selection text, hover table, title,
// subject line, note numbers, the search term and the notes page.
#include "views/readingmaps.h"

#include <gtest/gtest.h>

using namespace reading;

TEST(ReadingMaps, TileWordAndPlainWordMaps)
{
    // The list holds the first tile of each word: word 0 starts at tile 0, word 1 at 2, word 2 at
    // 3. Tiles 0 to 4 therefore belong to words 0, 0, 1, 2, 2. Without any starts, every tile
    // falls to word 0.
    EXPECT_EQ(tileWordMap({0, 2, 3}, 5), QVector<int>({0, 0, 1, 2, 2}));
    EXPECT_EQ(tileWordMap({}, 2), QVector<int>({0, 0}));
    // Here the list holds the last word of each plain word: plain word 0 ends at word 0, plain
    // word 1 at word 2, plain word 2 at word 3. Words 0 to 3 map to 0, 1, 1, 2, and one closing
    // entry holds the count, 3. An empty list leaves just that entry, 0.
    EXPECT_EQ(wordPlainWordMap({0, 2, 3}), QList<int>({0, 1, 1, 2, 3}));
    EXPECT_EQ(wordPlainWordMap({}), QList<int>({0}));
}

TEST(ReadingMaps, SelectionYieldsWholePlainWords)
{
    // Tiles 0-1 word 0, tile 2 word 1, tiles 3-4 word 2; plain word 1 is words 1 and 2.
    const QVector<int> tileWord = tileWordMap({0, 2, 3}, 5);
    // Gives {0, 1, 1, 2}: words 1 and 2 together make up "bc".
    const QList<int> wordPlain = wordPlainWordMap({0, 2});
    const QStringList plain = {QStringLiteral("a"), QStringLiteral("bc")};
    struct Case {
        int first, last;
        const char* text;
    };
    // In {2, 3} only the first of word 2's two tiles is selected, yet the word counts and "bc"
    // comes out. A range that runs past the tiles, such as {0, 9}, gives nothing instead of being
    // cut to the valid part.
    const Case cases[] = {
        {0, 4, "a bc"}, {0, 1, "a"}, {2, 2, ""}, // only the first of the two words of "bc"
        {2, 3, "bc"},                            // both
        {4, 2, ""},                              // reversed
        {-1, 0, ""},    {0, 9, ""},              // past the tiles
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainTextOf(c.first, c.last, tileWord, wordPlain, plain), QString::fromUtf8(c.text))
            << c.first << ".." << c.last;
}

TEST(ReadingMaps, HoverTablePutsTheValueFirstAndWrapsOnlyForSeveralColumns)
{
    // The last argument tells whether there are several columns; false adds the nowrap style. The
    // value cell precedes the label cell, and the colon is added to the label.
    const QString one = marksToolTipHtml({QStringLiteral("L")}, {QStringLiteral("V")}, false);
    EXPECT_TRUE(one.startsWith(QStringLiteral("<html><body dir='rtl'>")));
    EXPECT_TRUE(one.contains(QStringLiteral("white-space:nowrap;")));
    EXPECT_TRUE(
        one.endsWith(QStringLiteral("<tr><td>V</td><td style='color:red;'>L:</td></tr></table></body></html>")));
    // Two labels but one value: rows are made only for complete pairs, so "B" gets none.
    const QString two = marksToolTipHtml({QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("1")}, true);
    EXPECT_FALSE(two.contains(QStringLiteral("nowrap")));
    EXPECT_EQ(two.count(QStringLiteral("<tr>")), 1); // never past the shorter list
}

TEST(ReadingMaps, TitleSubjectAndNoteNumber)
{
    EXPECT_EQ(paneTitle(QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(paneTitle(QStringLiteral("a - b")), QStringLiteral("a b"));
    // The third part is dropped, while the blank that stood before the second dash stays at the
    // end.
    EXPECT_EQ(paneTitle(QStringLiteral("a - b - c")), QStringLiteral("a b "));

    EXPECT_EQ(subjectLine(QString()), QString());
    QString subject(200, QLatin1Char('x'));
    // The only blank is at index 57, so the cut must fall there and not inside the run of letters.
    // left(57) leaves the blank out, and the one before the dots comes from the suffix. The short
    // subject gets no dots, and an empty one not even the prefix.
    subject[57] = QLatin1Char(' ');
    EXPECT_EQ(subjectLine(subject), QStringLiteral("حديث ") + subject.left(57) + QStringLiteral(" .."));
    EXPECT_EQ(subjectLine(QStringLiteral("short")), QStringLiteral("حديث short"));

    EXPECT_EQ(noteNumberOf(QStringLiteral("w!12")), 12);
    // A mark without digits gives 0, which differs from -1 for a text that has no "!" at all.
    EXPECT_EQ(noteNumberOf(QStringLiteral("!")), 0);
    EXPECT_EQ(noteNumberOf(QStringLiteral("word")), -1);
}

TEST(ReadingMaps, SearchTermHasExactlyTheSixKeys)
{
    const QMap<QString, QString> t = fullTextSearchTerm(QStringLiteral("x y"));
    // QMap returns its keys in ascending order, so the list must be sorted: "_" comes before the
    // lower-case letters. Comparing the whole list also catches an extra key.
    EXPECT_EQ(t.keys(), QStringList({"_connectionType", "_entityType", "allWords", "completeWords", "exactSequence",
                                     "searchString"}));
    EXPECT_EQ(t.value("_connectionType"), "and");
    EXPECT_EQ(t.value("_entityType"), "text");
    EXPECT_EQ(t.value("searchString"), "x y");
    for (const char* k : {"allWords", "exactSequence", "completeWords"})
        EXPECT_EQ(t.value(k), "true") << k;
}

// The web view draws a text node that mixes Arabic letters with digits, Latin
// or punctuation, or that starts with a collapsed blank, wider than it
// measured it; each run of one kind of character becomes its own element.
TEST(ReadingMaps, NotesPageGivesEachRunOfOneKindItsOwnElement)
{
    // What each case pins down: blanks stay outside the elements and keep their number; text
    // inside a link is split but its href is left alone; vowel signs stay with their letters; an
    // entity such as &amp; counts as one character and is not broken up; tags with only blanks
    // between them pass through unchanged.
    const struct {
        const char* note;
        const char* cell;
    } cases[] = {
        {" قوله ظ1: <a href=\"ظ1\">ظ1</a>", " <span>قوله</span> <span>ظ</span><span>1</span><span>:</span> "
                                            "<a href=\"ظ1\"><span>ظ</span><span>1</span></a>"},
        {"قَالَ، رواه (١٢/٣) ABC", "<span>قَالَ</span><span>،</span> <span>رواه</span> <span>(</span><span>١٢</span>"
                                 "<span>/</span><span>٣</span><span>)</span> <span>ABC</span>"},
        {"ص&amp;ب  x", "<span>ص</span><span>&amp;</span><span>ب</span>  <span>x</span>"},
        {"<img src=\"data:a\"> <img src=\"data:b\">", "<img src=\"data:a\"> <img src=\"data:b\">"},
    };
    for (const auto& c : cases) {
        NotesPage page;
        page.notes = QStringList{QString::fromUtf8(c.note)};
        page.numbers = QStringList{QStringLiteral("[1]")};
        const QString html = notesPageHtml(page);
        // The surrounding cell tags are part of the match, so the whole cell must be equal, with
        // nothing before or after it.
        EXPECT_TRUE(
            html.contains(QStringLiteral("</a></td><td>") + QString::fromUtf8(c.cell) + QStringLiteral("</td></tr>")))
            << c.note << "\n"
            << html.toStdString();
    }
}

TEST(ReadingMaps, NotesPageAnchorsAlternateRowsAndPercentSigns)
{
    NotesPage page;
    // Replacing placeholders one after another with arg() would also fill the "%1", "%2" and "%3"
    // inside these notes.
    page.notes = QStringList{QStringLiteral("n1 %3"), QStringLiteral("<a href=\"ص\">ص</a>"), QStringLiteral("%1%2")};
    page.numbers = QStringList{QStringLiteral("[1]"), QStringLiteral("[2]"), QStringLiteral("[3]")};
    page.headerColour = QStringLiteral("#efefef");
    page.fontSize = 16;
    page.fontFamily = QStringLiteral("F");
    page.noteHeading = QStringLiteral("[H]");
    page.numberHeading = QStringLiteral("[M]");
    const QString html = notesPageHtml(page);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"margin_%1\">").arg(i))) << i;
    // Of three rows only the second is an alternate one, which the next check ties to the anchor
    // margin_2.
    EXPECT_EQ(html.count(QStringLiteral("class=\"alt\"")), 1);
    EXPECT_TRUE(html.contains(QStringLiteral("\" class=\"alt\"><td><a name=\"margin_2\">")));
    // Substituted once: the notes keep their own percent signs.
    EXPECT_TRUE(html.contains(QStringLiteral("<td><span>n</span><span>1</span> <span>%</span><span>3</span></td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td><span>%</span><span>1</span><span>%</span><span>2</span></td>")));
    EXPECT_EQ(html.count(QStringLiteral("font-size:16pt;font-family:F;")), 4); // header and three rows
    EXPECT_TRUE(html.contains(QStringLiteral("background-color:#efefef;")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td style=\"width:auto\">[M]</td><td>[H]</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("hv.marginWVGoto.connect")));

    // The part after the last slash is returned; a path without a slash comes back whole.
    EXPECT_EQ(siglumOfPath(QStringLiteral("a/b/ظ1")), QStringLiteral("ظ1"));
    EXPECT_EQ(siglumOfPath(QStringLiteral("ص")), QStringLiteral("ص"));
}
