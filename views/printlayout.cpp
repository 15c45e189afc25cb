/*
 * Cuts paragraphs of tiles into lines that fit a width, then gives the tiles their x positions
 * from the right edge leftwards. TextBlock::layout runs both passes: breakParagraph calls fitLine
 * for the next line and stores its sums in a TextLine, and placeParagraph turns those sums into
 * gaps. Breaking has to finish first, because placement reads each paragraph's firstLine and
 * lineCount.
 */
#include "views/printlayout.h"

#include <QtMath>

using namespace printtile;

namespace PrintLayout {

// A spacer's width is a factor, not a length: a fixed one of factor 2 and size 12 advances 24, a
// stretchable one of factor 0.5 advances 0 at free 0 and 30 at free 60.
float tileAdvance(const Tile& tile, float free)
{
    if (isSpace(tile))
        return isStretchable(tile) ? tile.width * free : tile.width * tile.size;
    if (isDrawn(tile))
        return drawnWidth(tile);
    return tile.width;
}

float tileHeight(const Tile& tile)
{
    return tile.pixmap.isNull() ? 1.6f * tile.size : float(tile.pixmap.height());
}

// The result is the index where the next line would start; an empty range, with to below from,
// also gives -1.
int lastBreakBefore(const QList<Tile>& tiles, int from, int to)
{
    for (int i = to; i >= from; --i)
        if (!keepsWithNext(tiles.at(i)))
            return i + 1;
    return -1;
}

namespace {

struct LineMeasure {
    float width = 0;
    int weights = 0;
    float stretch = 0;
    float height = 0;

