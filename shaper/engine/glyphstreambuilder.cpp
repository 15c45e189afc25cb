/*
 * Records drawing calls as a flat run of floats, a command code followed by its operands, and
 * hands the run over as an array in finish. Path and glyph operands are taken relative to the pen
 * and written as positions; ellipses and section origins are written as given. beginPath saves the
 * pen and closePath brings it back, so the two belong in pairs. finish ends the section and resets
 * the pen, but named marks and yScale carry over to the next stream.
 */
#include "shaper/engine/glyphstreambuilder.h"

#include "shaper/glyphs/glyphcommands.h"

namespace RXZomelShaper {

GlyphStreamBuilder::GlyphStreamBuilder(float yScale) : yScale(yScale)
{
    // A word's stream is a few hundred floats: room for them up front.
    pending.reserve(512);
}

GlyphStreamBuilder::~GlyphStreamBuilder()
{
    savedPens.clear();
    marks.clear();
    pending.clear();
}

void GlyphStreamBuilder::pushColor(float cyan, float magenta, float yellow, float black)
{
    pending << float(GlyphCommand::PushColor) << cyan << magenta << yellow << black;
}

void GlyphStreamBuilder::popColor()
{
    pending << float(GlyphCommand::PopColor);
}

// Leaves the pen where it is, so several glyphs can be placed from one position; the caller
// advances with moveTo.
void GlyphStreamBuilder::putGlyph(float font, float glyph, float scaleX, float scaleY, float dx, float dy, float info)
{
    pending << float(GlyphCommand::PutGlyph) << font << glyph << scaleX << scaleY << x(dx) << y(dy) << info;
}

void GlyphStreamBuilder::beginPath(float value)
{
    pending << float(GlyphCommand::BeginPath) << value;
    // Saved before the outline moves the pen; closePath takes it back, while endPath only writes
    // its record.
    savedPens.append(qMakePair(penXY[0], penXY[1]));
}

void GlyphStreamBuilder::endPath()
{
    pending << float(GlyphCommand::EndPath);
}

void GlyphStreamBuilder::moveTo(float dx, float dy)
{
    penXY[0] += double(dx);
    penXY[1] += double(dy) * double(yScale);
    pending << float(GlyphCommand::MoveTo) << float(penXY[0]) << float(penXY[1]);
}

void GlyphStreamBuilder::moveTo(double dx, double dy)
{
    moveTo(float(dx), float(dy));
}

void GlyphStreamBuilder::lineTo(float dx, float dy)
{
    penXY[0] += double(dx);
    penXY[1] += double(dy) * double(yScale);
    pending << float(GlyphCommand::LineTo) << float(penXY[0]) << float(penXY[1]);
}

void GlyphStreamBuilder::curveTo(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3)
{
    // The three points are offsets from the pen before the curve, not from one another, so they
    // are written before the pen moves to the end point.
    pending << float(GlyphCommand::CurveTo) << x(dx1) << y(dy1) << x(dx2) << y(dy2) << x(dx3) << y(dy3);
    penXY[0] += double(dx3);
    penXY[1] += double(dy3) * double(yScale);
}

void GlyphStreamBuilder::startSection(float x, float y, float cyan, float magenta, float yellow, float black, float r1,
                                      float r2, float r3, float r4)
{
    // The colour and the four r values sit at offsets 3 to 10 of this record; spliceSection reads
    // them back from there.
    pending << float(GlyphCommand::StartSection) << x << y << cyan << magenta << yellow << black << r1 << r2 << r3
            << r4;
}

void GlyphStreamBuilder::endSection()
{
    pending << float(GlyphCommand::EndSection);
}

void GlyphStreamBuilder::closePath()
{
    pending << float(GlyphCommand::ClosePath);
    // A close without a matching begin leaves the pen where it is.
    if (!savedPens.isEmpty()) {
        const QPair<double, double> saved = savedPens.takeLast();
        penXY[0] = saved.first;
        penXY[1] = saved.second;
    }
}

void GlyphStreamBuilder::putGlyphEx(float font, float glyph, float scaleX, float scaleY, float dx, float dy, float a,
                                    float b)
{
    pending << float(GlyphCommand::PutGlyphEx) << font << glyph << scaleX << scaleY << x(dx) << y(dy) << a << b;
}

void GlyphStreamBuilder::closeSubpath()
{
    pending << float(GlyphCommand::CloseSubpath);
}

// Takes a corner and a size in stream coordinates, ignoring pen and yScale. For 10, 20, 4, 6 it
// writes the corners 10, 20 and 14, 26 and leaves the pen at 14, 26.
void GlyphStreamBuilder::putEllipse(float x, float y, float w, float h)
{
    pending << float(GlyphCommand::PutEllipse) << x << y << float(double(x) + w) << float(double(y) + h);
    penXY[0] = double(x) + double(w);
    penXY[1] = double(y) + double(h);
}

// Completes the current stream first, so the pen starts again at zero; the result tells whether
// there was anything to complete.
bool GlyphStreamBuilder::newSection(float x, float y, float cyan, float magenta, float yellow, float black, float r1,
                                    float r2, float r3, float r4)
{
    const bool finished = !pending.isEmpty();
    if (finished)
        finish();
    startSection(x, y, cyan, magenta, yellow, black, r1, r2, r3, r4);
    return finished;
}

// Stays in the same stream, unlike newSection: the earlier records, the pen and the saved pens are
// kept.
bool GlyphStreamBuilder::chainSection(float x, float y, float cyan, float magenta, float yellow, float black, float r1,
                                      float r2, float r3, float r4)
{
    const bool ended = !pending.isEmpty();
    if (ended)
        endSection();
    startSection(x, y, cyan, magenta, yellow, black, r1, r2, r3, r4);
    return ended;
}

// Ends the open section, copies count floats from start, then opens a section again at the pen.
// The pen itself does not move, however much the copied stretch draws.
bool GlyphStreamBuilder::spliceSection(Array<float> source, int start, int count)
{
    const float px = float(penXY[0]);
    const float py = float(penXY[1]);
    writeSectionOrigin(source, start, px, py);
    endSection();
    for (int i = start; i < start + count; ++i)
        pending << source[i];
    // The text after the stretch goes on in the colour the stream was opened with.
    float rest[8] = {0, 0, 0, 1, -1, -1, -1, -1};
    // Reads past the code and origin of the stream's first record, which is expected to be a
    // section start. A stream too short for that keeps the defaults, black and -1.
    for (int k = 0; k < 8 && 3 + k < pending.size(); ++k)
        rest[k] = pending.at(3 + k);
    startSection(px, py, rest[0], rest[1], rest[2], rest[3], rest[4], rest[5], rest[6], rest[7]);
    return true;
}

Array<float> GlyphStreamBuilder::finish()
{
    // With nothing recorded the caller gets an empty array, without even a section end, and the
    // pen is not reset.
    if (pending.isEmpty()) {
        result = Array<float>(0);
        return result;
    }
    endSection();
    // The floats must be copied out before clearPending drops them.
    result = Array<float>(pending);
    clearPending();
    penXY[0] = 0;
    penXY[1] = 0;
    return result;
}

// Returns the number of floats dropped. The pen and the marks are left alone; finish resets the
// pen itself.
int GlyphStreamBuilder::clearPending()
{
    const int n = pending.size();
    pending = QVector<float>();
    savedPens = QList<QPair<double, double>>();
    return n;
}

// Changes where the next closePath will leave the pen; without an open path it does nothing.
void GlyphStreamBuilder::setSavedPen(double x, double y)
{
    if (!savedPens.isEmpty())
        savedPens.last() = qMakePair(x, y);
}

void readSectionOrigin(Array<float> stream, int index, float* x, float* y)
{
    if (stream[index] == 9.0f) {
        *x = stream[index + 1];
        *y = stream[index + 2];
    } else {
        *x = 0;
        *y = 0;
    }
}

void writeSectionOrigin(Array<float> stream, int index, float x, float y)
{
    // Code 9 is the section start, with x and y right behind it; any other record is left
    // unchanged.
    if (stream[index] == 9.0f) {
        stream[index + 1] = x;
        stream[index + 2] = y;
    }
}

} // namespace RXZomelShaper
