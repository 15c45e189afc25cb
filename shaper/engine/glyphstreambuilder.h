/*
 * Declares the recorder that glyph placement draws through. Callers move the pen and add records
 * in drawing order, then take the stream with finish, after which the same object can record
 * another. The pen, the saved pens and the named marks are the state that links one call to the
 * next.
 */
#pragma once
// Builds glyph command streams from relative drawing steps: a pen in double
// precision, vertical steps flipped by yScale, saved pens for paths.
#include "core/array.h"

#include <QHash>
#include <QList>
#include <QVector>
#include <QPair>
#include <QString>

namespace RXZomelShaper {

// Not copyable, so a stream under construction has one recorder and one pen.
class GlyphStreamBuilder {
public:
    explicit GlyphStreamBuilder(float yScale);
    ~GlyphStreamBuilder();
    GlyphStreamBuilder(const GlyphStreamBuilder&) = delete;
    GlyphStreamBuilder& operator=(const GlyphStreamBuilder&) = delete;

    // penX, then penY right after it.
    double* pen() { return penXY; }

    void pushColor(float cyan, float magenta, float yellow, float black);
    void popColor();
    void putGlyph(float font, float glyph, float scaleX, float scaleY, float dx, float dy, float info);
    void beginPath(float value);
    void endPath();
    void moveTo(float dx, float dy);
    // Lets double arguments be passed directly; both must be of one type, since a float with a
    // double would fit neither overload better.
    void moveTo(double dx, double dy);
    void lineTo(float dx, float dy);
    void curveTo(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3);
    void startSection(float x, float y, float cyan, float magenta, float yellow, float black, float r1, float r2,
                      float r3, float r4);
    void endSection();
    void closePath();
    void putGlyphEx(float font, float glyph, float scaleX, float scaleY, float dx, float dy, float a, float b);
    void closeSubpath();
    void putEllipse(float x, float y, float w, float h);

    bool newSection(float x, float y, float cyan, float magenta, float yellow, float black, float r1, float r2,
                    float r3, float r4);
    bool chainSection(float x, float y, float cyan, float magenta, float yellow, float black, float r1, float r2,
                      float r3, float r4);
    bool spliceSection(Array<float> source, int start, int count);
    Array<float> finish();
    int clearPending();
    void setSavedPen(double x, double y);

    // An unknown name gives 0, the same as a mark set at the stream's origin.
    float markValue(const QString& name) const { return marks.value(name, 0.0f); }
    void setMarkValue(const QString& name, float value) { marks.insert(name, value); }

    const QVector<float>& pendingFloats() const { return pending; }
    int savedPenCount() const { return savedPens.size(); }

private:
    // Rounds to float only when a record is written, so rounding does not build up in the pen over
    // a long word.
    float x(double dx) const { return float(penXY[0] + dx); }
    float y(double dy) const { return float(penXY[1] + dy * double(yScale)); }

    Array<float> result;
    QVector<float> pending;
    QHash<QString, float> marks;
    double penXY[2] = {0, 0};
    // Innermost path last: closePath takes from the end, so paths may nest.
    QList<QPair<double, double>> savedPens;
    float yScale;
};

// The origin of the section that starts at index (zero when none starts there).
void readSectionOrigin(Array<float> stream, int index, float* x, float* y);
void writeSectionOrigin(Array<float> stream, int index, float x, float y);

} // namespace RXZomelShaper
