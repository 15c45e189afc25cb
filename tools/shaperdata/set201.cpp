#include "tools/shaperdata/set201.h"

namespace shaperdata {

void addSet201(GlyphPlan& plan, const FontSource& font)
{
    Q_UNUSED(plan);
    Q_UNUSED(font);
}

} // namespace shaperdata
