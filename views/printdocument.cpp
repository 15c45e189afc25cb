/*
 * Shapes a text, its notes and its header into tiles, cuts them into pages and paints those pages.
 * The PrintDocument constructor builds the blocks, and paginate breaks the body into lines, stamps
 * every note tile with its anchor and lets PrintPage::fill choose the content of one page after
 * another. Two running positions, the next body line and the next note tile, link the pages.
 * PrintPage::paint then draws what fill kept, through the PrintRenderer interface, so paginate has
 * to run before any page can be painted.
 */
#include "views/printdocument.h"

#include "shaper/renderer/zomelprocessor.h"
#include "shaper/tiles/printtiles.h"

#include <QPainter>

#include <algorithm>
#include <climits>

using namespace printtile;
using RXZomelShaper::CmykColor;

PrintRenderer::~PrintRenderer() = default;

QStringList ZomelPrintRenderer::toGlyphWords(const QString& text)
{
    return processor->toGlyphWords(text);
}

Array<float> ZomelPrintRenderer::shapeWord(const QString& glyphWord, float size, const CmykColor& colour, float* width)
{
    return processor->shapeWordBox(glyphWord, size, colour, width);
}

QList<Tile> ZomelPrintRenderer::makeTextTiles(const QString& text, float size, const CmykColor& colour, int spacing)
{
    return ::makeTextTiles(processor.get(), text, size, colour, spacing);
}

void ZomelPrintRenderer::renderNumberTile(QList<Tile>* tiles, const QString& number, float size,
                                          const CmykColor& colour, float ringOffset)
{
    // The number arrives as a glyph word (digits in drawing order, spaced);
    // the ring builder wants it in reading order, as a text's note number.
    QString digits = number;
    // A glyph word "3 2 1" becomes "321" here and "123" after the reversal.
    digits.remove(QLatin1Char(' '));
    std::reverse(digits.begin(), digits.end());
    ::renderTextTiles(tiles, digits, processor.get(), size, colour, false, ringOffset, false);
}

void ZomelPrintRenderer::paintGlyphs(QPainter* painter, const Array<float>& commands, float x, float y)
{
    ::paintGlyphs(processor.get(), painter, commands, x, y, output, batch.get());
}

// Only FontOnPdf is replaced. Another setting, such as Outlines, passes through unchanged.
void ZomelPrintRenderer::paintRingNumber(QPainter* painter, const Array<float>& commands, float x, float y)
{
    ::paintGlyphs(processor.get(), painter, commands, x, y,
                  output == GlyphOutput::FontOnPdf ? GlyphOutput::FontWithoutText : output, batch.get());
}

void ZomelPrintRenderer::beginGlyphs(QPainter* painter)
{
    // The batch works on this painter until endGlyphs, and outside such a pair paintGlyphs passes
    // a null batch.
    batch.reset(new GlyphRunBatch(painter));
}

void ZomelPrintRenderer::endGlyphs()
{
    // Destroying the batch is the only step that ends it, so the painter must still be active at
    // this point.
    batch.reset();
}

void ZomelPrintRenderer::paintTiles(QPainter* painter, const QList<Tile>& tiles, float x, float y, int mode)
{
    ::paintTiles(processor.get(), painter, tiles, x, y, mode, output);
}

namespace {

Tile fixedSpace(float size)
{
    Tile t;
    t.kind = Tile::Spacer;
    t.stretch = 0;
    t.width = 0.25f;
    t.size = size;
    return t;
}

} // namespace

// The renderer is kept as a plain pointer and not owned. It must outlive the last paginate call,
// which uses it again for the page numbers.
PrintDocument::PrintDocument(PrintRenderer* renderer, const QList<Tile>& bodyTiles,
                             const QList<TextParagraph>& paragraphs, const QStringList& noteTexts,
                             const QList<int>& noteAnchors, float textSize, float noteSize, const QString& sourceTitle,
                             const QString& title)
    : title(title), sourceTitle(sourceTitle), textSize(textSize), renderer(renderer), noteTexts(noteTexts),
      bodyTiles(bodyTiles), paragraphs(paragraphs), noteAnchors(noteAnchors)
{
    body = TextBlock(bodyTiles, paragraphs);
    notes = buildNotesBlock(renderer, noteTexts, noteSize, printcolours::red, printcolours::black);
    titleTiles = renderer->makeTextTiles(title, 0.9f * textSize, printcolours::grey, 20);
    sourceTiles = renderer->makeTextTiles(sourceTitle, 0.9f * textSize, printcolours::grey, 20);
}

