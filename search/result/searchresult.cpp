/*
 * Holds one search's table and answers for its cells and row hits on demand. setData stores the
 * ids column by column; the two getters then check the position, look up a processor through the
 * host and consult a cache before asking it. Cell texts are kept only when slow to make, row hits
 * whenever they are not null.
 */
#include "search/result/searchresult.h"

#include "search/processors/processorhost.h"

#include <QElapsedTimer>

namespace {
// Process-wide: serial numbers follow the order of first request.
qint32 g_nextSerialId = 1;
} // namespace

SearchResult::SearchResult(IProcessorHost* app, const QString& entityType, const Array<Ref<ColumnDefinition>>& columns,
                           const Array<int>& givenIds)
    : givenIds(givenIds), columns(columns), entityType(entityType), app(app)
{
}

// A refused table leaves the earlier one in place, since nothing is assigned before both checks
// pass.
bool SearchResult::setData(const Array<Array<int>>& newData, const QueryTerms& newTerms, qint32 newTermIndex)
{
    if (newData.size() != columns.size())
        return false;
    // Comparing neighbours is enough: lengths 3, 3, 2 fail at i = 2.
    for (int i = 1; i < newData.size(); ++i) {
        if (newData[i].size() != newData[i - 1].size())
            return false;
    }
    data = newData;
    terms = newTerms;
    termIndex = newTermIndex;
    return true;
}

qint32 SearchResult::getSerialId()
{
    // Zero marks a result not yet numbered, so later calls return the same number.
    if (serialId == 0)
        serialId = g_nextSerialId++;
    return serialId;
}

Ref<HitMarks> SearchResult::getHitText(qint32 row)
{
    if (data.size() == 0 || row < 0 || row >= data[0].size())
        return Ref<HitMarks>();
    Ref<EntityProcessor> processor = app ? app->entityProcessor(entityType) : Ref<EntityProcessor>();
    if (processor.isNull())
        return Ref<HitMarks>();
    const auto it = hitCache.constFind(row);
    if (it != hitCache.constEnd())
        return it.value();
    // A null answer is not cached, so the next request for the row asks again.
    Ref<HitMarks> hit = processor->getHitText(createRef(), row);
    if (!hit.isNull())
        hitCache.insert(row, hit);
    return hit;
}

HighlightedString SearchResult::getViewText(qint32 row, qint32 column)
{
    if (data.size() == 0 || row < 0 || row >= data[0].size() || column < 0 || column >= data.size())
        return HighlightedString();
    if (column >= columns.size() || columns[column].isNull())
        return HighlightedString();
    // The column's entity type picks the processor here, not the result's own as in getHitText.
    const Ref<ColumnDefinition> definition = columns[column];
    Ref<EntityProcessor> processor = app ? app->entityProcessor(definition->entityType) : Ref<EntityProcessor>();
    if (processor.isNull())
        return HighlightedString();
    const QPair<qint32, qint32> key(row, column);
    const auto it = cellCache.constFind(key);
    if (it != cellCache.constEnd())
        return it.value();
    QElapsedTimer timer;
    timer.start();
    HighlightedString text = processor->getViewText(createRef(), column, row, definition->kind);
    // Whole milliseconds, compared strictly: a cell that took 20 is made again next time, one that
    // took 21 is kept.
    if (timer.elapsed() > cellCacheThresholdMs)
        cellCache.insert(key, text);
    return text;
}
