#pragma once
// Lam-alef glyphs: the eight glyph records just before the code file's
// lamAlefBase, two per alef form in the order of the alef codes 0x41..0x44
// (alef, with hamza above, with hamza below, with madda), each first alone and
// then joined to the letter before. The word conversion and the code-file
// generator both use these, so the indexes agree.
namespace RXZomelShaper {

const int lamAlefGlyphCount = 8;
const int firstAlefCode = 0x41;
const int lastAlefCode = 0x44;

// The glyph record of lam followed by alefCode; 0 when alefCode is no alef form or
// the record would lie outside 1..glyphCount.
inline int lamAlefGlyph(int lamAlefBase, int alefCode, bool joinedBefore, int glyphCount)
{
    if (alefCode < firstAlefCode || alefCode > lastAlefCode)
        return 0;
    const int glyph = lamAlefBase - lamAlefGlyphCount + 2 * (alefCode - firstAlefCode) + (joinedBefore ? 1 : 0);
    return glyph >= 1 && glyph <= glyphCount ? glyph : 0;
}

inline bool isLamAlefGlyph(int lamAlefBase, int glyph)
{
    return glyph >= lamAlefBase - lamAlefGlyphCount && glyph < lamAlefBase && glyph >= 1;
}

} // namespace RXZomelShaper
