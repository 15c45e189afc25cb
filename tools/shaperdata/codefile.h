#pragma once
// The shaper's code file ("z-code.2002"), name-filter rules and advance-width
// tables, all made from one glyph plan so that their advances agree.
#include "tools/shaperdata/fontsource.h"
#include "tools/shaperdata/slotplan.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

namespace shaperdata {

// Where the font puts the ink centre of one mark alone on one letter of a
// record, in the record's anchor units.
struct MarkCentreData {
    int slot = 1;
    uint character = 0;
    int x = 0, y = 0;
};

// Where the font puts the second of two marks on one letter of a record: its
// ink centre from the first's, in anchor units.
struct MarkPairData {
    int slot = 1;
    uint first = 0, second = 0;
    int x = 0, y = 0;
};

struct GlyphRecordData {
    QString name;
    int code = 0;       // glyph code: set and glyph
    int properties = 0; // five decimal digits read by the word conversion
    int slotCount = 1;  // letters covered
    int width = 0;      // advance, equal to the engine's width table entry
    int dot[3] = {0, 0, 0}, dotX[3] = {0, 0, 0}, dotY[3] = {0, 0, 0};
    int anchor1[5] = {0}, anchor2[5] = {0}, anchor3[5] = {0}, anchor4[5] = {0};
    QVector<MarkCentreData> markCentres;
    QVector<MarkPairData> markPairs;
};

struct CodeRecordData {
    QString name;
    int glyph = 0; // letters: base glyph record; others: glyph code
    int kind = 0;
    int width = 0;
    // Marks: the ink height in mark units, and whether the font stacks the mark
    // above the marks before it on its letter (the high Quranic signs) rather
    // than beside them.
    int height = 0;
    bool stacks = false;
    // High signs: the height (mark units from the baseline) the font hangs them at.
    int hang = 0;
    // Marks below: their height against the kasra's, as the font sets both.
    int shift = 0;
    uint character = 0; // marks: the character it draws
};

// How the font sets the second mark of a letter against the first: the second
// mark's ink centre from the first's, in anchor units.
struct MarkStackData {
    int first = 0, second = 0; // byte codes
    int x = 0, y = 0;
};

// Where the font puts a mark on a letter drawn after a given letter, when it
// draws the letter there in a form of its own: the mark's place from the
// letter's ink as the font has it, on the record's own glyph (anchor units).
// With `next` the other letter is the one after it: the font draws an alef
// maksura before heh in a form of its own, for one. With `first` the other is
// the second of two letters before it, `first` the first: the font draws a hah
// after lam and jeem otherwise than after jeem alone.
struct MarkContextData {
    int other = 0, record = 0; // glyph records, 1-based
    uint character = 0;
    int x = 0, y = 0;
    bool next = false;
    int first = 0;
    // A second mark after `character` on the letter: its place from the first's.
    uint second = 0;
};

struct LigatureData {
    QVector<int> components;
    int glyph = 0;
    int rule = 0;
};

struct CodeTableData {
    QVector<GlyphRecordData> glyphs; // glyph number i at index i - 1
    QMap<int, CodeRecordData> codes; // byte code -> record; others are "leer"
    QVector<LigatureData> ligatures;
    QStringList aliases; // "alias=canonical"
    QVector<MarkStackData> stacks;
    QVector<MarkContextData> contexts;
    int switchCode1 = 0, switchCode2 = 0, lamCode = 0, lamAlefBase = 0;
    QStringList problems;
};

struct WidthTables {
    QVector<int> w302 = QVector<int>(301, 0);
    QVector<int> w303 = QVector<int>(301, 0);
    QVector<int> w204 = QVector<int>(301, 0);
    QVector<int> w390 = QVector<int>(301, 0);
};

// The letters of the word conversion's code alphabet: its code, the plan's
// letter name and the glyph-name stem of its records.
struct AlphabetLetter {
    int code;
    const char* planName;
    const char* stem;
    bool dual;
};
const QVector<AlphabetLetter>& alphabetLetters();

int glyphCodeOf(int set, int slot);
// The mark anchors of a record drawing the form, from the font's own attachment
// of fatha and kasra to its letters (width: the record's advance).
void measureFormAnchors(const FontSource& font, const LetterForm& form, int width, int slotCount, GlyphRecordData& r);
WidthTables buildWidthTables(const GlyphPlan& plan);
// The marks measured on every letter, and how the layout's anchor units read a
// place: x from the record's advance end leftwards, y up, as the anchors store them.
const QVector<uint>& measuredMarks();
// The pairs of marks on one letter measured on every letter (first, second).
const QVector<QPair<uint, uint>>& measuredMarkPairs();
int anchorX(double width, double x);
int anchorY(double y);
CodeTableData buildCodeTable(const GlyphPlan& plan, const FontSource& font);
QByteArray codeFileBytes(const CodeTableData& table);
QByteArray nameFilterBytes();
QByteArray widthsInclude(const WidthTables& widths);

} // namespace shaperdata
