#pragma once
// The five-digit property numbers of the glyph records, read from what the font
// itself does between two letters (kerning, alternate forms, stacking, joins
// that take a tatweel), and the records those digits lead the word conversion to.
#include "tools/shaperdata/codefile.h"
#include "tools/shaperdata/fontsource.h"
#include "tools/shaperdata/slotplan.h"

#include <QString>
#include <QStringList>

namespace shaperdata {

// How many records got each value of each digit (counts[digit][value]).
struct PropertyCounts {
    int counts[5][10] = {};
    int records = 0;
    int nonZero = 0;
    QStringList lines() const;
};

// Sets the digits of every glyph record and appends the records they step to.
// The plan receives the outlines of those records, so it must be written after.
PropertyCounts applyFontProperties(CodeTableData& table, GlyphPlan& plan, const FontSource& font);

} // namespace shaperdata
