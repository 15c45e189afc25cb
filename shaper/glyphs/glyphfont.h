#pragma once
// A glyph set as a TrueType font, so that PDF output embeds each outline once
// and places glyphs by number instead of writing every outline out again.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QSharedPointer>
#include <QString>

class GlyphSet;

namespace glyphfont {

// Font units to the em; the PDF writer re-encodes glyphs at this size, so no
// second rounding happens there.
const int unitsPerEm = 2048;
// Every outline sits this many font units above its design position: the PDF
// writer's subsetter drops on-curve points that lie within a few units of
// y = 0, which would bend strokes on the baseline.
const int baselineLift = 12288;

struct FontData {
    QByteArray bytes;           // the font file
    QString family;             // names the set and its outlines
    QHash<int, quint32> glyphs; // glyph code of the set -> glyph index of the font
};

// The set's outlines (lines and cubic curves, y down) as quadratic TrueType
// glyphs, y up, lifted by baselineLift.
FontData trueType(const GlyphSet& set, QString* family = nullptr);

} // namespace glyphfont

// The set's font at one pixel size, ready for QPainter::drawGlyphRun.
class GlyphFont {
public:
    bool isValid() const { return base.isValid(); }
    // The glyph index for a glyph code of the set; false when the font lacks it.
    bool index(int glyph, quint32* out) const;
    QRawFont atSize(qreal pixelSize) const;
    // How far above the design baseline the font's outlines sit, at that size.
    static qreal lift(qreal pixelSize) { return pixelSize * glyphfont::baselineLift / glyphfont::unitsPerEm; }

    // Builds the set's font and registers it with the application's fonts
    // (once per process for the same outlines); an invalid font when there is
    // no GUI application or the font does not load.
    static GlyphFont build(const GlyphSet& set);

private:
    struct Sizes {
        QMutex mutex;
        QHash<qreal, QRawFont> fonts;
    };
    QRawFont base;
    QHash<int, quint32> glyphs;
    QSharedPointer<Sizes> sizes; // shared by copies
};
