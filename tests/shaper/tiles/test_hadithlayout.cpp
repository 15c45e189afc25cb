// The layout of a whole hadith: which tiles, runs and word starts a segment list gives.
#include "storage/cache/textdata.h"
#include "tests/testutil/testdata.h"
#include "shaper/layout/hadithlayout.h"
#include "shaper/renderer/zomelprocessor.h"
#include "shaper/tiles/printtiles.h"
#include "shaper/glyphs/glyphcommands.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Built on the first call and shared by all tests here, including the layout on a second thread. A
// load that went wrong shows in its failed flag, which the fixture checks before each test.
ZomelProcessor& renderer()
{
    static ZomelProcessor r(QDir(testutil::sampleData()).filePath(QStringLiteral("1.bin")));
    return r;
}

// The code decides what the layout makes of the text: 33 is a word, 10, 11 and 12 open, divide and
// close a verse line, 13 to 15 belong to a quotation and its reference, and 17 is a note number.
// The text is UTF-8 and not owned, so it has to be a literal or outlive the segment.
struct Segment {
    int code;
    const char* text;
};
using Word = std::vector<Segment>;

// Parsed word data as the data cache would hand it over: "<w>" words and
// "code:length" sub-tokens per word.
std::unique_ptr<TextData> textOf(const std::vector<Word>& words)
{
    QString marked, subtokens;
    for (size_t w = 0; w < words.size(); ++w) {
        QString word;
        QStringList items;
        for (const Segment& s : words[w]) {
            const QString t = QString::fromUtf8(s.text);
            word += t;
            // The length counts UTF-16 units of the converted string, not bytes of the literal:
            // kHaddathana gives 5, although it takes 10 bytes in UTF-8.
            items << QStringLiteral("%1:%2").arg(s.code).arg(t.size());
        }
        marked += QStringLiteral("<w>") + word + QStringLiteral("</w>");
        // Words are parted by ';' and segments by ',', so a word of codes 2 and 33 with lengths 1
        // and 5, followed by a word of code 33 with length 4, gives "2:1,33:5;33:4".
        subtokens += (w ? QStringLiteral(";") : QString()) + items.join(QLatin1Char(','));
    }
    return std::make_unique<TextData>(1, QString(), marked, QString(), QString(), subtokens);
}

// count is the function's return value, kept apart from the lists so that it can be checked
// against them.
struct Result {
    QList<Tile> tiles;
    QList<TextRun> runs;
    QList<int> starts;
    int count = 0;
};

// The parsed text is destroyed on return, so the tests see only what the layout wrote into the
// result. The defaults give decorated print tiles at size 20.
Result layout(const std::vector<Word>& words, bool decorate = true, bool forScreen = false, float size = 20)
{
    Result r;
    auto text = textOf(words);
    r.count = layoutHadithText(decorate, &r.tiles, &r.runs, &r.starts, text.get(), &renderer(), size, forScreen);
    return r;
}

// One string per layout lets a single comparison cover the whole sequence and shows both sides
// when it fails. In the tables 1 is a plain word, 2 a mark, honorific or note number, 3 a
// narration word and 4 a spacer.
QString kinds(const Result& r)
{
    QStringList out;
    for (const Tile& t : r.tiles)
        out << QString::number(t.kind);
    return out.join(QLatin1Char(' '));
}

// Written as kind:first tile:tile count, where kind 1 is a verse line and 2 is prose. "2:0:1
// 1:1:11 2:12:1" is one prose tile, eleven tiles of verse and one more prose tile.
QString runsOf(const Result& r)
{
    QStringList out;
    for (const TextRun& run : r.runs)
        out << QStringLiteral("%1:%2:%3").arg(run.runKind).arg(run.firstTile).arg(run.tileCount);
    return out.join(QLatin1Char(' '));
}

