#pragma once
// What the two kinds of phrase index level share: the key of a run, the
// inert rule and the look-up. A level of order 2 keys a run by (first token
// id, second token id); a level of order k > 2 by (run id, in the level
// below, of its first k - 1 tokens, last token id). The posting level
// (NGramIndex) and the counting level (NGramIndex2) differ only in what they
// keep for a run.
#include <QList>

namespace zvn {

// Positions past the end read as token 0; callers never ask for one.
inline int tokenAt(const QList<int>& ids, int pos)
{
    return ids.value(pos, 0);
}

// A level of order below 2, or above 2 without a lower level, is inert: its
// order becomes 0 and its look-ups and adds answer -1.
template <typename Level> void applyInertRule(Level& level)
{
    if (level.order < 2 || (level.order > 2 && !level.lower)) {
        level.order = 0;
        level.lower.reset();
    }
}

// The first half of the key of the run at pos: the first token id at order
// 2, above it what `lowerRun` answers for the level below (its run id of the
// first order - 1 tokens); -1 when there is none or the level is inert. The
// level below is handed over as the level holds it, not const.
template <typename Level, typename LowerRun>
int runPrefix(const Level& level, const QList<int>& ids, int pos, LowerRun lowerRun)
{
    if (level.order < 2)
        return -1;
    if (level.order == 2)
        return tokenAt(ids, pos);
    return lowerRun(*level.lower);
}

// The run id of the `order` tokens at pos, or -1.
template <typename Level> int lookupRun(const Level& level, const QList<int>& ids, int pos)
{
    const int a = runPrefix(level, ids, pos, [&](const Level& lower) { return lower.lookup(ids, pos); });
    return a < 0 ? -1 : level.keys.value(a, tokenAt(ids, pos + level.order - 1), -1);
}

// The run at pos entered into the level's keys: {run id, whether it is new},
// or {-1, false} when a level is inert. `lowerAdd` adds the prefix run to the
// level below and answers its id.
struct AddedRun {
    int id;
    bool isNew;
};
template <typename Level, typename LowerAdd>
AddedRun addRun(Level& level, const QList<int>& ids, int pos, LowerAdd lowerAdd)
{
    const int a = runPrefix(level, ids, pos, lowerAdd);
    if (a < 0)
        return {-1, false};
    const int next = level.counts.size();
    const int id = level.keys.findOrAdd(a, tokenAt(ids, pos + level.order - 1), next);
    return {id, id == next};
}

} // namespace zvn
