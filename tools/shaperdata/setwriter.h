#pragma once
// Writes glyph sets in the outline (".pth") and map (".gmp") formats the shaper reads.
#include "tools/shaperdata/outline.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace shaperdata {

struct GlyphSetData {
    int id = 0;
    bool withMap = false;
    QMap<int, Outline> glyphs; // glyph code -> outline
};

QString outlineFileName(int id);
QString mapFileName(int id);

// With a map, outlines are numbered 0.. in code order and the map lists the codes;
// without one, the outline number is the glyph code.
QByteArray outlineFileBytes(const GlyphSetData& set);
QByteArray mapFileBytes(const GlyphSetData& set);

} // namespace shaperdata