// An entry is the index of the first tile of a word that made one. In the honorific case word 0
// makes tiles 0 and 1, so word 1 starts at 2.
QString startsOf(const Result& r)
{
    QStringList out;
    for (int s : r.starts)
        out << QString::number(s);
    return out.join(QLatin1Char(' '));
}

// Every tile lies in exactly one run, runs follow each other, and the result is the tile count.
void expectConsistent(const Result& r)
{
    EXPECT_EQ(r.count, r.tiles.size());
    // next is where the coming run has to begin. A gap or an overlap breaks the check inside the
    // loop, and tiles left over after the last run break the one behind it.
    int next = 0;
    for (const TextRun& run : r.runs) {
        EXPECT_EQ(run.firstTile, next);
        next += run.tileCount;
    }
    EXPECT_EQ(next, r.tiles.size());
}

const char* kHaddathana = "حدثنا"; // narration glyph 76

// A fatal failure in SetUp makes googletest skip the test body, so no test goes on with a renderer
// that did not load.
class HadithLayout : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(renderer().failed) << "staged shaper archive missing"; }
};

} // namespace

TEST_F(HadithLayout, EmptyText)
{
    const Result r = layout({});
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.tiles.isEmpty());
    EXPECT_TRUE(r.runs.isEmpty());
    EXPECT_TRUE(r.starts.isEmpty());
}

TEST_F(HadithLayout, TilesRunsAndWordStarts)
{
    // The verse line case shows how the strings fit together: codes 10, 11 and 12 each become
    // spacer, mark, spacer (4 2 4), so the words fall on tiles 0, 4, 8 and 12, and the verse run
    // takes tiles 1 to 11. A verse line without code 12 ends with the text.
    struct Case {
        const char* name;
        std::vector<Word> words;
        bool decorate;
        const char* kinds;
        const char* runs;
        const char* starts;
    } cases[] = {
        {"narration word first", {{{33, kHaddathana}}, {{33, "مالك"}}}, true, "3 1", "2:0:2", "0 1"},
        {"narration off", {{{33, kHaddathana}}, {{33, "مالك"}}}, false, "1 1", "2:0:2", "0 1"},
        // Vowel signs go before the lookup.
        {"narration with vowels", {{{33, "حَدَّثَنَا"}}}, true, "3", "2:0:1", "0"},
        // A failed lookup leaves the next segment of word 0 to try.
        {"narration second segment", {{{2, "ف"}, {33, kHaddathana}}}, true, "3", "2:0:1", "0"},
        {"narration only in word 0", {{{33, "مالك"}}, {{33, kHaddathana}}}, true, "1 1", "2:0:2", "0 1"},
        {"hidden text makes nothing", {{{1, "مالك"}}, {{20, "مالك"}}, {{33, "عن"}}}, true, "1", "2:0:1", "0"},
        {"honorific", {{{33, "محمد"}, {21, "ص"}}, {{31, "ع"}}}, true, "1 2 2", "2:0:3", "0 2"},
        // Code 26 and the codes 3-9 neither make tiles nor start words.
        {"codes without tiles",
         {{{33, "مالك"}}, {{26, "ص"}}, {{5, "x"}}, {{3, "y"}}, {{9, "z"}}, {{33, "عن"}}},
         true,
         "1 1",
         "2:0:2",
         "0 1"},
        {"two segments one word", {{{33, "مالك"}, {33, "محمد"}}}, true, "1 1", "2:0:2", "0"},
        {"quotation",
         {{{13, "س 2 أ 5-7"}}, {{33, "مالك"}}, {{14, "x"}}, {{15, "y"}}},
         true,
         "2 1 2 2",
         "2:0:4",
         "0 1 2 3"},
        // No quotation yet: the reference is hidden text, which may still be the narration word.
        {"reference first", {{{15, kHaddathana}}, {{15, "مالك"}}}, true, "3", "2:0:1", "0"},
        {"verse line",
         {{{33, "مالك"}}, {{10, "x"}}, {{33, "أ"}}, {{11, "y"}}, {{33, "ب"}}, {{12, "z"}}, {{33, "عن"}}},
         true,
         "1 4 2 4 1 4 2 4 1 4 2 4 1",
         "2:0:1 1:1:11 2:12:1",
         "0 1 4 5 8 9 12"},
        {"verse line at the start", {{{10, "x"}}, {{33, "أ"}}, {{12, "z"}}}, true, "4 2 4 1 4 2 4", "1:0:7", "0 3 4"},
        // Honorifics do not occur inside verse lines; notes and words do.
        {"verse line content",
         {{{10, "x"}, {33, "أ"}, {21, "ص"}, {17, "3"}, {12, "z"}}},
         true,
         "4 2 4 1 2 4 2 4",
         "1:0:8",
         "0"},
        {"unended verse line", {{{33, "مالك"}}, {{10, "x"}}, {{33, "أ"}}}, true, "1 4 2 4 1", "2:0:1 2:1:4", "0 1 4"},
        {"note number", {{{33, "مالك"}}, {{17, "12!"}}}, true, "1 2", "2:0:2", "0 1"},
    };
    for (const Case& c : cases) {
        // Names the case in failures, including those reported from inside expectConsistent.
        SCOPED_TRACE(c.name);
        const Result r = layout(c.words, c.decorate);
        EXPECT_EQ(kinds(r), QString::fromUtf8(c.kinds));
        EXPECT_EQ(runsOf(r), QString::fromUtf8(c.runs));
        EXPECT_EQ(startsOf(r), QString::fromUtf8(c.starts));
        expectConsistent(r);
    }
}

