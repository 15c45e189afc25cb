/*
 * Turns short texts and note numbers into tiles that carry their own command streams and spacing.
 * Text is split into glyph words by the renderer and each word is shaped and measured, with the
 * gaps adjusted around punctuation. A note number is shaped by the engine and set in a ring,
 * either as commands joined to the digits' stream for print or as a finished image for the screen.
 * Both builders may change the last tile already in a list, so tiles must be added in reading
 * order.
 */
#include "shaper/tiles/printtiles.h"

#include "core/digits.h"
#include "shaper/engine/glyphstreambuilder.h"
#include "shaper/engine/shaperengine.h"
#include "shaper/glyphs/glyphcommands.h"
#include "shaper/renderer/zomelprocessor.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <cmath>

using RXZomelShaper::CmykColor;
using RXZomelShaper::GlyphStreamBuilder;
using RXZomelShaper::ShaperEngine;

// The gap belongs to the tile before it, so a sign that joins backwards has to change the previous
// tile. With spacing 30, a word followed by ":" drops from 30 to 15 and is joined, while ":" keeps
// 30. A closing bracket leaves the tile before it alone and takes 15 itself. The halves are whole
// numbers: 25 gives 12.
QList<Tile> makeTextTiles(ZomelProcessor* processor, const QString& text, float size, CmykColor colour, int spacing)
{
    static const QStringList joinsBefore = {QStringLiteral(":"), QStringLiteral("."),        QStringLiteral("("),
                                            QStringLiteral("["), QStringLiteral("<302_44>"), QStringLiteral("{")};
    static const QStringList closers = {QStringLiteral(")"), QStringLiteral("]"), QStringLiteral("}")};
    QList<Tile> result;
    const QStringList words = processor->toGlyphWords(text);
    const int half = spacing / 2;
    for (const QString& word : words) {
        const QString w = word.trimmed();
        Tile tile;
        if (joinsBefore.contains(w)) {
            if (!result.isEmpty()) {
                result.last().joinNext = true;
                result.last().gapPercent /= 2;
            }
            tile.gapPercent = spacing;
        } else if (closers.contains(w)) {
            tile.joinNext = true;
            tile.gapPercent = half;
        } else {
            tile.gapPercent = spacing;
        }
        tile.kind = Tile::Word;
        tile.size = size;
        tile.glyphWord = w;
        float width = 0;
        tile.commands = processor->shapeWord(word, size, colour, &width);
        tile.width = width;
        result.append(tile);
    }
    return result;
}

// The count is cut to what source holds and target has room for. With 5 floats for index 8 of a
// 10-float target, 2 are copied; an index past the end makes n negative, so nothing is copied and
// 0 is returned.
int copyFloats(Array<float>& target, const Array<float>& source, int targetIndex, int count)
{
    if (targetIndex < 0)
        return 0;
    const int n = qMin(count, qMin(source.size(), target.size() - targetIndex));
    for (int i = 0; i < n; ++i)
        target[targetIndex + i] = source[i];
    return qMax(n, 0);
}

namespace {

// The engine's stream for a glyph word; an empty one when the renderer has no engine.
Array<float> shapeNumber(ZomelProcessor* processor, const QString& glyphWord, int engineSize, CmykColor colour,
                         double* width)
{
    // The engine reports the width in 1/10000 units. Without an engine it stays 0, so the ring is
    // sized by the digit height alone.
    int w = 0;
    Array<float> commands;
    if (!processor->engine.isNull())
        commands = processor->engine->shape(&processor->environment, glyphWord, engineSize, &w, colour);
    else
        commands = Array<float>(0);
    *width = w / 10000.0;
    return commands;
}

int decimalOrZero(const QString& text)
{
    bool ok = false;
    const int n = parseNumber(text, &ok, 10);
    return ok ? n : 0;
}

} // namespace

