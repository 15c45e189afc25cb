/*
 * Turns letter and mark codes into glyph records on the builder, working right to left. A letter
 * or kashida first stores the pen's x under posMark, then leaves the pen at its own left end.
 * Marks are measured from that stored x, so they must follow the letter or stroke they belong to.
 * placeMark works out position and scale in the shared MarkState and hands over to putMark, which
 * uses up the scale. The state outlives the call, so one mark's result affects the next.
 */
#include "shaper/engine/glyphplacement.h"

#include "shaper/engine/glyphstreambuilder.h"
#include "shaper/engine/shaperengine.h"

#include <QString>

#include <cmath>

namespace RXZomelShaper {

// The x of the right edge of the last letter or kashida, written by putLetter and drawKashida and
// read by putMark.
static const QString posMark = QStringLiteral("pos");
// Between a stacked mark and the mark under it, in mark units (0.03 em).
static const int stackGap = 6;

// Codes run through the sets in blocks of 300, with glyph numbers starting again at 1: 300 is
// glyph 300 of set 302, 301 is glyph 1 of set 303.
GlyphRef letterGlyph(int code)
{
    if (code <= 300)
        return {302, code};
    if (code <= 600)
        return {303, code - 300};
    if (code <= 900)
        return {204, code - 600};
    return {390, code - 900};
}

// Differs from letterGlyph in the third block: mark code 605 is glyph 5 of set 302, not of set
// 204.
GlyphRef markGlyph(int code)
{
    if (code <= 300)
        return {302, code};
    if (code <= 600)
        return {303, code - 300};
    if (code <= 900)
        return {302, code - 600};
    return {390, code - 900};
}

int GlyphPlacement::letterWidth(int code) const
{
    const GlyphRef g = letterGlyph(code);
    switch (g.set) {
    case 302:
        return widthEntry(engine.widths302, g.glyph);
    case 303:
        return widthEntry(engine.widths303, g.glyph);
    case 204:
        return widthEntry(engine.widths204, g.glyph);
    default:
        return widthEntry(engine.widths390, g.glyph);
    }
}

void GlyphPlacement::putLetter(int code)
{
    const GlyphRef g = letterGlyph(code);
    // With size 200 and a table width of 500 the pen moves left by 10 and the glyph is drawn at
    // scale 20.
    const double a = double(size) * letterWidth(code) / 10000.0;
    const float s = float(size) / 10.0f;
    // Set-204 glyphs up to 159 carry a black overlay of the same number in 205.
    const bool overlay = code >= 601 && code <= 759;
    if (overlay)
        builder.pushColor(0, 1, 0, 0);
    // Has to come before the move, while the pen is still at the letter's right edge.
    builder.setMarkValue(posMark, float(builder.pen()[0]));
    builder.moveTo(-a, 0.0);
    builder.putGlyph(float(g.set), float(g.glyph), s, s, 0, 0, 1);
    if (overlay) {
        builder.pushColor(0, 0, 0, 1);
        builder.putGlyph(205, float(g.glyph), s, s, 0, 0, 1);
        builder.popColor();
        builder.popColor();
    }
}

void GlyphPlacement::placeMark(int code, int slotIndex, int placementKind, bool above, int height, bool stack, int hang)
{
    MarkState& m = state;
    const int slot = qBound(0, slotIndex, 5);
    m.markCount += 1;
    // Counts from 1 for the first mark; the fifth and later marks share entry 5.
    const int adj = qBound(0, m.markCount, 5);
    if (m.pending) {
        if (m.highDot[slot] && code > 10 && code != 20)
            m.y += 10;
        if (m.scaleMode == 0 && m.autoScale) {
            // A mark on the side of a plain dot of its slot shrinks further.
            if ((m.dotAbove[slot] && code != 18 && code != 19 && m.y > 0) || (m.dotBelow[slot] && m.y <= 0)) {
                m.scale = m.smallScale;
                m.scaleMode = 1;
            } else if (code > 7) {
                m.scale = m.largeScale;
                m.scaleMode = 1;
            }
        }
        if (m.lamAlef && code == 5) {
            m.x -= 25;
            m.y -= 38;
        }
        // Set after the scale choice above, so that a code 5 mark is not shrunk by its own flag.
        if (code == 5) {
            if (m.yAdj[adj] + m.y > 0)
                m.dotAbove[slot] = true;
            else
                m.dotBelow[slot] = true;
        }
    } else {
        if (m.y > 10)
            m.highDot[slot] = true;
        if (code == 5) {
            if (m.yAdj[adj] + m.y > 0)
                m.dotAbove[slot] = true;
            else
                m.dotBelow[slot] = true;
        }
        if (m.scaleMode == 0 && (code == 5 || code == 6 || code == 7)) {
            m.scale = 0.9f;
            m.scaleMode = 1;
        }
    }
    // The scale putMark draws the mark with.
    const double drawnScale = m.scaleMode > 0 ? m.scale : 1.0;
    // Puts the mark's centre half its drawn height above the gap: top 40, height 20 and scale 1
    // give 40 + 6 + 10 = 56.
    if (stack && m.hasAbove) {
        m.x = m.aboveX;
        m.y = int(std::lround(m.aboveTop + stackGap + height * drawnScale / 2));
    }
    if (hang > 0 && m.y < hang)
        m.y = hang;
    m.x += m.xAdj[adj];
    m.y += m.yAdj[adj];
    // An adjustment serves one mark; clearing it keeps a later mark with the same index from
    // moving too.
    m.xAdj[adj] = m.yAdj[adj] = 0;
    m.placedX = m.x;
    m.placedY = m.y;
    if (above && height > 0) {
        m.hasAbove = true;
        m.aboveX = m.x;
        m.aboveTop = m.y + height * drawnScale / 2;
    }
    // A positive x moves the mark left: at size 200, x = 20 gives dx = -2.
    const double dx = -double(size) * m.x / 2000.0;
    const double dy = double(size) * m.y / 2000.0;
    putMark(code, dx, dy, placementKind);
    m.pending = false;
}

void GlyphPlacement::putMark(int code, double dx, double dy, int placementKind)
{
    const GlyphRef g = markGlyph(code);
    const double p = builder.markValue(posMark);
    float s = float(size) / 10.0f;
    if (state.scaleMode > 0) {
        s *= state.scale;
        // Mode 2 covers two marks, this one with scale and the following one with nextScale; mode
        // 1 covers one.
        if (state.scaleMode == 2) {
            state.scale = state.nextScale;
            state.scaleMode = 1;
        } else {
            state.scaleMode = 0;
        }
    }
    // putGlyph adds the pen's x again, so subtracting it here leaves the stored right edge plus
    // dx.
    builder.putGlyph(float(g.set), float(g.glyph), s, s, float(p - builder.pen()[0] + dx), float(dy),
                     float(placementKind));
}

void GlyphPlacement::drawKashida(float scale, float length)
{
    const float L = scale * length / 1000.0f;
    const float T = -(scale * 0.004f + L * 0.0625f);
    builder.beginPath(1.0f);
    builder.moveTo(0.0f, 0.0f);
    builder.setMarkValue(posMark, float(builder.pen()[0]));
    // Both long edges bend by the same T, so the stroke stays 0.07 of scale thick. Scale 20 and
    // length 190 give L = 3.8 and T = -0.3175.
    builder.curveTo(-L / 3, T, -2 * L / 3, T, -L, 0);
    builder.lineTo(0.0f, scale * 0.07f);
    builder.curveTo(L / 3, T, 2 * L / 3, T, L, 0);
    builder.closePath();
    builder.endPath();
    // closePath has put the pen back at the right end on the baseline, so the advance is made
    // here.
    builder.moveTo(-L, 0.0f);
}

} // namespace RXZomelShaper
