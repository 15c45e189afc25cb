/*
 * Turns a tokenized text into a flat list of tiles, for screen or print, with runs that group the
 * tiles into prose and verse lines and the tile index where each word starts. layoutHadithText
 * chooses by segment code; Layout appends the tiles and keeps the counters. Tiles of ordinary
 * segments are booked through count(), while the edges and middle of a verse line are counted by
 * hand. paragraphsOf turns the runs into paragraphs.
 */
#include "shaper/layout/hadithlayout.h"

#include "storage/cache/textdata.h"
#include "shaper/engine/cmykcolor.h"
#include "shaper/layout/layoutcodes.h"
#include "shaper/renderer/zomelprocessor.h"
#include "shaper/tiles/printtiles.h"

#include <QStringList>

#include <algorithm>

using hadithlayout::honorificGlyph;
using RXZomelShaper::CmykColor;

namespace {

const CmykColor kBlack(0, 0, 0, 1);
const CmykColor kRed(0, 1, 1, 0);

// Codes 10, 11 and 12 share one glyph word. An empty result means that the code has no mark, and
// markTile then appends nothing.
QString markGlyphWord(int code)
{
    if (code == 10 || code == 11 || code == 12)
        return hadithlayout::verseSeparatorGlyphWord();
    if (code == 13)
        return QStringLiteral("<vm2_bv>");
    if (code == 14)
        return QStringLiteral("<vm2_mv>");
    const int glyph = honorificGlyph(code);
    return glyph ? QStringLiteral("<303_%1>").arg(glyph) : QString();
}

// A verse line is [fixed 2.0, opening mark, widening 0.5] words [widening 0.5,
// closing mark, fixed 2.0]: the marks keep to the edges two space units in and
// the two widening halves centre the words between them.
Tile spacer(int stretch, float factor)
{
    Tile t;
    t.kind = Tile::Spacer;
    t.stretch = stretch;
    t.width = factor;
    return t;
}

// Borrows the lists and the processor. Its counters start at 0, not at tiles->size(), so the
// indices written to runs and wordStarts fit a tile list that came in empty.
class Layout {
public:
    Layout(QList<Tile>* tiles, QList<TextRun>* runs, QList<int>* wordStarts, ZomelProcessor* processor, float size,
           bool forScreen)
        : tiles(tiles), runs(runs), wordStarts(wordStarts), processor(processor), size(size), forScreen(forScreen)
    {
    }

    void fill(Tile& tile, const QString& glyphWord, const CmykColor& colour)
    {
        tile.glyphWord = glyphWord;
        if (forScreen) {
            // The screen picture is made at a whole size, so 20.7 is cut to 20, while print keeps
            // the fraction.
            tile.pixmap = processor->renderWordImage(glyphWord, int(size), colour, tile.commands);
        } else {
            // Printed words take the box of their screen picture, so a page
            // keeps the pane's word gaps.
            float width = 0;
            tile.commands = processor->shapeWordBox(glyphWord, size, kBlack, &width);
            tile.width = width;
        }
    }

    int wordTile(const QString& segment)
    {
        Tile t;
        t.kind = Tile::Word;
        t.text = segment;
        t.size = size;
        t.gapPercent = 1;
        fill(t, processor->toGlyphNames(segment), kBlack);
        tiles->append(t);
        return 1;
    }

    // A comma or question mark written against its word is drawn in that
    // word's box, at the font's spacing, rather than a word gap away.
    bool joinPunctuation(int w, const QString& segment)
    {
        static const QString signs = QStringLiteral("\u060C\u061F");
        // The segment must belong to the word counted last and follow a Word tile, so a sign after
        // a mark, a narration word or a spacer gets a tile of its own.
        if (w != p || tiles->isEmpty() || tiles->last().kind != Tile::Word || segment.isEmpty())
            return false;
        for (const QChar c : segment)
            if (!signs.contains(c))
                return false;
        Tile& t = tiles->last();
        t.text += segment;
        // The picture is redone from both glyph words together. No tile is added, so the caller
        // must not count this segment.
        fill(t, t.glyphWord + QLatin1Char(' ') + processor->toGlyphNames(segment), kBlack);
        return true;
    }

    // -1 when the segment is no narration word.
    int narrationTile(const QString& segment)
    {
        const QString glyphWord = hadithlayout::narrationGlyphWord(processor, segment);
        if (glyphWord.isEmpty())
            return -1;
        Tile t;
        t.kind = Tile::NarrationWord;
        t.size = size;
        t.gapPercent = 1;
        fill(t, glyphWord, kBlack);
        tiles->append(t);
        return 1;
    }

