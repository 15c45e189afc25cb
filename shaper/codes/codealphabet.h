#pragma once
// The word conversion's second code step: the code page of the input map to the
// codes of the conversion's alphabet (letters 0x40..0x69, marks 0x70..0x7E,
// tatweel 0xDC, blank, comma, question mark and the two guillemets). Other page
// codes give 0.
namespace RXZomelShaper {

inline unsigned char alphabetCode(unsigned char pageCode)
{
    static const unsigned char pairs[][2] = {
        {0x20, 0x20}, {0x2C, 0x2C}, {0x3F, 0x3F}, {0x81, 0xDC}, {0x82, 0x76}, {0x83, 0x7E}, {0x84, 0x70}, {0x86, 0x71},
        {0x88, 0x74}, {0x8A, 0x75}, {0x8C, 0x72}, {0x8E, 0x73}, {0x91, 0x40}, {0x92, 0x44}, {0x93, 0x42}, {0x94, 0x65},
        {0x95, 0x43}, {0x96, 0x66}, {0x98, 0x41}, {0x99, 0x46}, {0x9B, 0x63}, {0x9C, 0x47}, {0x9E, 0x48}, {0x9F, 0x4A},
        {0xA1, 0x4B}, {0xA2, 0x4C}, {0xA4, 0x4E}, {0xA6, 0x4F}, {0xA7, 0x50}, {0xA9, 0x51}, {0xAB, 0x53}, {0xAC, 0x54},
        {0xAD, 0x55}, {0xAE, 0x56}, {0xAF, 0x57}, {0xE0, 0x58}, {0xE1, 0x59}, {0xE2, 0x5A}, {0xE4, 0x5B}, {0xE6, 0x5D},
        {0xE7, 0x5E}, {0xEA, 0x5F}, {0xEF, 0x60}, {0xF0, 0x61}, {0xF4, 0x62}, {0xF5, 0x64}, {0xF6, 0x68}, {0xF8, 0x69},
        {0xFB, 0x26}, {0xFC, 0x25},
    };
    for (const auto& p : pairs)
        if (p[0] == pageCode)
            return p[1];
    return 0;
}

} // namespace RXZomelShaper

namespace RXZomelShaper {

// Characters of Quranic text that windows-1256 lacks, straight to the codes of
// the conversion's alphabet: alef wasla is a letter, small waw and small yeh
// spacing items that carry marks, the rest are marks (the Quranic sukun U+06E1 is the
// sukun). Codes 121 and 122 are left out: they always draw two fixed glyphs.
// The code-file generator gives each of these codes its record.
struct ExtraCharacter {
    unsigned short character;
    unsigned char code;
};

inline const ExtraCharacter* extraCharacters(int* count)
{
    static const ExtraCharacter table[] = {
        {0x0671, 0x45},
        {0x0670, 0x77},
        {0x0653, 0x78},
        {0x0654, 0xD4},
        {0x0655, 0xD5},
        {0x0656, 0x7B},
        {0x0657, 0x7C},
        {0x065E, 0x7D},
        {0x06E1, 0x7E},
        {0x06E5, 0xC0},
        {0x06E6, 0xC1},
        {0x06D6, 0xC2},
        {0x06D7, 0xC3},
        {0x06D8, 0xC4},
        {0x06D9, 0xC5},
        {0x06DA, 0xC6},
        {0x06DB, 0xC7},
        {0x06DC, 0xC8},
        {0x06DF, 0xC9},
        {0x06E0, 0xCA},
        {0x06E2, 0xCB},
        {0x06E3, 0xCC},
        {0x06E4, 0xCD},
        {0x06E7, 0xCE},
        {0x06E8, 0xCF},
        {0x06EA, 0xD0},
        {0x06EB, 0xD1},
        {0x06EC, 0xD2},
        {0x06ED, 0xD3},
        {0x065C, 0xD8},
        // the ornaments rub el hizb and the place of sajdah, spacing items
        {0x06DE, 0xD6},
        {0x06E9, 0xD7},
    };
    *count = int(sizeof table / sizeof table[0]);
    return table;
}

inline unsigned char extraCharacterCode(unsigned short character)
{
    int n = 0;
    const ExtraCharacter* t = extraCharacters(&n);
    for (int i = 0; i < n; ++i)
        if (t[i].character == character)
            return t[i].code;
    return 0;
}

const unsigned char smallWawCode = 0xC0;
const unsigned char smallYehCode = 0xC1;
const unsigned char alefWaslaCode = 0x45;
const unsigned char rubElHizbCode = 0xD6;
const unsigned char sajdahCode = 0xD7;

// The glyph record drawn for a tatweel that carries marks (a plain tatweel is the
// layout's kashida, which holds none).
inline const char* markedTatweelName()
{
    return "tatw";
}
// A tatweel carrying a superscript alef: the font draws the two as one small
// alef standing on the kashida, and the marks after it go on its top.
inline const char* tatweelAlefName()
{
    return "tatw-alef";
}
const int superscriptAlefCode = 0x77;

} // namespace RXZomelShaper
