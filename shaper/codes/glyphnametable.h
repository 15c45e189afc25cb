#pragma once
// The glyph vocabulary of the code file "z-code.2002": glyph records, the 255
// code records of the shaper's code page, ligatures and name aliases.
#include <QDataStream>
#include <QHash>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QVector>

#include <bitset>

class QIODevice;
class QTextCodec;

namespace RXZomelShaper {

struct CodeRecord {
    QString name;
    int h[4] = {0, 0, 0, 0};
    int a[3] = {0, 0, 0};
    int b[3] = {0, 0, 0};
    int c[3] = {0, 0, 0};
    int d[5] = {0, 0, 0, 0, 0};
    int e[5] = {0, 0, 0, 0, 0};
    int f[5] = {0, 0, 0, 0, 0};
    int g[5] = {0, 0, 0, 0, 0};
};

// The classes of the code records (`codeKind`): how the conversion and the
// layout take a code.
namespace CodeClass {
const int Unassigned = 0;
const int Standalone = 1;          // drawn as its own item, between runs
const int JoinsBefore = 2;         // a letter that joins to the letter before only
const int JoinsBoth = 3;           // a letter that joins on both sides
const int FirstStandaloneMark = 4; // 4 to 6: items after which marks stand alone
const int LastStandaloneMark = 6;
const int FirstUnused = 7; // 7 to 10: no rule takes them; the table uses none
const int LastUnused = 10;
const int FirstMark = 11; // 11 and above: marks of the letter before
const int MarkAbove = 11;
const int MarkBelow = 12;
const int MarkAboveShifted = 13; // above, as 11, and moved by the lower shift like the marks below
const int MarkBeside = 14;       // at the first anchor, at the height of the placement before
} // namespace CodeClass

struct LigatureEntry {
    QString key;
    int glyph = 0;
    int rule = 0;
};

class GlyphNameTable {
public:
    static const int recordBytes = 100;
    static const int maxGlyphs = 2000;
    static const int maxPairs = 320;
    static const int maxLigatures = 720;
    static const int maxComponentCode = 105;

    GlyphNameTable();

    // False, with the tables left empty, when the file is damaged: counts beyond
    // the records present or beyond the tables, or ligatures outside their limits.
    bool load(QIODevice* codeFile);
    void readRecord(QDataStream& in, CodeRecord& out) const;
    QString normalizeName(QString name) const;

    // Per byte code 1..255 (index 0 unused).
    QVector<QString> codeName;
    QSet<QString> codeNamed; // every name of codeName
    QVector<int> codeGlyph, codeKind, codeWidth;
    // Marks: ink height in mark units, and whether the mark stacks above the
    // marks before it on its letter instead of standing beside them.
    QVector<int> codeHeight;
    QVector<bool> codeStacks;
    // High signs: the height the font hangs the sign at over its letter, in mark
    // units from the baseline (0: none); it stands there unless it stacks higher.
    // For a mark that does not stack, the height it is raised to after another
    // mark of its letter.
    QVector<int> codeHang;
    // Marks below: how much higher (mark units, negative: lower) the font sets
    // the mark than the kasra whose anchor it takes (a taller mark hangs lower).
    QVector<int> codeShift;
    // Per glyph number 1..2000 (index 0 unused); slots 1..3 for dots, 1..5 for anchors.
    QVector<QString> glyphName;
    QVector<int> glyphCode, glyphProperties, glyphSlots, glyphWidth;
    QVector<int> dotCode[4], dotX[4], dotY[4];
    QVector<int> anchor1[6], anchor2[6], anchor3[6], anchor4[6];
    int glyphCount = 0;

    QVector<LigatureEntry> pairs;     // two components
    QVector<LigatureEntry> ligatures; // one or three components
    int pairCount = 0;
    int ligatureCount = 0;
    int firstEntry[4][maxComponentCode + 1];
    int ligatureRecordCount = 0;
    int aliasCount = 0;
    int switchCode1 = 0, switchCode2 = 0, lamCode = 0, lamAlefBase = 0;
    QHash<QString, QString> aliases;
    // Marks that the anchors of their letter do not place as the font does: the
    // place (anchor units, as anchor groups 1 and 2, or 3 and 4 below) of a mark
    // code on a slot of a glyph record.
    static quint32 markPlaceKey(int glyph, int slot, int code) { return quint32(glyph) << 12 | slot << 8 | code; }
    QHash<quint32, QPoint> markPlaces;
    // Marks that the font sets on the mark before them on the same letter: the
    // second's place from the first's, by the two codes (first << 8 | second).
    QHash<quint32, QPoint> markStacks;
    // The letters where the font sets the second otherwise: by glyph record, slot
    // and the two codes.
    static quint32 markPairKey(int glyph, int slot, int first, int second)
    {
        return quint32(glyph) << 19 | quint32(slot) << 16 | quint32(first) << 8 | quint32(second);
    }
    QHash<quint32, QPoint> markPairs;
    // Marks on a letter that the font draws in a form of its own after the
    // letter before it: by that letter's record, the record, slot and code.
    static quint64 markContextKey(int previous, int glyph, int slot, int code)
    {
        return quint64(previous) << 32 | quint64(glyph) << 16 | quint64(slot) << 8 | quint64(code);
    }
    QHash<quint64, QPoint> markContexts;
    // The same before the letter after it: by that letter's record (same key).
    QHash<quint64, QPoint> markNextContexts;
    // Per glyph number, a bit per mark code: whether some letter after it moves
    // the mark (and the same for the lists below), so that most marks need no
    // look-up.
    QVector<std::bitset<256>> nextContextCodes;
    // After two letters, by their records (in their plain forms), the record,
    // slot and code.
    static quint64 markAfterTwoKey(int first, int previous, int glyph, int slot, int code)
    {
        return quint64(first) << 48 | markContextKey(previous, glyph, slot, code);
    }
    QHash<quint64, QPoint> markAfterTwo;
    QVector<std::bitset<256>> afterTwoCodes;
    // A second mark on a letter after a given letter: by that letter, the
    // record, slot and the two codes, its place from the first's.
    static quint64 markPairAfterKey(int previous, int glyph, int slot, int first, int second)
    {
        return quint64(previous) << 32 | markPairKey(glyph, slot, first, second);
    }
    QHash<quint64, QPoint> markPairsAfter;
    QVector<std::bitset<256>> pairAfterCodes; // by the second mark's code
    // Per glyph number: the letter's plain form for a form of its own the
    // records draw it in ("x-" and ".c" records), else the record itself.
    QVector<int> plainRecord;
    unsigned char foldTable[256];
    QTextCodec* codec;

private:
    void reset();
    bool readMarkPlaces(QDataStream& in, qint64 recordsLeft);
};

} // namespace RXZomelShaper
