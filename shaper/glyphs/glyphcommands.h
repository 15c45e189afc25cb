#pragma once
// Glyph command streams: flat float arrays of drawing records (a code, then its
// operands), painted as filled CMYK outlines.
#include "core/array.h"
#include "core/ref.h"

#include <QRectF>
#include <QStringList>
#include <QVector>

#include <memory>

class GlyphSetRegistry;
class QPainter;

namespace GlyphCommand {
enum Code {
    None = 0,
    PushColor = 1,
    PopColor = 2,
    PutGlyph = 3,
    BeginPath = 4,
    EndPath = 5,
    MoveTo = 6,
    LineTo = 7,
    CurveTo = 8,
    StartSection = 9,
    EndSection = 10,
    ClosePath = 11,
    PutGlyphEx = 12,
    CloseSubpath = 13,
    PutEllipse = 14,
};

// Floats of a record with this code, the code included; 1 for unknown codes.
int recordSize(int code);
} // namespace GlyphCommand

// How glyph records reach the painter. Outlines: every glyph is filled as its
// own path. FontOnPdf: on a PDF device, glyphs of a set that has a font
// (GlyphSet::printFont) are drawn as text in that font, so the file holds each
// outline once; on other devices, and for glyphs the font lacks, outlines.
// FontWithoutText: the same, with glyphs that give a reader of the PDF's text
// nothing (a number set in its ring above the line it stands in).
enum class GlyphOutput { Outlines, FontOnPdf, FontWithoutText };

// Paints the stream with the base origin (x0, y0). The painter's own pen, brush
// and transform are left as they were.
void renderGlyphCommands(QPainter* painter, const Array<float>& commands, const Ref<GlyphSetRegistry>& glyphSets,
                         float x0, float y0, GlyphOutput output = GlyphOutput::FontOnPdf);

// Glyph runs left open across streams: the font glyphs of many words in one
// font, size and colour go out as one run, so a PDF page holds a text object
// per run rather than per word. What it draws is what the words drew one by one.
// Until it ends (flush or destruction) the painter's pen may be changed.
class GlyphRunBatch {
public:
    explicit GlyphRunBatch(QPainter* painter);
    ~GlyphRunBatch();
    GlyphRunBatch(const GlyphRunBatch&) = delete;
    GlyphRunBatch& operator=(const GlyphRunBatch&) = delete;
    QPainter* painter() const;
    class Runs;
    std::unique_ptr<Runs> runs;
};
// The same, adding the stream's font glyphs to the open runs of the batch.
void renderGlyphCommands(QPainter* painter, const Array<float>& commands, const Ref<GlyphSetRegistry>& glyphSets,
                         float x0, float y0, GlyphOutput output, GlyphRunBatch* batch);

// What one drawing record of a stream covers: a glyph (its set, glyph and the
// record's placement info: 2 dots, 4 marks) or a path (set 0), with its ink.
struct GlyphInk {
    int set = 0;
    int glyph = 0;
    int info = 0;
    QRectF ink;
};
// The ink of every record that draws, at the base origin (x0, y0), in the
// painter's units; records that draw nothing are left out.
QVector<GlyphInk> glyphCommandInk(const Array<float>& commands, const Ref<GlyphSetRegistry>& glyphSets, float x0,
                                  float y0);
// All of it in one rectangle (empty when nothing draws).
QRectF glyphCommandInkBounds(const Array<float>& commands, const Ref<GlyphSetRegistry>& glyphSets, float x0, float y0);

// A copy of the stream drawn (dx, dy) away: its sections' origins move (every
// drawing record of the shaper's streams lies in a section).
Array<float> moveGlyphCommands(const Array<float>& commands, float dx, float dy);

// One line per record, for maintenance.
QStringList describeGlyphCommands(const Array<float>& commands, float x0, float y0);
