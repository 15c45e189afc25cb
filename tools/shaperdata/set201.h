#pragma once
// Glyph set 201: the ornaments of the decoration tags "<sa201_", "<sa201b_",
// "<sa201g_" and "<dc201_", taken from the font's own ornament glyphs where it
// has them and drawn as plain vector frames where it does not.
#include "tools/shaperdata/fontsource.h"
#include "tools/shaperdata/slotplan.h"

namespace shaperdata {

// Adds set 201 to the plan (no glyph map: outline number = glyph number).
void addSet201(GlyphPlan& plan, const FontSource& font);

} // namespace shaperdata
