#pragma once
// Where a shaped word's ink lies against its word box, and whether every mark of
// its glyph word was placed: what the golden shaping tests and the developer's
// shape check measure.
#include "core/array.h"
#include "shaper/glyphs/glyphcommands.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class ZomelProcessor;

struct WordInspection {
    QString glyphWord;
    Array<float> commands;
    float width = 0; // w, in pixels
    // 1.14 w by 1.98 s, as the word images are cut; over and under a letter that
    // reaches past it, grown by the room a vowel takes on that letter, and over
    // a high sign that the font hangs above it.
    QRectF box;
    QPointF origin; // of the command stream inside the box
    QVector<GlyphInk> ink;
    int marksWanted = 0; // mark tokens of the glyph word
    int marksPlaced = 0; // mark records of the stream
    // Dots and marks outside their word: ink more than 0.1 em past the box, or
    // the ink's centre outside it.
    int outside = 0;
    double overhang = 0; // the farthest any dot or mark lies past the box, in pixels

    // The names of the drawn glyphs with their positions, "name@x,y" from the
    // origin in 1/100 em, right to left as drawn.
    QString positions(const ZomelProcessor& renderer, int scaledSize) const;
};

WordInspection inspectWord(ZomelProcessor& renderer, const QString& glyphWord, int pointSize);
