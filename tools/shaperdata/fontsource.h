#pragma once
// The generator's one window on the font: outlines through FreeType, contextual
// forms and mark positions through HarfBuzz. Nothing outside tools/shaperdata sees it.
#include "tools/shaperdata/outline.h"

#include <QImage>
#include <QString>
#include <QVector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace shaperdata {

// One part of a composite glyph, offset in font units (y up).
struct Component {
    unsigned glyph = 0;
    QPointF offset;
};

// One glyph of a shaped run, positioned in font units (y up), left to right.
struct PlacedGlyph {
    unsigned glyph = 0;
    unsigned cluster = 0;
    QPointF position;
    double advance = 0;
};

class FontSource {
public:
    FontSource() = default;
    ~FontSource();
    FontSource(const FontSource&) = delete;
    FontSource& operator=(const FontSource&) = delete;

    bool open(const QString& path, QString* error);
    int unitsPerEm() const;

    unsigned glyphForChar(uint codepoint) const;
    unsigned glyphByName(const char* name) const;
    QString glyphName(unsigned glyph) const;
    double advance(unsigned glyph) const;

    // Whole outline (components resolved), y negated so it points down.
    Outline outline(unsigned glyph) const;
    // Direct components of a composite glyph; empty for a simple glyph, or for a
    // composite whose parts are scaled (treated as one piece).
    QVector<Component> components(unsigned glyph) const;

    // Clusters are UTF-8 byte offsets. With ownClusters every character keeps its
    // own cluster (marks are not merged into their base), so a placed mark can be
    // told from the letter it sits on.
    QVector<PlacedGlyph> shape(const QString& text, bool ownClusters = false) const;

    // The glyph rendered by FreeType at ppem pixels per em, as 8-bit coverage,
    // with its origin at (originX, originY) of an image of the given size.
    QImage render(unsigned glyph, int ppem, QSize size, QPointF origin) const;

private:
    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
    hb_font_t* hbFont = nullptr;
};

} // namespace shaperdata
