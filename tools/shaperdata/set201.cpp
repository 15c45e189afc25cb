#include "tools/shaperdata/set201.h"

#include "tools/shaperdata/codefile.h"

#include <QPainterPath>

namespace shaperdata {

namespace {

// A plain frame: a rounded outer edge and a rounded inner edge. Design units,
// y down, baseline at 0.
Outline frame(double width)
{
    QPainterPath outer, inner;
    const QRectF box(20, -640, qMax(120.0, width - 40), 820);
    outer.addRoundedRect(box, 120, 120);
    inner.addRoundedRect(box.adjusted(45, 45, -45, -45), 90, 90);
    // The hole runs against the edge, so either fill rule leaves it open (the
    // painter fills odd-even, the print font nonzero).
    outer.addPath(inner.toReversed());
    return Outline::fromPath(outer);
}

} // namespace

void addSet201(GlyphPlan& plan, const FontSource& font)
{
    // The decoration tags take their advance from the set-204 width table,
    // entry N for glyph N; each ornament is made for that width.
    const WidthTables widths = buildWidthTables(plan);
    // The font's own ornaments at the fixed widths: the end-of-verse mark and
    // the ornate parentheses.
    const QMap<int, uint> fromFont = {{1, 0x06DD}, {5, 0xFD3F}, {10, 0xFD3E}};
    for (int n = 1; n <= 300; ++n) {
        const int w = widths.w204.value(n);
        if (w <= 0)
            continue;
        GlyphEntry e;
        e.set = 201;
        e.slot = n;
        e.advance = w;
        const unsigned glyph = fromFont.contains(n) ? font.glyphForChar(fromFont.value(n)) : 0;
        if (glyph != 0 && !font.outline(glyph).isEmpty()) {
            const Outline o = font.outline(glyph);
            // Centred in the advance the tag moves by.
            const double dx = (w - o.bounds().width()) / 2 - o.bounds().left();
            e.name = font.glyphName(glyph);
            e.outline = overlapFree(o.transformed(1, 1, dx, 0), &e.merged);
        } else {
            e.name = QStringLiteral("frame-%1").arg(n);
            e.outline = frame(w);
        }
        plan.sets[201][n] = e;
    }
}

} // namespace shaperdata
