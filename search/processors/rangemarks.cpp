/*
 * Appends to flat parallel arrays: value 6 with ranges (3,5) and (8,9) gives markValues 6, 6,
 * markRanges 3, 5, 8, 9 and markOffsets 0, 2, 4.
 */
#include "search/processors/rangemarks.h"

#include "search/processors/entityprocessor.h"

void setRangeMarks(HitMarks& marks, int value, const QList<QPair<int, int>>& ranges)
{
    for (int i = 0; i < ranges.size(); ++i) {
        marks.markValues.append(value);
        marks.markOffsets.append(2 * i);
        marks.markRanges.append(ranges.at(i).first);
        marks.markRanges.append(ranges.at(i).second);
    }
    marks.markOffsets.append(2 * ranges.size());
}
