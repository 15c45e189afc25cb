/*
 * Sizes both output arrays in a counting pass, then fills them in step under the same filter. Ids
 * 4 and 6 with two and one matching targets give sourceIds 4, 4, 6.
 */
#include "search/processors/relationpairs.h"

#include "query/engine/relation.h"

void pairTargetsWithIds(const Relation& relation, const Array<int>& ids, const Ref<QueryResult>& filter,
                        Array<int>& targets, Array<int>& sourceIds)
{
    // Counted first so both columns are allocated once.
    int n = 0;
    for (int i = 0; i < ids.size(); ++i)
        n += relation.countTargetsIn(ids[i], filter);
    targets = Array<int>(n);
    sourceIds = Array<int>(n);
    int row = 0;
    for (int i = 0; i < ids.size(); ++i) {
        const int copied = relation.copyTargetsIn(ids[i], targets, row, filter);
        for (int k = row; k < row + copied; ++k)
            sourceIds[k] = ids[i];
        row += copied;
    }
}
