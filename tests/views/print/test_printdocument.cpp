// Print document through a fake renderer: the notes block, pagination with
// anchored notes (fixed cases and generated documents checked against the
// invariants), and where a page paints its parts.
#include "fakerenderer.h"

#include "views/printdocument.h"

#include <QImage>
#include <QPainter>
#include <QSet>

#include <random>

#include <gtest/gtest.h>

using printtile::anchor;

namespace {

// Body lines of three 100-wide words at size 10 (16 high) in a 300-wide frame.
QList<Tile> bodyOfLines(FakeRenderer& r, int lines)
{
    QList<Tile> tiles;
    for (int i = 0; i < lines * 3; ++i) {
        Tile t;
        t.kind = Tile::Word;
        t.size = 10;
        t.width = 100;
        t.gapPercent = 1;
        t.commands = r.newStream(printcolours::black);
        tiles << t;
    }
    return tiles;
}

QList<TextParagraph> onePara(const QList<Tile>& tiles)
{
    TextParagraph p;
    p.wrapMode = 2;
    p.tileCount = tiles.size();
    return {p};
}

// The fake renderer draws nothing; a real painter keeps save/restore honest.
void paintPage(const PrintPage& page, FakeRenderer& r)
{
    // The size does not matter as nothing is drawn, but QPainter needs a device to be active. The
    // image is declared first so that it outlives the painter.
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    page.paint(&painter, &r);
}

float bodyHeight(const PrintPage& p)
{
    // Body lines belong to the whole document and the page only marks a range of them, whereas
    // note lines are held per page and counted from 0.
    return PrintLayout::linesHeight(p.body.lines, p.firstLine, p.lineCount);
}

float notesHeight(const PrintPage& p)
{
    return PrintLayout::linesHeight(p.noteLines, 0, p.noteLines.size());
}

// Checks what every pagination must give; paints the pages through r.
void checkInvariants(PrintDocument& d, FakeRenderer& r)
{
    // Without body lines there are no pages, even if there are notes.
    const int lines = d.body.lines.size();
    if (lines == 0) {
        EXPECT_TRUE(d.pages.isEmpty());
        return;
    }
    // Running totals of the lines and note tiles used so far. Each page must start exactly where
    // the one before ended, which rules out both gaps and repeats.
    int line = 0, note = 0;
    for (int p = 0; p < d.pages.size(); ++p) {
        SCOPED_TRACE(p);
        const PrintPage& page = d.pages.at(p);
        ASSERT_EQ(page.firstLine, line);
        ASSERT_EQ(page.firstNoteTile, note);
        if (line < lines)
            ASSERT_GE(page.lineCount, 1) << "a page before the body's end without a body line";
        else
            ASSERT_FALSE(page.noteLines.isEmpty()) << "a page after the body without a note";
        // Note lines count their tiles from the page's noteBase, not from the start of the notes,
        // so the first one begins at 0.
        int covered = 0;
        for (const TextLine& nl : page.noteLines) {
            EXPECT_EQ(nl.firstTile, covered);
            EXPECT_GT(nl.tileCount, 0);
            covered += nl.tileCount;
        }
        EXPECT_EQ(page.noteBase + covered, page.nextNoteTile);
        // A note may come later than the word it is anchored to, but not on an earlier page. Pages
        // after the body have no last body tile to compare with.
        if (page.lineCount > 0) {
            for (int i = page.firstNoteTile; i < page.nextNoteTile; ++i)
                ASSERT_LE(anchor(d.notes.tiles.at(i)), page.lastBodyTile()) << "note before its anchor's page";
        }
        const float H = float(page.frame.height());
        // A page with a single body line and no notes may overflow: a line higher than the frame
        // has to go somewhere, and splitting it is not possible. The 0.01 allows for float
        // rounding.
        if (page.lineCount > 0 && (!page.noteLines.isEmpty() || page.lineCount > 1)) {
            EXPECT_LE(bodyHeight(page) + notesHeight(page), H + 0.01f);
        }
        line += page.lineCount;
        note = page.nextNoteTile;
    }
    EXPECT_EQ(line, lines);
    EXPECT_EQ(note, d.notes.tiles.size()) << "notes left unprinted";

    // Painted: every drawn body tile and every note tile exactly once.
    r.painted.clear();
    for (const PrintPage& page : d.pages)
        paintPage(page, r);
    QHash<int, int> times;
    for (const FakeRenderer::Glyphs& g : r.painted)
        if (g.id >= 0)
            ++times[g.id];
    for (const Tile& t : d.body.tiles)
        if (printtile::isDrawn(t)) {
            // value() gives 0 for an id that was not painted, so a lost tile fails here as well as
            // a repeated one.
            ASSERT_EQ(times.value(FakeRenderer::idOf(t.commands)), 1);
        }
    // The spaces in a note have no stream and so no id to look for.
    for (const Tile& t : d.notes.tiles)
        if (t.commands.size() > 0) {
            ASSERT_EQ(times.value(FakeRenderer::idOf(t.commands)), 1);
        }
}

struct Paged {
    // Declared before doc, so it is destroyed after the document that was given a pointer to it.
    FakeRenderer renderer;
    std::unique_ptr<PrintDocument> doc;