TEST_F(HadithLayout, TileContents)
{
    const Result r = layout(
        {{{33, kHaddathana}}, {{33, "قال"}, {22, "ص"}}, {{13, "س 2 أ 5-7"}}, {{14, "x"}}, {{15, "y"}}, {{17, "12!"}}});
    // Seven tiles from six words, because the second word also carries an honorific. The check is
    // fatal since the lines below index the list.
    ASSERT_EQ(r.tiles.size(), 7);
    const Tile& narration = r.tiles[0];
    EXPECT_EQ(narration.glyphWord, QStringLiteral("<dc204_076>"));
    EXPECT_TRUE(narration.text.isEmpty());
    const Tile& word = r.tiles[1];
    EXPECT_EQ(word.text, QString::fromUtf8("قال"));
    EXPECT_EQ(word.glyphWord, renderer().toGlyphNames(QString::fromUtf8("قال")));
    EXPECT_EQ(r.tiles[2].glyphWord, QStringLiteral("<303_536>"));
    EXPECT_EQ(r.tiles[3].glyphWord, QStringLiteral("<vm2_bv>"));
    EXPECT_EQ(r.tiles[4].glyphWord, QStringLiteral("<vm2_mv>"));
    // The numbers come from the text of code 13, not from the "y" of the code 15 that places the
    // tile, and the verses 5-7 are written in reverse order.
    EXPECT_EQ(r.tiles[5].glyphWord, QStringLiteral("<vm2_sa_2/7-5>"));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.tiles[i].size, 20);
        EXPECT_EQ(r.tiles[i].gapPercent, 1);
        EXPECT_FALSE(r.tiles[i].joinNext);
        EXPECT_EQ(r.tiles[i].reserved4, -1);
    }
    // The reference mark keeps no size; the note number sits against it.
    EXPECT_EQ(r.tiles[5].size, 0);
    EXPECT_TRUE(r.tiles[5].joinNext);
    EXPECT_EQ(r.tiles[5].gapPercent, 0);
    EXPECT_EQ(r.tiles[6].noteNumber, 12);
    // The digits of 12 are given last first, parted by a blank, and the "!" is dropped.
    EXPECT_EQ(r.tiles[6].glyphWord, QStringLiteral("2 1"));

    // Print tiles are the word shaped in black at the layout's size, in the
    // box of its screen picture: drawn from the box's right edge, the ink is
    // the shaped word's, with the word gap's share of empty space on either
    // side and the advance's margins kept.
    float width = 0;
    const Array<float> shaped = renderer().shapeWord(word.glyphWord, 20, RXZomelShaper::CmykColor(), &width);
    EXPECT_TRUE(word.pixmap.isNull());
    ASSERT_EQ(word.commands.size(), shaped.size());
    // The same commands are measured from x = word.width here and from 0 below, so width and top
    // have to agree while left and right differ.
    const QRectF ink = glyphCommandInkBounds(word.commands, renderer().glyphSets, word.width, 0);
    const QRectF own = glyphCommandInkBounds(shaped, renderer().glyphSets, 0, 0);
    // Two empty rectangles would satisfy the comparisons below without any ink being drawn.
    ASSERT_FALSE(own.isEmpty());
    EXPECT_NEAR(ink.width(), own.width(), 1e-3);
    EXPECT_NEAR(ink.top(), own.top(), 1e-3);
    const float side = ZomelProcessor::wordSideSpace(20);
    EXPECT_GE(ink.left(), side - 1e-3);
    EXPECT_LE(ink.right(), word.width - side + 1e-3);
    // The tile is at least 14 percent wider than the advance: an advance of 50 needs a width of 57
    // or more.
    EXPECT_GE(word.width, 1.14f * width - 1e-3);
}

