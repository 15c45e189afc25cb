#pragma once
// Line layout for printing: breaks runs of shaped tiles into lines of a given
// width and places every tile right to left with justification. All lengths
// are device pixels of the print device; nothing here paints.
//
// Print reads these tile fields: gapPercent is the tile's justification
// weight, joinNext keeps it on the line of the next tile, reserved4 is the
// body tile a note tile belongs to, and reserved1/reserved2 receive the
// placed x (left edge, from the block's left edge) and y (0).
#include "shaper/tiles/tile.h"
#include "views/hadithwidget.h"

#include <QList>
#include <QStringList>

namespace printtile {
inline int weight(const Tile& t)
{
    return t.gapPercent;
}
inline bool keepsWithNext(const Tile& t)
{
    return t.joinNext;
}
inline int anchor(const Tile& t)
{
    return t.reserved4;
}
inline void setAnchor(Tile& t, int a)
{
    t.reserved4 = a;
}
inline int x(const Tile& t)
{
    return t.reserved1;
}
inline int y(const Tile& t)
{
    return t.reserved2;
}
inline bool isSpace(const Tile& t)
{
    return t.kind == Tile::Spacer;
}
// A spacer's own flag: 0 = fixed (its factor times its size), 1 = takes its
// factor of the line's free width.
inline bool isStretchable(const Tile& t)
{
    return isSpace(t) && t.stretch == 1;
}
inline bool isDrawn(const Tile& t)
{
    return t.kind == Tile::Word || t.kind == Tile::Mark || t.kind == Tile::NarrationWord;
}
// The width a drawn tile covers: its picture's when it has one.
inline float drawnWidth(const Tile& t)
{
    return t.pixmap.isNull() ? t.width : float(t.pixmap.width());
}
} // namespace printtile

struct TextBlock {
    QList<Tile> tiles;
    QList<TextParagraph> paragraphs;
    QList<TextLine> lines;
    QStringList texts;
    bool flag = false;

    TextBlock() {}
    TextBlock(const QList<Tile>& tiles, const QList<TextParagraph>& paragraphs) : tiles(tiles), paragraphs(paragraphs)
    {
    }

    // Breaks every paragraph at width and places all tiles; the lines replace
    // any earlier ones.
    void layout(float width, bool retry);
};

namespace PrintLayout {

// free is the line's free width (0 while lines are filled).
float tileAdvance(const Tile& tile, float free);
float tileHeight(const Tile& tile);

// Scanning from `to` down to `from`: index + 1 of the first tile that may be
// broken after; -1 when every tile there keeps with its next.
int lastBreakBefore(const QList<Tile>& tiles, int from, int to);

// The number of tiles from start (at most count) that form the next line.
// inOutWidth receives the whole part of the line's width when it is wider
// than maxWidth.
int fitLine(int wrapMode, const QList<Tile>& tiles, int start, int count, float maxWidth, float* outWidth,
            float* inOutWidth, int* outWeightTotal, float* outStretchShare, float* outHeight);

// Appends the paragraph's lines; returns how many. outUsedWidth: the widest
// width any of its lines needed (at least width).
int breakParagraph(const QList<Tile>& tiles, const TextParagraph& paragraph, QList<TextLine>& lines, float width,
                   float* outUsedWidth, bool retry);

// Places the tiles of the paragraph's lines from startX leftwards; returns the
// top of the next line.
float placeParagraph(const TextParagraph& paragraph, QList<TextLine>& lines, QList<Tile>& tiles, float startX,
                     float top, float lineWidth);

// Sum of the heights of at most count lines from `from`.
float linesHeight(const QList<TextLine>& lines, int from, int count);

} // namespace PrintLayout
