/*
 * Replaces glyph shaping with fixed arithmetic and records paint calls instead of drawing them.
 * Each shaped word or number takes the next id from newStream(), which files the colour under that
 * id. The paint methods read the ids back out of the streams and append them, with their
 * positions, to painted or runs. Both lists grow until a test clears them, and ids are unique only
 * within one renderer, so a document and its checks must share the same object.
 */
#pragma once
// A renderer for print tests: words are split at blanks, every shaped word is
// 0.5 x size wide per character, and every stream holds one float, the
// shape's id, so painting can be traced back to the tile painted.
#include "views/printdocument.h"

#include <QHash>
#include <QList>

class FakeRenderer : public PrintRenderer {
public:
    struct Glyphs {
        int id;
        float x, y;
    };
    struct Run {
        QList<int> ids;
        float x, y;
        int mode;
    };

    QList<Glyphs> painted;
    QList<Run> runs;
    QHash<int, RXZomelShaper::CmykColor> colours;
    int nextId = 1;

    Array<float> newStream(const RXZomelShaper::CmykColor& colour)
    {
        // The colour is stored before nextId++ in the next line, so that both use the same id.
        colours.insert(nextId, colour);
        return Array<float>(QList<float>{float(nextId++)});
    }
    // A tile without a stream, such as a spacer, gives -1. Ids start at 1, so tests can skip it
    // with id >= 0.
    static int idOf(const Array<float>& commands) { return commands.size() > 0 ? int(commands[0]) : -1; }

    QStringList toGlyphWords(const QString& text) override { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }
    Array<float> shapeWord(const QString& glyphWord, float size, const RXZomelShaper::CmykColor& colour,
                           float* width) override
    {
        *width = 0.5f * size * glyphWord.trimmed().size();
        return newStream(colour);
    }
    QList<Tile> makeTextTiles(const QString& text, float size, const RXZomelShaper::CmykColor& colour,
                              int spacing) override
    {
        QList<Tile> tiles;
        for (const QString& w : toGlyphWords(text)) {
            Tile t;
            t.kind = Tile::Word;
            t.size = size;
            t.glyphWord = w;
            t.gapPercent = spacing;
            t.commands = shapeWord(w, size, colour, &t.width);
            tiles << t;
        }
        return tiles;
    }
    void renderNumberTile(QList<Tile>* tiles, const QString& number, float size, const RXZomelShaper::CmykColor& colour,
                          float) override
    {
        Tile t;
        t.kind = Tile::Mark;
        t.size = size;
        t.width = size;
        t.glyphWord = number;
        t.gapPercent = 2;
        t.commands = newStream(colour);
        // Glues the number to the tile before it, with no gap between them. This must happen
        // before the append, while last() is still that tile.
        if (!tiles->isEmpty()) {
            tiles->last().joinNext = true;
            tiles->last().gapPercent = 0;
        }
        tiles->append(t);
    }
    void paintGlyphs(QPainter*, const Array<float>& commands, float x, float y) override
    {
        painted << Glyphs{idOf(commands), x, y};
    }
    void paintTiles(QPainter*, const QList<Tile>& tiles, float x, float y, int mode) override
    {
        Run r{{}, x, y, mode};
        for (const Tile& t : tiles)
            r.ids << idOf(t.commands);
        runs << r;
    }
};