    Paged(int lines, const QStringList& notes, const QList<int>& anchors, int height)
    {
        const QList<Tile> tiles = bodyOfLines(renderer, lines);
        doc.reset(new PrintDocument(&renderer, tiles, onePara(tiles), notes, anchors, 10, 10, "", ""));
        // The scale is 1, so the heights worked out in the tests hold without conversion.
        doc->paginate(QRect(0, 0, 300, height), 1, false);
    }
    const PrintPage& page(int i) const { return doc->pages.at(i); }
};

} // namespace

TEST(PrintDocument, NotesBlockKeepsNumbersAndBracketsWithTheirWords)
{
    FakeRenderer r;
    const TextBlock b =
        PrintDocument::buildNotesBlock(&r, {"1 : قال ( كذا ) فى", "2 نعم"}, 10, printcolours::red, printcolours::black);
    ASSERT_EQ(b.paragraphs.size(), 2);
    // The nine tiles are space, number, space, then the six pieces from ":" on. The second note
    // gives space, number, space and one word, which is why a note like "1 ab" counts as four
    // tiles in the tests below.
    EXPECT_EQ(b.paragraphs[0].tileCount, 9);
    EXPECT_EQ(b.paragraphs[1].firstTile, 9);
    EXPECT_EQ(b.paragraphs[1].tileCount, 4);
    struct Expected {
        int kind;
        bool glued;
        int weight;
    } expected[] = {
        {Tile::Spacer, true, 0},                        // the ring sits against the space before it
        {Tile::Mark, true, 0},                          // the number keeps with the space after it
        {Tile::Spacer, true, 0},                        // and the space with the colon
        {Tile::Word, false, 0},                         // ":"
        {Tile::Word, true, 1},                          // the word before "(" keeps with it, weight halved
        {Tile::Word, false, 0},                         // "("
        {Tile::Word, false, 2},  {Tile::Word, true, 1}, // ")" keeps with the word after it
        {Tile::Word, false, 2},
    };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.tiles[i].kind, expected[i].kind);
        EXPECT_EQ(b.tiles[i].joinNext, expected[i].glued);
        EXPECT_EQ(b.tiles[i].gapPercent, expected[i].weight);
    }
    // Fixed spaces a quarter of the note size wide; the number 1.25 times the size.
    EXPECT_FLOAT_EQ(PrintLayout::tileAdvance(b.tiles[0], 100), 2.5f);
    EXPECT_FLOAT_EQ(b.tiles[1].size, 12.5f);
    // Words are asked for in red and the number in black, so mixing up the two colours would show.
    EXPECT_TRUE(r.colours.value(FakeRenderer::idOf(b.tiles[1].commands)).sameComponents(printcolours::black));
    EXPECT_TRUE(r.colours.value(FakeRenderer::idOf(b.tiles[4].commands)).sameComponents(printcolours::red));
}

