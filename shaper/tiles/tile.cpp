/*
 * Measures a line of tiles and paints it from right to left. The pen starts at the line's right
 * end, which is worked out from the measured width when the caller gives the left end or the
 * centre, and moves left by each tile's advance and gap.
 */
#include "shaper/tiles/tile.h"

#include "core/ref.h"
#include "shaper/glyphs/glyphcommands.h"
#include "shaper/glyphs/glyphset.h"
#include "shaper/renderer/zomelprocessor.h"

#include <QPainter>

float Tile::advance() const
{
    if (isDrawn() && !pixmap.isNull())
        return float(pixmap.width());
    return width;
}

float lineWidth(const QList<Tile>& line, int mode)
{
    float total = 0;
    for (int i = 0; i < line.size(); ++i) {
        const Tile& tile = line.at(i);
        if (tile.isDrawn())
            total += tile.advance();
        else if (tile.kind == Tile::Spacer && tile.stretch == Tile::FixedWidth)
            total += tile.size * tile.width;
        else
            continue;
        // Modes 1 and 3 leave out the gap after the last tile, mode 2 counts it, and other modes
        // count no gaps. Two words 10 wide with gaps of 2 measure 22, 24 and 20.
        const bool last = i == line.size() - 1;
        if (mode == 2 || ((mode == 1 || mode == 3) && !last))
            total += tile.gap();
    }
    return total;
}

void paintTiles(ZomelProcessor* processor, QPainter* painter, const QList<Tile>& line, float x, float y, int mode,
                GlyphOutput output)
{
    if (line.isEmpty())
        return;
    if (mode == 1)
        x += lineWidth(line, mode);
    else if (mode == 3)
        x += lineWidth(line, mode) * 0.5f;
    for (int i = 0; i < line.size(); ++i) {
        const Tile& tile = line.at(i);
        painter->save();
        paintGlyphs(processor, painter, tile.commands, x, y, output);
        painter->restore();
        // Nothing follows the last tile, so the pen stays.
        if (i < line.size() - 1)
            x -= tile.gap() + tile.advance();
    }
}

void paintGlyphs(ZomelProcessor* processor, QPainter* painter, const Array<float>& commands, float x, float y,
                 GlyphOutput output, GlyphRunBatch* batch)
{
    // Own shares, so the stream and the sets outlive the call whatever the caller drops.
    const Array<float> stream = commands;
    const Ref<GlyphSetRegistry> sets = processor->glyphSets;
    renderGlyphCommands(painter, stream, sets, x, y, output, batch);
}
