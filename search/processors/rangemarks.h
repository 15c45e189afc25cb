#pragma once
// Hit marks made from the word ranges an index cache gives for one entity.
#include <QList>
#include <QPair>

struct HitMarks;

// One mark of `value` per range, then the closing offset. For marks that have
// none yet: the offsets count from the first range.
void setRangeMarks(HitMarks& marks, int value, const QList<QPair<int, int>>& ranges);
