#pragma once
// One rendered unit of running text (a word, a mark, a note number in its ring
// or a spacer), and the painting of a finished line of them.
#include "core/array.h"
#include "shaper/glyphs/glyphcommands.h"

#include <QImage>
#include <QList>
#include <QString>

class QPainter;
class ZomelProcessor;

// Kinds, one meaning for the shaper, the tiled text widget, the reading pane and
// printing: Word (1) is a word of the text and NarrationWord (3) the decorated
// opening word; these two are "the tile of a word", on which marks begin and
// end and whose clicks and hover the reading pane reads. Mark (2) is a sign
// or a note number in its ring, drawn but never a word. Spacer (4) is never drawn.
struct Tile {
    enum Kind { Empty = 0, Word = 1, Mark = 2, NarrationWord = 3, Spacer = 4 };
    // The spacer's `stretch`. FixedWidth: `width` times the space unit (the
    // point size). MayWiden: `width` times the line's free width, so it takes
    // nothing while lines are filled and two of factor 0.5 centre a line.
    enum Stretch { FixedWidth = 0, MayWiden = 1 };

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
    // Spacers: Stretch above (0 fixed, 1 may widen).
    int stretch = FixedWidth;

    bool isDrawn() const { return kind == Word || kind == Mark || kind == NarrationWord; }
    bool isWord() const { return kind == Word || kind == NarrationWord; }
    bool widens() const { return kind == Spacer && stretch == MayWiden; }

    // The width the pen moves over this tile when a line is painted.
    float advance() const;
    float gap() const { return gapPercent * size / 100.0f; }
};

// One paragraph over consecutive tiles, as the tiled text widget and the print
// layout break them into lines; they fill the line fields. The hadith layout's
// runs become paragraphs in one place, paragraphsOf (hadithlayout.h).
struct TextParagraph {
    int wrapMode = 0; // 1: the paragraph stays on one line (a verse line)
    int firstTile = 0;
    int tileCount = 0;
    int firstLine = 0;
    int lineCount = 0;
};

// mode 1: x is the line's left end, 3: its centre, otherwise its right end;
// tiles are painted right to left from their command streams.
void paintTiles(ZomelProcessor* processor, QPainter* painter, const QList<Tile>& line, float x, float y, int mode,
                GlyphOutput output = GlyphOutput::FontOnPdf);
// The width paintTiles gives a line in that mode (widening spacers count nothing).
float lineWidth(const QList<Tile>& line, int mode);
void paintGlyphs(ZomelProcessor* processor, QPainter* painter, const Array<float>& commands, float x, float y,
                 GlyphOutput output = GlyphOutput::FontOnPdf, GlyphRunBatch* batch = nullptr);