// Makes one paragraph per note text. The first non-blank word is taken as the note's number and
// set between two fixed spaces, and the remaining words become plain word tiles.
TextBlock PrintDocument::buildNotesBlock(PrintRenderer* renderer, const QStringList& noteTexts, float noteSize,
                                         const CmykColor& wordColour, const CmykColor& numberColour)
{
    static const QStringList joinsBefore = {QStringLiteral(":"), QStringLiteral("."),        QStringLiteral("("),
                                            QStringLiteral("["), QStringLiteral("<302_44>"), QStringLiteral("{")};
    static const QStringList closers = {QStringLiteral(")"), QStringLiteral("]"), QStringLiteral("}")};
    TextBlock block;
    for (const QString& line : noteTexts) {
        TextParagraph p;
        p.wrapMode = 2;
        p.firstTile = block.tiles.size();
        bool numbered = false;
        for (const QString& word : renderer->toGlyphWords(line)) {
            const QString w = word.trimmed();
            if (!numbered && !w.isEmpty()) {
                numbered = true;
                block.tiles.append(fixedSpace(noteSize));
                renderer->renderNumberTile(&block.tiles, word, 1.25f * noteSize, numberColour, -0.05f);
                // The space appended before the number means last() has an element even if the
                // renderer adds nothing.
                block.tiles.last().joinNext = true;
                block.tiles.last().gapPercent = 0;
                block.tiles.append(fixedSpace(noteSize));
                continue;
            }
            Tile tile;
            tile.kind = Tile::Word;
            tile.size = noteSize;
            tile.glyphWord = word;
            float width = 0;
            tile.commands = renderer->shapeWord(word, noteSize, wordColour, &width);
            tile.width = width;
            // An opening bracket or a stop is drawn towards the tile before it: that tile's gap is
            // halved, for example from 2 to 1, and its own gap becomes 0.
            if (joinsBefore.contains(w)) {
                if (!block.tiles.isEmpty()) {
                    block.tiles.last().joinNext = true;
                    block.tiles.last().gapPercent /= 2;
                }
                tile.gapPercent = 0;
            } else if (closers.contains(w)) {
                tile.joinNext = true;
                tile.gapPercent = 1;
            } else {
                tile.gapPercent = 2;
            }
            block.tiles.append(tile);
        }
        // Counting by the growth of the list covers the spaces and however many tiles the renderer
        // appended for the number.
        p.tileCount = block.tiles.size() - p.firstTile;
        // An empty note still adds its paragraph, because paginate pairs paragraph k with entry k
        // of noteAnchors.
        block.paragraphs.append(p);
    }
    return block;
}

void PrintDocument::paginate(const QRect& frameRect, float pageScale, bool widen)
{
    frame = frameRect;
    scale = pageScale;
    retry = widen;
    unused.clear();
    // QRect::right() is left + width - 1, so the 1 is added back: edges 10 and 109 give 100.
    const int width = frame.right() - frame.left() + 1;
    const int height = frame.bottom() - frame.top() + 1;
    body.layout(float(width), retry);
    for (int k = 0; k < notes.paragraphs.size(); ++k) {
        const TextParagraph& p = notes.paragraphs.at(k);
        // A note without an anchor entry gets body tile 0 and is therefore due from the first page
        // on. The anchor is stored in each tile because fill breaks the notes as one run, where
        // paragraph limits are gone.
        const int a = k < noteAnchors.size() ? noteAnchors.at(k) : 0;
        for (int i = p.firstTile; i < p.firstTile + p.tileCount; ++i)
            setAnchor(notes.tiles[i], a);
    }

    pages.clear();
    // A text without body lines yields no pages, even when it has notes.
    if (body.lines.isEmpty())
        return;
    int line = 0;
    int noteTile = 0;
    // Body pages first; then pages of notes alone for whatever is still waiting.
    while (line < body.lines.size() || noteTile < notes.tiles.size()) {
        PrintPage page(QRectF(frame.left(), frame.top(), width, height), scale);
        page.titleTiles = titleTiles;
        page.sourceTiles = sourceTiles;
        // The page is not in the list yet, so the first one gets number 1.
        const QList<Tile> number =
            renderer->makeTextTiles(QString::number(pages.size() + 1), 0.9f * textSize, printcolours::grey, 100);
        page.fill(body, notes, line, noteTile, number, 33 * scale);
        if (page.lineCount == 0 && page.nextNoteTile == noteTile)
            break; // cannot happen: a page takes a body line or a note line
        line += page.lineCount;
        noteTile = page.nextNoteTile;
        pages.append(page);
    }
}

