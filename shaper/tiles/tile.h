#pragma once
// One rendered unit of running text (a word, a mark, a note number in its ring
// or a spacer), and the painting of a finished line of them.
#include "core/array.h"

#include <QImage>
#include <QList>
#include <QString>

class QPainter;
class ZomelProcessor;

struct Tile {
    enum Kind { Empty = 0, Word = 1, Mark = 2, NarrationWord = 3, Spacer = 4 };

    int kind = Empty;
    QString text;
    QString glyphWord;
    Array<float> commands;
    int noteNumber = 0;
    float size = 0;
    // The pre-rendered picture of a screen tile. An image rather than a pixmap:
    // screen tiles are made by the loading job off the GUI thread.
    QImage pixmap;
    QString extra;
    // Word and mark tiles without a picture: shaped width; spacers: a factor of size.
    float width = 0;
    int reserved1 = 0;
    int reserved2 = 0;
    int gapPercent = 0;
    int reserved3 = 0;
    bool joinNext = false;
    int reserved4 = -1;
    // Spacers: 1 lets the line layout choose the width, 0 is fixed.
    int stretch = 0;

    // The width the pen moves over this tile when a line is painted.
    float advance() const;
    float gap() const { return gapPercent * size / 100.0f; }
};

// mode 1: x is the line's left end, 3: its centre, otherwise its right end;
// tiles are painted right to left from their command streams.
void paintTiles(ZomelProcessor* processor, QPainter* painter, const QList<Tile>& line, float x, float y, int mode);
// The width paintTiles gives a line in that mode (stretch spacers count nothing).
float lineWidth(const QList<Tile>& line, int mode);
void paintGlyphs(ZomelProcessor* processor, QPainter* painter, const Array<float>& commands, float x, float y);