    void add(const Tile& t)
    {
        width += tileAdvance(t, 0);
        if (!isSpace(t))
            weights += weight(t);
        if (isStretchable(t))
            stretch += t.width;
        height = qMax(height, tileHeight(t));
    }
};

} // namespace

// With maxWidth 100 and advances 40, 30, 50 the third tile would reach 120, so the line takes 2
// tiles and is 70 wide. If the second keeps with the third, the line ends after the first. The
// result is at least 1 when count is, which breakParagraph needs to move forward.
int fitLine(int wrapMode, const QList<Tile>& tiles, int start, int count, float maxWidth, float* outWidth,
            float* inOutWidth, int* outWeightTotal, float* outStretchShare, float* outHeight)
{
    LineMeasure m;
    bool anyAccepted = false;
    auto finish = [&](int n) {
        *outWidth = m.width;
        *outWeightTotal = m.weights;
        *outStretchShare = m.stretch;
        *outHeight = m.height;
        // Written only on overflow, so the caller must preset it; a width of 120.7 reports 120.
        if (m.width > maxWidth)
            *inOutWidth = float(int(m.width));
        return n;
    };

    for (int k = 0; k < count; ++k) {
        const int i = start + k;
        const Tile& t = tiles.at(i);
        const float a = tileAdvance(t, 0);
        if (a == 0) {
            // Part of the line without width; a stretchable space still
            // claims its share of the free width.
            if (isStretchable(t))
                m.stretch += t.width;
            continue;
        }
        // Wrap mode 1 accepts every tile, so all count tiles form one line.
        if (m.width + a <= maxWidth || wrapMode == 1) {
            m.width += a;
            if (!isSpace(t))
                m.weights += weight(t);
            m.height = qMax(m.height, tileHeight(t));
            anyAccepted = true;
            continue;
        }
        if (anyAccepted) {
            if (!keepsWithNext(tiles.at(i - 1)))
                return finish(k);
            const int e = lastBreakBefore(tiles, start, i - 1);
            if (e != -1) {
                // The sums are rebuilt for the shorter line, since a maximum height can't be
                // undone by subtraction.
                m = LineMeasure();
                for (int j = start; j < e; ++j)
                    m.add(tiles.at(j));
                return finish(e - start);
            }
        }
        // Nothing before t can end the line: t goes on it with every tile glued to it.
        m.add(t);
        int n = k + 1;
        while (n < count && keepsWithNext(tiles.at(start + n - 1))) {
            m.add(tiles.at(start + n));
            ++n;
        }
        return finish(n);
    }
    return finish(count);
}

int breakParagraph(const QList<Tile>& tiles, const TextParagraph& paragraph, QList<TextLine>& lines, float width,
                   float* outUsedWidth, bool retry)
{
    if (paragraph.tileCount <= 0) {
        *outUsedWidth = width;
        return 0;
    }
    const int before = lines.size();
    const int end = paragraph.firstTile + paragraph.tileCount;
    float W = width;
    float R = width;
    int s = paragraph.firstTile;
    while (s < end) {
        // Without retry every line is fitted at the given width: an over-wide
        // word widens only its own line, not the rest of the paragraph.
        const float target = retry ? W : width;
        float grown = target;
        float lineWidth = 0, share = 0, height = 0;
        int weights = 0;
        const int n =
            fitLine(paragraph.wrapMode, tiles, s, end - s, target, &lineWidth, &grown, &weights, &share, &height);
        if (retry) {
            W = grown;
            // A wider need restarts the paragraph so that its lines share one width. Only lines
            // past before are dropped; earlier paragraphs keep theirs.
            if (W > R) {
                while (lines.size() > before)
                    lines.removeLast();
                R = W;
                s = paragraph.firstTile;
                continue;
            }
        } else {
            W = qMax(W, grown);
        }
        TextLine line;
        line.firstTile = s;
        line.tileCount = n;
        line.naturalWidth = lineWidth;
        line.stretchShare = share;
        line.height = height;
        const Tile& last = tiles.at(s + n - 1);
        // No gap follows a line's last tile, so its weight is left out: weights 1, 2, 3 leave a
        // total of 3, shared 1 to 2.
        line.weightTotal = weights - (isSpace(last) ? 0 : weight(last));
        lines.append(line);
        s += n;
    }
    *outUsedWidth = W;
    return lines.size() - before;
}

float placeParagraph(const TextParagraph& paragraph, QList<TextLine>& lines, QList<Tile>& tiles, float startX,
                     float top, float lineWidth)
{
    const int lastLine = paragraph.firstLine + paragraph.lineCount - 1;
    for (int l = paragraph.firstLine; l <= lastLine; ++l) {
        TextLine& line = lines[l];
        line.top = top;
        line.spacingAbove = 0;
        line.spacingBelow = 0;
        // Negative for a line wider than lineWidth; its stretchable spaces then get 0 and its
        // tiles no added gap.
        const float free = lineWidth - line.naturalWidth;
        // Stretchable spaces take their factors of the free width; factors
        // summing past 1 share it in proportion, so the line keeps its width.
        const float open = qMax(free, 0.0f);
        // Two factors of 1 with 60 free get 30 each and leave no extra; a single factor of 0.5
        // takes 30 and leaves 30 for the weights.
        const float unit = line.stretchShare > 1 ? open / line.stretchShare : open;
        const float extra = free - unit * line.stretchShare;
        float cursor = startX;
        for (int k = 0; k < line.tileCount; ++k) {
            Tile& t = tiles[line.firstTile + k];
            const float a = isStretchable(t) ? t.width * unit : tileAdvance(t, free);
            float d = 0;
            // The paragraph's last line gets no weighted gaps. Elsewhere weight 1 of 3 with 30
            // extra adds 10 after the tile.
            if (!isSpace(t) && k < line.tileCount - 1 && l != lastLine && line.weightTotal > 0)
                d = qMax(0.0f, float(weight(t)) / float(line.weightTotal) * extra);
            t.reserved1 = qRound(cursor - a);
            t.reserved2 = 0;
            cursor -= a + d;
        }
        top += line.spacingAbove + line.height + line.spacingBelow;
    }
    return top;
}

float linesHeight(const QList<TextLine>& lines, int from, int count)
{
    float total = 0;
    for (int i = from; i >= 0 && i < lines.size() && i < from + count; ++i)
        total += lines.at(i).height;
    return total;
}

} // namespace PrintLayout

void TextBlock::layout(float width, bool retry)
{
    lines.clear();
    float working = width;
    for (int i = 0; i < paragraphs.size(); ++i) {
        TextParagraph& p = paragraphs[i];
        const int first = lines.size();
        float used = working;
        const int n = PrintLayout::breakParagraph(tiles, p, lines, working, &used, retry);
        if (retry && used != working) {
            // A changed width restarts the block, so that all paragraphs are broken at the same
            // one; the loop's increment turns -1 into 0.
            lines.clear();
            working = used;
            i = -1;
            continue;
        }
        p.firstLine = first;
        p.lineCount = n;
    }
    float top = 0;
    for (const TextParagraph& p : paragraphs)
        top = PrintLayout::placeParagraph(p, lines, tiles, width, top, width);
}