int PrintPage::lastBodyTile() const
{
    if (lineCount <= 0)
        return -1;
    const TextLine& l = body.lines.at(firstLine + lineCount - 1);
    return l.firstTile + l.tileCount - 1;
}

int PrintPage::noteTileCount() const
{
    return nextNoteTile - firstNoteTile;
}

// Works in three stages: take as many body lines as fit, add the notes due by then, and drop lines
// from either side until both fit. The arguments index the document's blocks, whereas noteLines
// index the page's own cut of note tiles, which starts at noteBase.
void PrintPage::fill(const TextBlock& bodyBlock, const TextBlock& notesBlock, int first, int firstNote,
                     const QList<Tile>& numberTiles, float gap)
{
    footerGap = gap;
    pageNumberTiles = numberTiles;
    body = bodyBlock;
    firstLine = first;
    firstNoteTile = firstNote;
    noteBase = firstNote;
    nextNoteTile = firstNote;
    const float H = float(frame.height());

    // Body lines: the first whatever its height, then as many as fit.
    float bodyHeight = 0;
    lineCount = 0;
    if (first < body.lines.size()) {
        bodyHeight = body.lines.at(first).height;
        lineCount = 1;
        while (first + lineCount < body.lines.size() && bodyHeight + body.lines.at(first + lineCount).height <= H) {
            bodyHeight += body.lines.at(first + lineCount).height;
            ++lineCount;
        }
    }
    const bool notesOnly = lineCount == 0;
    // Evaluated anew at each call, since lineCount shrinks later. A page that started without body
    // lines has no anchor limit, so all waiting notes are due.
    auto dueUpTo = [&]() { return notesOnly ? INT_MAX : lastBodyTile(); };

    // The waiting notes anchored on this page's body, broken as one run-on paragraph.
    int count = 0;
    const int due = dueUpTo();
    // Stops at the first tile anchored too late, which keeps the notes in order. With a last body
    // tile of 80 and notes anchored at 10, 75 and 90, the first two are taken.
    while (firstNote + count < notesBlock.tiles.size() && anchor(notesBlock.tiles.at(firstNote + count)) <= due)
        ++count;
    // The cut renumbers the tiles: document note tile firstNote becomes tile 0 here.
    notes = TextBlock(notesBlock.tiles.mid(firstNote, count), QList<TextParagraph>());
    noteLines.clear();
    if (count > 0) {
        TextParagraph run;
        run.wrapMode = 2;
        run.firstTile = 0;
        run.tileCount = count;
        float used = 0;
        run.lineCount = PrintLayout::breakParagraph(notes.tiles, run, noteLines, float(frame.width()), &used, false);
        run.firstLine = 0;
        PrintLayout::placeParagraph(run, noteLines, notes.tiles, float(frame.width()), 0, float(frame.width()));
    }
    float notesHeight = PrintLayout::linesHeight(noteLines, 0, noteLines.size());

    // Reduce until body and notes fit. A body page keeps one body line at
    // least; a notes page keeps one note line.
    auto dropBodyLine = [&]() {
        --lineCount;
        bodyHeight -= body.lines.at(firstLine + lineCount).height;
    };
    auto dropNoteLine = [&]() {
        notesHeight -= noteLines.last().height;
        noteLines.removeLast();
    };
    // Each pass removes one line or leaves the loop, so it ends. A single line taller than the
    // frame is kept.
    while (bodyHeight + notesHeight > H) {
        if (noteLines.isEmpty()) {
            if (lineCount <= 1)
                break;
            dropBodyLine();
        } else if (notesOnly) {
            if (noteLines.size() <= 1)
                break;
            dropNoteLine();
        } else if (lineCount <= 1) {
            dropNoteLine();
        } else {
            // Suppose the last body line starts at tile 300. If the last note line is anchored at
            // 310, the note line goes, as its anchor lies in that body line or beyond. If it is
            // anchored at 250, the body line moves to the next page and the note stays.
            const int bodyStart = body.lines.at(firstLine + lineCount - 1).firstTile;
            const int noteAnchor = anchor(notes.tiles.at(noteLines.last().firstTile));
            if (bodyStart <= noteAnchor)
                dropNoteLine(); // its note waits for the page of its anchor
            else
                dropBodyLine();
        }
    }

    // No note tile before its anchor: cut the kept lines at the first tile
    // anchored beyond the page's last body tile.
    const int kept = dueUpTo();
    for (int l = 0; l < noteLines.size(); ++l) {
        TextLine& nl = noteLines[l];
        int k = 0;
        // The limit may have fallen while body lines were dropped, so the anchors are checked
        // again. A line with anchors 40, 40, 95, 95 and a limit of 80 keeps two tiles, and the
        // lines after it go as well.
        while (k < nl.tileCount && anchor(notes.tiles.at(nl.firstTile + k)) <= kept)
            ++k;
        if (k < nl.tileCount) {
            nl.tileCount = k;
            while (noteLines.size() > l + 1)
                noteLines.removeLast();
            if (k == 0)
                noteLines.removeLast();
            break;
        }
    }
    // A page that keeps no note line leaves every waiting note for later pages.
    if (!noteLines.isEmpty())
        nextNoteTile = noteBase + noteLines.last().firstTile + noteLines.last().tileCount;
    // With noteBase 120 and a last kept line of 6 tiles starting at 30, nextNoteTile is 156 and 36
    // tiles remain. Without note lines nothing remains.
    notes.tiles = notes.tiles.mid(0, nextNoteTile - noteBase);
}

