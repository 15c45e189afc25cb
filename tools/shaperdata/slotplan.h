#pragma once
// The slot layout of the glyph sets: which glyph of the font fills which glyph
// code of which set. Fixed codes (dots, marks, brackets, honorifics, verse marks,
// medallions, the chain-of-narration words) come from one table in slotplan.cpp;
// letter bodies fill the free letter slots in the order of the letter list.
#include "tools/shaperdata/fontsource.h"
#include "tools/shaperdata/setwriter.h"

#include <QMap>
#include <QStringList>
#include <QVector>

namespace shaperdata {

struct GlyphEntry {
    int set = 0;
    int slot = 0;
    QString name;
    Outline outline;
    double advance = 0;  // design units
    bool merged = false; // its contours were united into polygons
};

// A dot or mark drawn with a letter body, at an offset from the body's origin
// (design units, y down).
struct MarkUse {
    int set = 0;
    int slot = 0;
    QPointF offset;
    int letter = 0; // which letter of a ligature it belongs to, in reading order
};

// One contextual form of a letter (or lam-alef): its body glyph, the dots and
// marks that complete it, and the font glyphs it stands for.
struct LetterForm {
    QString name; // "beh.init"
    QString text; // the letter with its joining context
    QString core; // the letter (or letters) alone
    QString form; // "isol", "fina", "init" or "medi"
    double advance = 0;
    int set = 0;
    int slot = 0;
    QVector<MarkUse> marks;
    QVector<PlacedGlyph> fontGlyphs; // y up, font units, body origin at 0
};

struct GlyphPlan {
    QMap<int, QMap<int, GlyphEntry>> sets; // set id -> glyph code -> entry
    QVector<LetterForm> letters;
    // Dots and marks of set 302 are stored centred: where the font's origin was,
    // from the stored glyph's origin (design units, y down).
    QMap<int, QPointF> markCentres;
    // Shadda-with-vowel marks ("shadd/e", ...) -> their set-302 code, placed like the shadda.
    QMap<QString, int> shaddaPairs;
    // Quranic marks outside windows-1256 that have a set-302 glyph of their own:
    // code point -> slot, and whether the font hangs the mark below its letter.
    QMap<uint, int> extraMarks;
    QMap<uint, bool> extraMarkBelow;
    QStringList problems;

    GlyphSetData setData(int id) const;
    QList<int> setIds() const { return sets.keys(); }
};

// Which sets carry a glyph map (the others are addressed by outline number).
bool setHasMap(int id);

// The combining marks of Quranic text that the code table draws with a glyph of
// their own (the small high marks, open tanween and the like).
const QVector<uint>& extraMarkCharacters();

GlyphPlan buildGlyphPlan(const FontSource& font);

} // namespace shaperdata
