#pragma once
// Glyph words of the segment codes, shared by the tile and the HTML forms.
#include "shaper/renderer/zomelprocessor.h"

#include <QString>

namespace hadithlayout {

// The set-303 glyph of an honorific formula's code, 0 for none.
inline int honorificGlyph(int code)
{
    static const int glyphs[] = {530, 536, 537, 535, 538, 0, 529, 528, 526, 531, 527};
    return code >= 21 && code <= 31 ? glyphs[code - 21] : 0;
}

// The decorated glyph word of a narration word, empty for any other word.
inline QString narrationGlyphWord(const ZomelProcessor* processor, QString segment)
{
    // Vowel signs other than the double fatha do not take part in the lookup.
    for (ushort c = 0x064C; c <= 0x0652; ++c)
        segment.remove(QChar(c));
    const int n = processor->narrationWordIndex(segment);
    return n < 0 ? QString() : QStringLiteral("<dc204_%1>").arg(n, 3, 10, QLatin1Char('0'));
}

inline QString verseSeparatorGlyphWord()
{
    return QStringLiteral("<glyph390_178_055>");
}

} // namespace hadithlayout