TEST(PrintDocument, ShortTextIsOnePageWithItsNotesBelow)
{
    Paged p(3, {"1 ab", "2 cd"}, {0, 4}, 84);
    ASSERT_EQ(p.doc->pages.size(), 1);
    EXPECT_EQ(p.page(0).lineCount, 3);
    EXPECT_EQ(p.page(0).noteLines.size(), 1);
    EXPECT_EQ(p.page(0).nextNoteTile, 8);
    ASSERT_EQ(p.page(0).pageNumberTiles.size(), 1);
    EXPECT_EQ(p.page(0).pageNumberTiles[0].glyphWord, "1");
    checkInvariants(*p.doc, p.renderer);
}

TEST(PrintDocument, NotesAndLastBodyLinesGiveWayByTheirAnchors)
{
    // 84 high: five body lines (80) fit alone, a note line is 20 high.
    {
        SCOPED_TRACE("note on the last line waits, the line stays");
        Paged p(7, {"1 ab"}, {12}, 84);
        ASSERT_EQ(p.doc->pages.size(), 2);
        EXPECT_EQ(p.page(0).lineCount, 5);
        EXPECT_TRUE(p.page(0).noteLines.isEmpty());
        EXPECT_EQ(p.page(1).noteLines.size(), 1);
        checkInvariants(*p.doc, p.renderer);
    }
    {
        SCOPED_TRACE("note on an earlier line stays, the last line moves on");
        Paged p(7, {"1 ab"}, {3}, 84);
        ASSERT_EQ(p.doc->pages.size(), 2);
        EXPECT_EQ(p.page(0).lineCount, 4);
        EXPECT_EQ(p.page(0).noteLines.size(), 1);
        EXPECT_EQ(p.page(1).lineCount, 3);
        checkInvariants(*p.doc, p.renderer);
    }
    {
        SCOPED_TRACE("a note line running past the page's last body tile is cut there");
        Paged p(7, {"1 ab", "2 cd"}, {3, 12}, 84);
        ASSERT_EQ(p.doc->pages.size(), 2);
        EXPECT_EQ(p.page(0).lineCount, 4);
        ASSERT_EQ(p.page(0).noteLines.size(), 1);
        EXPECT_EQ(p.page(0).noteLines[0].tileCount, 4);
        EXPECT_EQ(p.page(0).nextNoteTile, 4);
        EXPECT_EQ(p.page(1).firstNoteTile, 4);
        EXPECT_EQ(p.page(1).nextNoteTile, 8);
        checkInvariants(*p.doc, p.renderer);
    }
}

TEST(PrintDocument, NoNoteIsLost)
{
    {
        SCOPED_TRACE("notes beyond the anchors go on the first page");
        // No anchors at all: both notes count as due at once, so all eight tiles land on page one.
        Paged p(6, {"1 ab", "2 cd"}, {}, 84);
        EXPECT_EQ(p.page(0).nextNoteTile, 8);
        checkInvariants(*p.doc, p.renderer);
    }
    {
        SCOPED_TRACE("a first page without notes keeps them for the page of their anchor");
        Paged p(10, {"1 ab"}, {18}, 84);
        ASSERT_GE(p.doc->pages.size(), 2);
        EXPECT_EQ(p.page(0).nextNoteTile, 0);
        EXPECT_EQ(p.page(1).noteLines.size(), 1);
        checkInvariants(*p.doc, p.renderer);
    }
    {
        SCOPED_TRACE("notes left after the last body line get pages of their own");
        QStringList notes;
        for (int k = 1; k <= 12; ++k)
            notes << QString::number(k) + QString(" ابجد").repeated(40);
        // Each word is 20 wide, so the 480 words need at least 32 lines of 300. At most five lines
        // fit on a page, hence several pages after the single body line.
        Paged p(1, notes, {}, 84);
        ASSERT_GT(p.doc->pages.size(), 2);
        EXPECT_EQ(p.page(0).lineCount, 1);
        for (int i = 1; i < p.doc->pages.size(); ++i)
            EXPECT_EQ(p.page(i).lineCount, 0);
        // Numbering simply goes on over pages that hold only notes.
        EXPECT_EQ(p.page(2).pageNumberTiles[0].glyphWord, "3");
        checkInvariants(*p.doc, p.renderer);
    }
}