    int markTile(int code)
    {
        const QString glyphWord = markGlyphWord(code);
        if (glyphWord.isEmpty())
            return 0;
        Tile t;
        t.kind = Tile::Mark;
        t.size = size;
        t.gapPercent = 1;
        fill(t, glyphWord, kBlack);
        tiles->append(t);
        return 1;
    }

    int referenceTile(const QString& reference)
    {
        const QString glyphWord = quranReferenceGlyphWord(reference);
        if (glyphWord.isEmpty())
            return 0;
        Tile t;
        t.kind = Tile::Mark;
        t.gapPercent = 1;
        fill(t, glyphWord, kBlack);
        tiles->append(t);
        return 1;
    }

    int noteTile(const QString& segment)
    {
        // The result goes to count(), so it has to be the number of tiles appended.
        return renderTextTiles(tiles, segment, processor, size, kRed, forScreen, 0.3f, false);
    }

    // Book-keeping after a segment of word w appended r tiles.
    void count(int w, int r)
    {
        if (r <= 0)
            return;
        // The word start and the run both record t, so they must come before it moves. With t = 5,
        // the first segment of a word, adding one tile, records 5 and leaves t at 6; a second
        // segment of that word records no start.
        startWord(w);
        if (!runOpen)
            openRun(TextRun::Prose, 0);
        c += r;
        t += r;
    }

    void startWord(int w)
    {
        if (w != p)
            wordStarts->append(t);
        p = w;
    }

    void openRun(int kind, int initialCount)
    {
        runOpen = true;
        k = kind;
        s = t;
        c = initialCount;
    }

    // extra stands for tiles appended but not yet in c. t is not moved here, so the caller
    // advances it.
    void closeRun(int extra = 0)
    {
        TextRun run;
        run.runKind = k;
        run.firstTile = s;
        run.tileCount = c + extra;
        runs->append(run);
        runOpen = false;
    }

    QList<Tile>* tiles;
    QList<TextRun>* runs;
    QList<int>* wordStarts;
    ZomelProcessor* processor;
    float size;
    bool forScreen;

    // Tiles counted so far, which is also the index of the next one.
    int t = 0;
    // The word counted last; -1 matches no valid word, so the first one records its start.
    int p = -1;
    bool runOpen = false;
    // First tile, tile count and kind of the open run; openRun sets all three afresh.
    int s = -1;
    int c = 0;
    int k = 0;
};

} // namespace

// Builds a glyph word from the number after the letter seen (U+0633) and the verse numbers after
// an alef. For seen 2, alef 5-7, the verses 5 and 7 are reversed, giving vm2_sa_2/7-5 in angle
// brackets. The result is empty only when one of the two letters is missing.
QString quranReferenceGlyphWord(const QString& reference)
{
    const int sin = reference.indexOf(QChar(0x0633));
    if (sin < 0)
        return QString();
    QString surah;
    for (int i = sin + 1; i < reference.size(); ++i) {
        const QChar ch = reference.at(i);
        if (ch.isNumber())
            surah += ch;
        else if (ch != QLatin1Char(' '))
            break;
    }
    // The alef with hamza is looked for first, and the plain one only when that is absent.
    int alef = reference.indexOf(QChar(0x0623));
    if (alef < 0)
        alef = reference.indexOf(QChar(0x0627));
    if (alef < 0)
        return QString();
    QStringList verses;
    QString current;
    for (int i = alef + 1; i < reference.size(); ++i) {
        const QChar ch = reference.at(i);
        if (ch.isNumber()) {
            current += ch;
        } else if (ch == QLatin1Char('-')) {
            if (!current.isEmpty())
                verses << current;
            current.clear();
        } else if (ch != QLatin1Char(' ')) {
            break;
        }
    }
    if (!current.isEmpty())
        verses << current;
    std::reverse(verses.begin(), verses.end());
    return QStringLiteral("<vm2_sa_") + surah + QLatin1Char('/') + verses.join(QLatin1Char('-')) + QLatin1Char('>');
}