TEST_F(HadithLayout, NarrationIndexIsPaddedToThreeDigits)
{
    struct Case {
        const char* word;
        const char* glyphWord;
    } cases[] = {{"وبالإسناد", "<dc204_007>"}, {kHaddathana, "<dc204_076>"}, {"وحدثنا", "<dc204_103>"}};
    // The indexes 7, 76 and 103 cover one, two and three digits. The last word is kHaddathana with
    // a leading letter and has an entry of its own, so the prefix must not be stripped before the
    // lookup.
    for (const Case& c : cases) {
        const Result r = layout({{{33, c.word}}});
        ASSERT_EQ(r.tiles.size(), 1) << c.word;
        EXPECT_EQ(r.tiles[0].glyphWord, QString::fromUtf8(c.glyphWord));
    }
}

TEST_F(HadithLayout, VerseSpacers)
{
    const Result r = layout({{{10, "x"}}, {{33, "أ"}}, {{11, "y"}}, {{33, "ب"}}, {{12, "z"}}});
    // Codes 10, 11 and 12 give tiles 0-2, 4-6 and 8-10, with the two words at 3 and 7. That puts
    // the marks at 1, 5 and 9 and leaves the even indexes to the spacers.
    ASSERT_EQ(r.tiles.size(), 11);
    // (index, stretch, factor) of every spacer.
    const int index[] = {0, 2, 4, 6, 8, 10};
    // Only the spacers between an outer mark and the verse text, tiles 2 and 8, may widen. Those
    // around the middle mark and at both ends stay fixed.
    const int stretch[] = {Tile::FixedWidth, Tile::MayWiden, Tile::FixedWidth,
                           Tile::FixedWidth, Tile::MayWiden, Tile::FixedWidth};
    const float factor[] = {2.0f, 0.5f, 2.0f, 2.0f, 0.5f, 2.0f};
    for (int i = 0; i < 6; ++i) {
        const Tile& t = r.tiles[index[i]];
        SCOPED_TRACE(index[i]);
        EXPECT_EQ(t.kind, Tile::Spacer);
        EXPECT_EQ(t.stretch, stretch[i]);
        EXPECT_EQ(t.width, factor[i]);
        EXPECT_EQ(t.size, 0);
        EXPECT_EQ(t.gapPercent, 0);
        EXPECT_EQ(t.commands.size(), 0);
    }
    for (int i : {1, 5, 9})
        EXPECT_EQ(r.tiles[i].glyphWord, QStringLiteral("<glyph390_178_055>"));
}