TEST(PrintDocument, EveryPageTakesABodyLine)
{
    FakeRenderer r;
    QList<Tile> tiles = bodyOfLines(r, 4);
    // Tile 4 is on the second line, and its size alone sets the height of that line: 1.6 x 100.
    tiles[4].size = 100; // a line 160 high in an 84-high frame
    QStringList notes;
    for (int k = 1; k <= 6; ++k)
        notes << QString::number(k) + QString(" ابجد").repeated(30);
    // Notes anchored on the first line that do not fit beside it.
    PrintDocument d(&r, tiles, onePara(tiles), notes, {0, 0, 0, 0, 0, 0}, 10, 10, "", "");
    d.paginate(QRect(0, 0, 300, 84), 1, false);
    ASSERT_GE(d.pages.size(), 3);
    EXPECT_EQ(d.pages[0].lineCount, 1);
    // The high line gets a page to itself, and notes still waiting are held back there because no
    // height is left for them.
    EXPECT_EQ(d.pages[1].lineCount, 1);
    EXPECT_FLOAT_EQ(bodyHeight(d.pages[1]), 160);
    checkInvariants(d, r);
}

TEST(PrintDocument, GeneratedDocumentsKeepTheInvariants)
{
    for (int seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(seed);
        // The loop counter is the seed, so a failing case can be repeated by its number.
        // Distributions are implemented differently between standard libraries, so the same seed
        // may give another document elsewhere.
        std::mt19937 rng(seed);
        auto roll = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        FakeRenderer r;
        QList<Tile> tiles;
        QList<TextParagraph> paragraphs;
        const int width = roll(150, 600), height = roll(60, 900);
        // Counting down evaluates roll() once, for the start value. In the loop condition it would
        // be rolled anew on each pass. The loops over words and anchors do the same.
        for (int p = roll(1, 5); p > 0; --p) {
            TextParagraph para;
            para.wrapMode = roll(0, 9) == 0 ? 1 : 2;
            para.firstTile = tiles.size();
            // Zero is a valid count, so empty paragraphs and even an empty body occur.
            para.tileCount = roll(0, para.wrapMode == 1 ? 12 : 300);
            for (int i = 0; i < para.tileCount; ++i) {
                Tile t;
                const int kind = roll(0, 99);
                // Of 100 values, 3 give a spacer, 2 an empty tile and 95 a word.
                t.kind = kind < 3 ? Tile::Spacer : kind < 5 ? Tile::Empty : Tile::Word;
                t.size = roll(0, 199) == 0 ? 700 : roll(0, 30) == 0 ? 40 : 12;
                t.width = t.kind == Tile::Spacer ? 0.5f : t.kind == Tile::Empty ? 0 : float(roll(4, 130));
                if (roll(0, 60) == 0)
                    t.width = float(width + roll(1, 200)); // wider than the frame
                t.stretch = t.kind == Tile::Spacer ? roll(0, 1) : 0;
                t.joinNext = roll(0, 6) == 0;
                t.gapPercent = roll(0, 3);
                if (t.kind == Tile::Word)
                    t.commands = r.newStream(printcolours::black);
                tiles << t;
            }
            paragraphs << para;
        }
        QStringList notes;
        const int noteCount = roll(0, 200);
        for (int k = 1; k <= noteCount; ++k) {
            QString n = QString::number(k);
            for (int w = roll(1, 40); w > 0; --w)
                n += roll(0, 12) == 0   ? QString(" :")
                     : roll(0, 12) == 0 ? QString(" )")
                                        : QString(" ") + QString("ب").repeated(roll(1, 9));
            notes << n;
        }
        QList<int> anchors;
        if (!tiles.isEmpty())
            for (int k = noteCount + roll(-20, 5); k > 0; --k)
                anchors << roll(0, tiles.size() - 1);
        // Anchors must rise in the order of the notes, as they would in a text read from start to
        // end.
        std::sort(anchors.begin(), anchors.end());
        PrintDocument d(&r, tiles, paragraphs, notes, anchors, 12, 10, "عنوان", "مصدر");
        d.paginate(QRect(50, 70, width, height), 1.5f, false);
        // Each page takes at least one body line or one note tile, so their sum is the upper
        // limit.
        ASSERT_LE(d.pages.size(), d.body.lines.size() + d.notes.tiles.size());
        checkInvariants(d, r);
        // A failed ASSERT inside checkInvariants() only leaves that function. Without this check
        // the loop would run on and report the remaining seeds too.
        if (HasFatalFailure())
            return;
    }
}