int layoutHadithText(bool decorateNarration, QList<Tile>* tiles, QList<TextRun>* runs, QList<int>* wordStarts,
                     TextData* text, ZomelProcessor* processor, float size, bool forScreen)
{
    Layout L(tiles, runs, wordStarts, processor, size, forScreen);
    const int n = qMin(qMin(text->subtokenCode.size(), text->subtokenLength.size()),
                       qMin(text->subtokenOffset.size(), text->subtokenWord.size()));
    // A segment naming a word that is not there reads as empty text.
    auto segmentText = [&](int i) {
        const int w = text->subtokenWord.at(i);
        if (w < 0 || w >= text->tokenizedWords.size())
            return QString();
        return text->tokenizedWords.at(w).mid(text->subtokenOffset.at(i), text->subtokenLength.at(i));
    };
    QStringList references;
    bool narrationPending = true;

    for (int i = 0; i < n; ++i) {
        int code = text->subtokenCode.at(i);
        const int w = text->subtokenWord.at(i);
        // referenceTile needs a reference from an earlier code 13, and last() must not be called
        // on an empty list.
        if (code == 15 && references.isEmpty())
            code = 2;
        if (code == 13) {
            references << segmentText(i);
            L.count(w, L.markTile(13));
        } else if (code == 14) {
            L.count(w, L.markTile(14));
        } else if (code == 15) {
            L.count(w, L.referenceTile(references.last()));
        } else if (code == 17) {
            L.count(w, L.noteTile(segmentText(i)));
        } else if (honorificGlyph(code)) {
            L.count(w, L.markTile(code));
        } else if (code >= 32 || code == 1 || code == 2 || code == 20) {
            if (decorateNarration && w == 0 && narrationPending) {
                const int r = L.narrationTile(segmentText(i));
                if (r > 0) {
                    narrationPending = false;
                    L.count(w, r);
                    continue;
                }
            }
            // A joined sign is part of a tile already counted; counting it again would shift the
            // later indices.
            if (code >= 32 && !L.joinPunctuation(w, segmentText(i)))
                L.count(w, L.wordTile(segmentText(i)));
        } else if (code == 10) {
            int j = i;
            while (j < n && text->subtokenCode.at(j) != 12)
                ++j;
            if (j == n)
                j = n - 1;
            // From t = 10, the run starts at 10 with these three tiles as c = 3. Four words of one
            // tile each bring c to 7 and t to 17, and the closing three tiles make a run of 10
            // tiles and t = 20. startWord and openRun come before t moves, so both record the
            // first spacer.
            tiles->append(spacer(Tile::FixedWidth, 2.0f));
            L.markTile(10);
            tiles->append(spacer(Tile::MayWiden, 0.5f));
            L.startWord(w);
            // The prose before the verse line is stored first, or openRun would overwrite its
            // start and count.
            if (L.runOpen)
                L.closeRun();
            L.openRun(TextRun::Verse, 3);
            // The fixed 3 relies on verseSeparatorGlyphWord() not being empty, since markTile's
            // own result is not used here.
            L.t += 3;
            for (int v = i + 1; v <= j; ++v) {
                const int vcode = text->subtokenCode.at(v);
                const int vw = text->subtokenWord.at(v);
                if (vcode == 12) {
                    tiles->append(spacer(Tile::MayWiden, 0.5f));
                    L.markTile(12);
                    tiles->append(spacer(Tile::FixedWidth, 2.0f));
                    L.startWord(vw);
                    L.closeRun(3);
                    L.t += 3;
                } else if (vcode == 11) {
                    tiles->append(spacer(Tile::FixedWidth, 2.0f));
                    L.markTile(11);
                    tiles->append(spacer(Tile::FixedWidth, 2.0f));
                    L.startWord(vw);
                    L.c += 3;
                    L.t += 3;
                } else if (vcode == 17) {
                    L.count(vw, L.noteTile(segmentText(v)));
                } else if (vcode >= 32 && !L.joinPunctuation(vw, segmentText(v))) {
                    L.count(vw, L.wordTile(segmentText(v)));
                }
            }
            // An unended verse line is closed with the text, as prose.
            if (L.runOpen)
                L.k = TextRun::Prose;
            i = j;
        }
    }
    if (L.runOpen)
        L.closeRun();
    return L.t;
}

QList<TextParagraph> paragraphsOf(const QList<TextRun>& runs)
{
    QList<TextParagraph> out;
    // One paragraph for each run, in the same order and over the same tiles; only verse runs get
    // wrapMode 1.
    for (const TextRun& run : runs) {
        TextParagraph p;
        p.wrapMode = run.runKind == TextRun::Verse ? 1 : 0;
        p.firstTile = run.firstTile;
        p.tileCount = run.tileCount;
        out.append(p);
    }
    return out;
}

int layoutHadithText(bool decorateNarration, QList<Tile>* tiles, QList<TextParagraph>* paragraphs,
                     QList<int>* wordStarts, TextData* text, ZomelProcessor* processor, float size, bool forScreen)
{
    QList<TextRun> runs;
    const int n = layoutHadithText(decorateNarration, tiles, &runs, wordStarts, text, processor, size, forScreen);
    // Appends to the caller's list without clearing it; the runs themselves last only for this
    // call.
    paragraphs->append(paragraphsOf(runs));
    return n;
}