void PrintPage::paint(QPainter* painter, PrintRenderer* renderer) const
{
    const float s = scale;
    const float x0 = float(frame.x());
    const float y0 = float(frame.y());
    const float w = float(frame.width());
    const float h = float(frame.height());
    // The value is cut to a whole number and is at least 2: a scale of 10 gives 3, a scale of 5
    // gives 2.
    const float r = int(0.36f * s) >= 2 ? float(int(0.36f * s)) : 2.0f;
    const int headerBase = int(y0 - 5.75f * s - r);
    const int footerBase = int(h + 5.75f * s + r);

    float y = y0;
    painter->save();
    renderer->beginGlyphs(painter);
    for (int l = firstLine; l < firstLine + lineCount; ++l) {
        const TextLine& line = body.lines.at(l);
        for (int i = line.firstTile; i < line.firstTile + line.tileCount; ++i) {
            const Tile& t = body.tiles.at(i);
            if (!isDrawn(t))
                continue;
            const float x = x0 + printtile::x(t) + drawnWidth(t);
            // With y at 100, spacingAbove 4 and height 20, b is 116 plus the tile's own offset.
            // Afterwards y advances by the height alone.
            const float b = y + printtile::y(t) + line.spacingAbove + 0.6f * line.height;
            if (t.kind == Tile::Mark && t.noteNumber != 0)
                renderer->paintRingNumber(painter, t.commands, x, b);
            else
                renderer->paintGlyphs(painter, t.commands, x, b);
        }
        y += line.height;
    }
    // Held glyphs must be out before the painter's state is restored.
    renderer->endGlyphs();
    painter->restore();

    // y is not reset, so the notes begin right below the last body line, or at the frame's top on
    // a page of notes alone.
    renderer->beginGlyphs(painter);
    for (const TextLine& line : noteLines) {
        for (int i = line.firstTile; i < line.firstTile + line.tileCount; ++i) {
            const Tile& t = notes.tiles.at(i);
            const float x = x0 + printtile::x(t) + drawnWidth(t);
            const float b = y + printtile::y(t) + line.spacingAbove + 0.6f * line.height;
            // A note's number is its one tile of kind 2.
            if (t.kind == Tile::Mark)
                renderer->paintRingNumber(painter, t.commands, x, b);
            else
                renderer->paintGlyphs(painter, t.commands, x, b);
        }
        y += line.height;
    }
    renderer->endGlyphs();

    // The margins on both sides cancel out, which leaves the middle of the frame apart from
    // rounding: x0 50, w 400 and scale 10 give 250.5.
    const float numberX = float(int(x0 - 5.75f * s)) + 0.5f * float(int(w + 11.5f * s));
    // The offsets in the two bases cancel as well, so their sum is about the frame's bottom edge:
    // y0 100, h 700 and scale 10 give 39 + 760 = 799, and footerGap is added to that.
    renderer->paintTiles(painter, pageNumberTiles, numberX, footerGap + float(footerBase) + float(headerBase), 3);
    // The check is needed because the height comes from the first tile.
    if (!sourceTiles.isEmpty())
        renderer->paintTiles(painter, sourceTiles, x0 + w, headerBase - 0.6f * sourceTiles.first().size, 2);
    if (!titleTiles.isEmpty())
        renderer->paintTiles(painter, titleTiles, x0, headerBase - 0.6f * titleTiles.first().size, 1);
}
