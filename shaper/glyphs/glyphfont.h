#pragma once
// A glyph set as a TrueType font, so that PDF output embeds each outline once
// and places glyphs by number instead of writing every outline out again.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class GlyphSet;

// What a glyph of a set reads as when it is copied out of a PDF. A letter
// (info 1) is told apart from the letters that share its body by the dots drawn
// after it; a mark (info 4) by its glyph alone. Dots carry no text of their own.
// Readers order the characters of a line by where they stand, so a glyph of
// several letters carries its last (leftmost) letter itself, over its share of
// the advance, and empty glyphs to its right carry the letters before it.
struct GlyphDot {
    int set = 0;
    int glyph = 0;
    bool above = false;
    bool operator==(const GlyphDot& o) const { return set == o.set && glyph == o.glyph && above == o.above; }
};
struct GlyphText {
    int glyph = 0;
    int info = 1; // 1 letter or spacing glyph, 4 mark
    QVector<GlyphDot> dots;
    QString text;
    int advance = 0; // design units at the glyph's size
    // The size the text stands at against the glyph's: a glyph drawn larger
    // than the words around it (a narration word) leaves its letters to empty
    // glyphs at their size, on one line with them.
    float textScale = 1;
    // Kashidas the layout may draw on the glyph's right (design units): the
    // glyph gets copies whose rightmost letter reaches over each of them.
    QVector<int> stretches;
};

namespace glyphfont {

// Font units to the em; the PDF writer re-encodes glyphs at this size, so no
// second rounding happens there.
const int unitsPerEm = 2048;
// Every outline sits this many font units above its design position: the PDF
// writer's subsetter drops on-curve points that lie within a few units of
// y = 0, which would bend strokes on the baseline.
const int baselineLift = 12288;

// A glyph of the font that stands for a text: a copy of the outline of its
// glyph code, so that the PDF's character map can give it that text.
struct TextGlyph {
    int info = 1;
    QVector<GlyphDot> dots;
    quint32 index = 0;        // the glyph drawn (its copy when it carries a letter)
    QVector<quint32> letters; // empty glyphs for the letters to its right, in reading order
    double share = 0;         // advance of each letter, in design units at the glyph's size
    float textScale = 1;
    // The rightmost letter's glyph reaching over a kashida: extra advance
    // (design units) and the glyph that replaces the glyph itself, or its
    // first letter when it has letters.
    QVector<QPair<int, quint32>> stretched;
};

struct FontData {
    QByteArray bytes;                          // the font file
    QString family;                            // names the set and its outlines
    QString postscriptName;                    // the font's name in a PDF
    QHash<int, quint32> glyphs;                // glyph code of the set -> glyph index of the font
    QHash<int, QVector<TextGlyph>> textGlyphs; // glyph code -> its copies with a text
    QHash<quint32, QString> texts;             // glyph index -> text
};

// The set's outlines (lines and cubic curves, y down) as quadratic TrueType
// glyphs, y up, lifted by baselineLift; then a copy for each of the set's
// glyph texts. Every glyph has a private-use code in the character map.
FontData trueType(const GlyphSet& set, QString* family = nullptr);

// The private-use code of a glyph index in the character map.
inline uint privateCode(quint32 index)
{
    return 0xE000 + index - 1;
}

// A PDF that Qt wrote with these fonts, with the character maps (ToUnicode)
// of every such font rewritten: each glyph with a text maps to it, every other
// glyph to nothing (Qt takes them from the fonts' private-use codes). Other
// bytes stay as they were; the cross-reference table is written anew. An
// empty result when the file is not laid out as Qt writes it.
QByteArray withGlyphTexts(const QByteArray& pdf);
// The same on a file, in place; false when it cannot be read, rewritten or written.
bool writeGlyphTexts(const QString& pdfFile);

} // namespace glyphfont

// The set's font at one pixel size, ready for QPainter::drawGlyphRun.
class GlyphFont {
public:
    bool isValid() const { return base.isValid(); }
    // The glyph index for a glyph code of the set; false when the font lacks it.
    bool index(int glyph, quint32* out) const;
    // The copy of the glyph that reads as its text: for a letter, the one with
    // these dots (else one without dots, else the first); null when none.
    const glyphfont::TextGlyph* textGlyph(int glyph, int info, const QVector<GlyphDot>& dots) const;
    qreal designScale() const { return scale; }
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
    QHash<int, QVector<glyphfont::TextGlyph>> textGlyphs;
    qreal scale = 1000;
    QSharedPointer<Sizes> sizes; // shared by copies
};