TEST_F(HadithLayout, ScreenTilesCarryPictures)
{
    const Result r = layout({{{33, kHaddathana}}, {{33, "قال"}}, {{17, "3"}}}, true, true, 16);
    ASSERT_EQ(r.tiles.size(), 3);
    for (const Tile& t : r.tiles) {
        EXPECT_FALSE(t.pixmap.isNull());
        // Screen tiles leave width at 0, unlike print words, but still carry their commands beside
        // the picture.
        EXPECT_EQ(t.width, 0);
        EXPECT_GT(t.commands.size(), 0);
    }
    // Filled by renderWordImage as a second result; only the picture is compared.
    Array<float> commands;
    const QImage expected = renderer().renderWordImage(r.tiles[1].glyphWord, 16, RXZomelShaper::CmykColor(), commands);
    EXPECT_EQ(r.tiles[1].pixmap, expected);
}

// Needs no renderer, so it stands outside the fixture and runs without the archive.
TEST(QuranReference, GlyphWord)
{
    // The surah number is read after its letter and the verse numbers after the alef, which are
    // then put out last first: 5 - 7 - 9 becomes 9-7-5. An empty part, as in "5-", is left out, a
    // missing surah or verse number gives an empty result, and Arabic digits are kept as written.
    struct Case {
        const char* reference;
        const char* glyphWord;
    } cases[] = {
        {"س 2 أ 5-7", "<vm2_sa_2/7-5>"},
        {"سورة 2 آية", ""}, // the surah letter's digits end at the first letter
        {"س2 أ 5 - 7 - 9", "<vm2_sa_2/9-7-5>"},
        {"س 12 ا 3", "<vm2_sa_12/3>"}, // no hamza: the bare alef
        {"س ١٢ أ ٣", "<vm2_sa_١٢/٣>"},
        {"س 2 أ 5-", "<vm2_sa_2/5>"},
        {"س 2", ""},
        {"أ 5", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quranReferenceGlyphWord(QString::fromUtf8(c.reference)), QString::fromUtf8(c.glyphWord))
            << c.reference;
}

namespace {

// Expected images come from the same renderer, so the page tests check the order, blanks and
// markup around the images rather than their pixels.
QString img(const QString& glyphWord, int size = 20)
{
    return renderer().wordToHtmlImage(glyphWord, size, RXZomelShaper::CmykColor(), QStringLiteral("-30%"), nullptr);
}

QString page(const std::vector<Word>& words, int size = 20)
{
    auto text = textOf(words);
    QString html;
    renderHtmlPage(&html, text.get(), &renderer(), size);
    return html;
}

// The font size equals the default size of page(), which is the one the page tests use.
const QString kHead = QStringLiteral("<html><head><title></title><style> p { font-size: 20; text-align: justify } "
                                     "</style></head><body dir='rtl'><p>");
const QString kTail = QStringLiteral("</p></body></html>");

} // namespace

TEST_F(HadithLayout, HtmlPageOfProse)
{
    EXPECT_EQ(page({}), kHead + kTail);

    const QString html = page({{{33, kHaddathana}}, {{33, "مالك"}, {17, "1!"}}, {{33, "عن"}}});
    // The word that holds the note's "!" keeps its images together; the others get a blank.
    const QString word = img(renderer().toGlyphNames(QString::fromUtf8("مالك")));
    const QString last = img(renderer().toGlyphNames(QString::fromUtf8("عن")));
    // Fatal because the picture is cut out of this markup below. No blank stands between the
    // word's image and the note's, nor between the note's and the next word's.
    ASSERT_TRUE(html.startsWith(kHead + img(QStringLiteral("<dc204_076>")) + QLatin1Char(' ') + word
                                + QStringLiteral("<img style=\"vertical-align: 50%\" src=\"data:image/png;base64,")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("\"/>") + last + QStringLiteral(" ") + kTail));
    EXPECT_EQ(html.count(QStringLiteral("<img ")), 4);

    // The note's picture is the red ring of a screen note-number tile.
    const int start = html.indexOf(QStringLiteral("base64,"), html.indexOf(QStringLiteral("50%"))) + 7;
    const QByteArray png =
        QByteArray::fromBase64(html.mid(start, html.indexOf(QLatin1Char('"'), start) - start).toLatin1());
    QList<Tile> one;
    renderTextTiles(&one, QStringLiteral("1!"), &renderer(), 20, RXZomelShaper::CmykColor(0, 1, 1, 0), true, 0.3f,
                    false);
    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_FALSE(decoded.isNull());
    // QImage equality also compares the pixel format, and PNG stores colours without premultiplied
    // alpha, so the decoded picture is converted to the tile's format first.
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), one[0].pixmap);
}

