#pragma once
// One word through the project's shaper set against the font's own shaping
// (HarfBuzz): which characters draw nothing, which marks sit away from where the
// font puts them on their letter, and which joins the shaper breaks. The shape
// check and the golden shaping tests both measure with it.
#include "tools/shaperdata/fontsource.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

class ZomelProcessor;

namespace shaperdata {

struct MarkPlacement {
    int index = 0;         // of the mark in the word
    QPointF ours, font;    // ink centre from the base letter's middle on the baseline, em, y down
    double distance = 0;   // em
    bool compared = false; // false: the base letters of the two sides are not the same
    // The font draws the base letter in a contextual form of its own (a glyph
    // named beyond its plain joining form, "uni062D.init_HaaRaaIsol"), which the
    // shaper's four forms do not have: its marks move with that form.
    bool contextualForm = false;
    QString fontBase; // the font's glyph name of the base letter
};

struct WordComparison {
    QString word;
    QVector<int> notDrawn;         // character indexes whose removal leaves the ink unchanged
    QVector<MarkPlacement> marks;  // every mark the font draws
    QVector<int> brokenJoins;      // index of the letter whose join to the letter before is broken
    int misplaced = 0;             // marks farther than the tolerance
    int misplacedOnPlainForms = 0; // of them, on a letter the font draws in a plain form
    QStringList notes;             // one line per fault, for reports
};

const double markTolerance = 0.15; // em

// Whether the word's characters join, per the font's shaping (the joining types
// HarfBuzz's Arabic shaper applies): joinsBefore[i] for letter i and the letter
// before it in reading order. Transparent characters never join.
QVector<bool> fontJoinsBefore(const QString& word);

WordComparison compareWord(ZomelProcessor& renderer, const FontSource& font, const QString& word, int pointSize = 24);

} // namespace shaperdata