int renderTextTiles(QList<Tile>* tiles, const QString& text, ZomelProcessor* processor, float size, CmykColor colour,
                    bool forScreen, float ringOffset, bool literal)
{
    QString shaped; // the glyph word that is set in the ring
    int number = 0;
    if (!literal) {
        QString t = text;
        t.remove(QLatin1Char('!'));
        t = t.trimmed();
        shaped = ShaperEngine::numberToGlyphWord(t);
        // The number is read from the cleaned text, not from the glyph word; text that is no
        // number gives 0.
        number = decimalOrZero(t);
    } else {
        // The list builders pass ready text: blanks go, and the number conversion
        // both sets the glyph word and is read for the number (a single digit at most).
        QString bare = text;
        bare.remove(QLatin1Char(' '));
        shaped = ShaperEngine::numberToGlyphWord(bare);
        number = decimalOrZero(shaped);
    }

    const float s = size;
    const float f = ringOffset;
    Tile tile;
    tile.kind = Tile::Mark;
    tile.glyphWord = shaped;
    tile.noteNumber = number;
    tile.size = s;
    tile.gapPercent = 2;

    if (!forScreen) {
        double W = 0;
        Array<float> digits = shapeNumber(processor, shaped, int(s * 10.0 * 2 / 3.0), colour, &W);
        const double a = s / 3.0;
        // Half the diagonal of a box a high and W wide, so the circle encloses the digits. At size
        // 12 the engine size is 80 and a is 4; a width of 3 gives R = 2.5 and m = 0.6.
        const double R = std::sqrt(a * a + W * W) / 2;
        const double m = s * 0.05;
        if (digits.size() > 0) {
            float x0 = 0, y0 = 0;
            RXZomelShaper::readSectionOrigin(digits, 0, &x0, &y0);
            // Centres the digits in the ring, which runs left from x = 0. With the numbers above
            // the shift is 1.5 - 2.5 - 0.3 = -1.3; digits 3 wide then reach -4.3, and their
            // middle, -2.8, is that of the 5.6 wide ring.
            RXZomelShaper::writeSectionOrigin(digits, 0, float(x0 + W / 2 - R - m / 2),
                                              float(y0 - (s * f + m / 2 + R - a / 2)));
        }
        GlyphStreamBuilder ring(-1.0f);
        ring.newSection(0, 0, colour.cyan, colour.magenta, colour.yellow, colour.black, -1, -1, -1, -1);
        ring.beginPath(0);
        ring.putEllipse(float(-2 * R - m), float(-2 * R - s * f - m), float(2 * R + m), float(2 * R + m));
        // The second ellipse lies m/2 inside the first on every side.
        ring.putEllipse(float(-2 * R - m / 2), float(-2 * R - s * f - m / 2), float(2 * R), float(2 * R));
        ring.endPath();
        const Array<float> ringStream = ring.finish();
        Array<float> both(ringStream.size() + digits.size());
        // The ring comes first and the digits follow directly behind it; the target is sized for
        // exactly both.
        copyFloats(both, ringStream, 0, ringStream.size());
        copyFloats(both, digits, ringStream.size(), digits.size());
        tile.commands = both;
        tile.width = float(2 * R + m);
    } else {
        double W = 0;
        tile.commands = shapeNumber(processor, shaped, int(s * 10.0), colour, &W);
        const double h = 2.0 * s;
        const double k = 0.6 * s;
        // The same diagonal rule with a digit height of 0.6 s. At size 20 and W = 16 the radius is
        // 10, so the image is 22 wide and 40 high, with one pixel free on either side of the ring.
        const double r = std::sqrt(k * k + W * W) / 2;
        const double D = 2 * r;
        const double pw = D + 2.0;
        QImage image(int(pw), int(h), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (!image.isNull()) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, true);
            renderGlyphCommands(&painter, tile.commands, processor->glyphSets, float(pw / 2 + W / 2), s);
            const double ex = pw / 2 - r;
            const double ey = s / 2.0 - r / 4;
            QPainterPath path;
            path.addEllipse(QRectF(ex, ey, D, D));
            // Two ellipses in one path under the default odd-even rule leave only the band between
            // them filled, one pixel wide.
            path.addEllipse(QRectF(ex + 1, ey + 1, D - 2, D - 2));
            painter.fillPath(path, QBrush(colour.toQColor()));
        }
        tile.pixmap = image;
        // The picture's own width counts for a screen tile, see Tile::advance.
        tile.width = 0;
    }

    // The mark sits tight against the tile before it, whatever gap that one had. In an empty list
    // there is nothing to join.
    if (!tiles->isEmpty()) {
        tiles->last().joinNext = true;
        tiles->last().gapPercent = 0;
    }
    tiles->append(tile);
    return 1;
}