TEST_F(HadithLayout, HtmlPageOfVerseLines)
{
    const QString sep = img(QStringLiteral("<glyph390_178_055>"));
    const QString a = img(renderer().toGlyphNames(QString::fromUtf8("أ"))) + QLatin1Char(' ');
    const QString b = img(renderer().toGlyphNames(QString::fromUtf8("ب"))) + QLatin1Char(' ');
    // The table closes the running paragraph and the end of the verse line opens a new one. A
    // verse line at the very start therefore leaves an empty paragraph before it.
    const QString open = QStringLiteral("</p><div style='text-align: center;'><table><tr>");
    const QString close = QStringLiteral("</tr></table></div><p>");

    // With one part, the text is centred between two marks. The page runs right to left, so the
    // first cell is the rightmost, and its left alignment moves the mark towards the text.
    EXPECT_EQ(page({{{10, "x"}}, {{33, "أ"}}, {{12, "z"}}}),
              kHead + open + QStringLiteral("<td style='width: 10%'>&nbsp;</td><td style='text-align: left'>") + sep
                  + QStringLiteral("</td><td style='text-align: center;'><p>") + a
                  + QStringLiteral("</p></td><td style='text-align: right'>") + sep
                  + QStringLiteral("</td><td style='width: 10%'>&nbsp;</td>") + close + kTail);

    // With two parts, the first is aligned left and the second right, which on a right-to-left
    // page draws both towards the middle mark. The prose after code 12 goes on in the reopened
    // paragraph.
    EXPECT_EQ(page({{{10, "x"}}, {{33, "أ"}}, {{11, "y"}}, {{33, "ب"}}, {{12, "z"}}, {{33, "أ"}}}),
              kHead + open + QStringLiteral("<td style='width: 5%'>&nbsp;</td><td style='text-align: center'>") + sep
                  + QStringLiteral("</td><td style='text-align: left;'><p>") + a
                  + QStringLiteral("</p></td><td style='width: 2%'>&nbsp;</td><td style='text-align: center'>") + sep
                  + QStringLiteral("</td><td style='width: 2%'>&nbsp;</td><td style='text-align: right;'><p>") + b
                  + QStringLiteral("</p></td><td style='text-align: center'>") + sep
                  + QStringLiteral("</td><td style='width: 5%'>&nbsp;</td>") + close + a + kTail);
}

TEST_F(HadithLayout, ScreenLayoutRunsOffTheGuiThread)
{
    const std::vector<Word> words = {{{33, kHaddathana}}, {{33, "مالك"}, {17, "2!"}}, {{33, "عن"}}};
    // This layout is finished before the thread starts, so the test compares results across
    // threads, not two layouts running at once.
    const Result here = layout(words, true, true, 18);
    Result there;
    std::thread job([&] { there = layout(words, true, true, 18); });
    // The thread writes into there by reference, so it may be read only after the join.
    job.join();
    ASSERT_EQ(there.tiles.size(), here.tiles.size());
    for (int i = 0; i < here.tiles.size(); ++i) {
        // Two null pictures would compare equal, so the picture has to be shown to exist first.
        EXPECT_FALSE(there.tiles[i].pixmap.isNull()) << i;
        EXPECT_EQ(there.tiles[i].pixmap, here.tiles[i].pixmap) << i;
    }
}