TEST(PrintDocument, PagePaintsBodyNotesHeadersAndNumberInPlace)
{
    FakeRenderer r;
    // Six tiles of 100 do not fit in a frame 502 wide, so the body again has two lines, though not
    // of three tiles each.
    const QList<Tile> tiles = bodyOfLines(r, 2);
    const float s = 4.0f / 3;
    PrintDocument d(&r, tiles, onePara(tiles), {"1 ab"}, {0}, 24, 20, "مصدر الكتاب", "حديث 25");
    const QRect frame(146, 106, 502, 911);
    d.paginate(frame, s, false);
    ASSERT_EQ(d.pages.size(), 1);
    r.painted.clear();
    r.runs.clear();
    paintPage(d.pages[0], r);

    // Body: right edges inside the frame, baselines 0.6 of the line down.
    const float lineH = 1.6f * 10; // the body tiles are size 10
    // Ids tell body glyphs from note glyphs, since both arrive in the same list. The s inside the
    // lambda is the set and hides the scale s.
    const QSet<int> bodyIds = [&] {
        QSet<int> s;
        for (const Tile& t : tiles)
            s << FakeRenderer::idOf(t.commands);
        return s;
    }();
    int body = 0, notes = 0;
    for (const FakeRenderer::Glyphs& g : r.painted) {
        if (bodyIds.contains(g.id)) {
            ++body;
            EXPECT_LE(g.x, frame.left() + frame.width() + 0.5f);
            EXPECT_GT(g.x, frame.left());
            // The baselines are 106 + 9.6 = 115.6 for the first line and 131.6 for the second.
            EXPECT_TRUE(qAbs(g.y - (106 + 0.6f * lineH)) < 0.01f || qAbs(g.y - (106 + lineH + 0.6f * lineH)) < 0.01f);
        } else if (g.id >= 0) {
            ++notes;
            EXPECT_GT(g.y, 106 + 2 * lineH); // directly below the last body line
            EXPECT_LT(g.y, 106 + 2 * lineH + 2 * 20);
        }
    }
    EXPECT_EQ(body, 6);
    EXPECT_EQ(notes, 2); // the number and the word

    // The indexes below follow the order of painting: page number first, then the two headers.
    ASSERT_EQ(r.runs.size(), 3);
    const FakeRenderer::Run& number = r.runs[0];
    EXPECT_EQ(number.mode, 3);
    // The x passed on depends on the mode: the middle of the frame (397) for 3, its right edge for
    // 2, its left edge for 1.
    EXPECT_NEAR(number.x, frame.left() + frame.width() / 2.0, 1.0);
    // Distances outside the frame grow with the scale: 33 x 4/3 = 44 below its lower edge, so
    // about 1061.
    EXPECT_NEAR(number.y, frame.top() + frame.height() + 33 * s, 1.0);
    const FakeRenderer::Run& source = r.runs[1];
    const FakeRenderer::Run& title = r.runs[2];
    EXPECT_EQ(source.mode, 2);
    EXPECT_FLOAT_EQ(source.x, frame.left() + frame.width());
    EXPECT_EQ(title.mode, 1);
    EXPECT_FLOAT_EQ(title.x, frame.left());
    EXPECT_FLOAT_EQ(source.y, title.y);
    EXPECT_LT(title.y, frame.top() - 5.75f * s);
    for (const FakeRenderer::Run& run : r.runs)
        for (int id : run.ids)
            EXPECT_TRUE(r.colours.value(id).sameComponents(printcolours::grey));

    // Empty titles paint no header.
    PrintDocument bare(&r, tiles, onePara(tiles), {}, {}, 24, 20, "", "");
    bare.paginate(frame, s, false);
    r.runs.clear();
    paintPage(bare.pages[0], r);
    // The one run left is the page number.
    EXPECT_EQ(r.runs.size(), 1);
}
