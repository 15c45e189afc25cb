/*
 * Keeps the links as three arrays: row r has its id in firstIds[r], and its targets run from
 * offsets[r] up to the next row's offset, or to the end of targets for the last row. Look-ups by
 * id first turn the id into a row, where a negative row means the id has no links, and then walk
 * that slice. The static builders make the arrays from pairs grouped by first id, and Inverse
 * makes them for the opposite direction. Code that changes firstIds must rebuild the row look-up
 * too.
 */
#include "query/engine/relation.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <utility>

Relation::Relation(int number, const QString& name, const Ref<Entity>& first, const Ref<Entity>& second,
                   const Array<int>& firstIds, const Array<int>& targets, const Array<int>& offsets)
    : first(first), second(second), firstIds(firstIds), targets(targets), offsets(offsets), deleted(false),
      number(number), name(name)
{
    // Rows found here index offsets directly, so the look-up must be built from the very array
    // stored as firstIds.
    m_rowLookup.build(firstIds);
}

// Nothing checks that rowLookup matches firstIds; a look-up built over other ids would send
// queries to the wrong rows.
Relation::Relation(int number, const QString& name, const Ref<Entity>& first, const Ref<Entity>& second,
                   const Array<int>& firstIds, const Array<int>& targets, const Array<int>& offsets,
                   IdLookup&& rowLookup)
    : first(first), second(second), firstIds(firstIds), targets(targets), offsets(offsets), deleted(false),
      number(number), name(name), m_rowLookup(std::move(rowLookup))
{
}

Relation::~Relation() = default;

// Takes a row, not an id, and does no range check, so a result of rowOf must be tested for a
// negative value first.
int Relation::rowTargetCount(int row) const
{
    return rowEnd(row) - offsets[row];
}

int Relation::targetCount(int id) const
{
    const int row = rowOf(id);
    return row < 0 ? 0 : rowTargetCount(row);
}

// Forms the union of the targets of all given ids. A target reached twice sets the same bit again,
// and one that the second entity does not hold is skipped.
Ref<QueryResult> Relation::Query(const Array<int>& ids) const
{
    if (deleted)
        qFatal("[Realtion::Query] Relation marked as deleted");
    const int n = second->elementCount();
    Ref<QueryResult> result(new QueryResult(second, Array<unsigned char>(QueryResult::byteCount(n))));
    // setPosition only turns bits on, so the block has to start at zero.
    result->clear();
    const int* t = targets.data();
    const Entity* target = second.get();
    for (int i = 0; i < ids.size(); ++i) {
        const int row = rowOf(ids.data()[i]);
        if (row < 0)
            continue;
        const int end = rowEnd(row);
        for (int k = rowStart(row); k < end; ++k) {
            const int pos = target->indexOf(t[k]);
            if (pos >= 0)
                result->setPosition(pos);
        }
    }
    return result;
}

// Groups the links by target in a counting pass and a filling pass. With firstIds [1, 2], offsets
// [0, 2] and targets [7, 9, 7], the new rows are 7 and 9, the new offsets [0, 2] and the new
// targets [2, 1, 1]. The sources of a target therefore come out in reverse row order.
Ref<Relation> Relation::Inverse(int newNumber, const QString& newName) const
{
    if (deleted)
        qFatal("[Relation::Inverse] Object marked as deleted");
    const int total = targets.size();
    const int* t = targets.data();

    // Distinct target ids ascending with their counts.
    QVector<int> sorted(total);
    if (total)
        std::memcpy(sorted.data(), t, sizeof(int) * size_t(total));
    std::sort(sorted.begin(), sorted.end());
    QVector<int> distinct;
    QVector<int> counts;
    for (int i = 0; i < total; ++i) {
        // Equal ids are adjacent after the sort, so comparing with the last distinct id is enough.
        if (distinct.isEmpty() || distinct.last() != sorted.at(i)) {
            distinct.append(sorted.at(i));
            counts.append(1);
        } else {
            ++counts.last();
        }
    }
    const int rowsOut = distinct.size();
    Array<int> newFirst(rowsOut);
    Array<int> newOffsets(rowsOut);
    Array<int> newTargets(total);
    QVector<int> fill(rowsOut); // running count per new row, filled from its end
    int running = 0;
    for (int r = 0; r < rowsOut; ++r) {
        newFirst.data()[r] = distinct.at(r);
        newOffsets.data()[r] = running;
        running += counts.at(r);
        fill[r] = counts.at(r);
    }
    Array<int> distinctArray(distinct);
    IdLookup rowOfTarget;
    rowOfTarget.build(distinctArray);
    const int* f = firstIds.data();
    for (int row = 0; row < firstIds.size(); ++row) {
        const int end = rowEnd(row);
        for (int k = rowStart(row); k < end; ++k) {
            // Each target is among the distinct ids, so the row is used without a test for a miss.
            const int nr = rowOfTarget.find(t[k]);
            // Lowered before the write because fill starts at the row's count: a row of two is
            // written at its offset plus 1, then plus 0.
            --fill[nr];
            newTargets.data()[newOffsets.data()[nr] + fill[nr]] = f[row];
        }
    }
    return Ref<Relation>(new Relation(newNumber, newName, second, first, newFirst, newTargets, newOffsets));
}

Array<int> Relation::getTargets(int id) const
{
    const int row = rowOf(id);
    if (row < 0)
        return Array<int>(0);
    const int start = rowStart(row);
    const int n = rowEnd(row) - start;
    Array<int> out(n);
    if (n)
        std::memcpy(out.data(), targets.data() + start, sizeof(int) * size_t(n));
    return out;
}

// Counts links, so a target listed twice in the row counts twice. The filter is dereferenced here
// and must not be null.
int Relation::countTargetsIn(int id, const Ref<QueryResult>& filter) const
{
    const int row = rowOf(id);
    if (row < 0)
        return 0;
    int n = 0;
    const int end = rowEnd(row);
    for (int k = rowStart(row); k < end; ++k)
        n += filter->contains(targets.data()[k]) ? 1 : 0;
    return n;
}

// The array comes by value, yet the writes are meant for the caller's block: getTargetsIn hands
// over its array and then returns it filled.
int Relation::copyTargetsIn(int id, Array<int> out, int start, const Ref<QueryResult>& filter) const
{
    const int row = rowOf(id);
    if (row < 0)
        return 0;
    // Matches are cut to the room left: 5 matches with out.size() 8 and start 6 copy 2. A start at
    // or past the end copies nothing. The value is also the number written, since the loop stops
    // there.
    const int m = qMin(countTargetsIn(id, filter), out.size() - start);
    if (m <= 0)
        return 0;
    int written = 0;
    const int end = rowEnd(row);
    for (int k = rowStart(row); k < end && written < m; ++k) {
        const int t = targets.data()[k];
        if (filter->contains(t))
            out[start + written++] = t;
    }
    return m;
}

// Copies nothing. An id without a row gives a count of 0 and a null pointer, so the count must be
// tested before the pointer is read.
int Relation::targetsOf(int id, const int*& first) const
{
    const int row = rowOf(id);
    first = nullptr;
    if (row < 0)
        return 0;
    first = targets.data() + rowStart(row);
    return rowEnd(row) - rowStart(row);
}

int Relation::copyTargets(int id, Array<int> out, int start) const
{
    const int row = rowOf(id);
    if (row < 0)
        return 0;
    // A row longer than the room after start is cut short without notice; callers learn it by
    // comparing the result with targetCount.
    const int m = qMin(rowTargetCount(row), out.size() - start);
    if (m <= 0)
        return 0;
    const int s = rowStart(row);
    for (int i = 0; i < m; ++i)
        out[start + i] = targets.data()[s + i];
    return m;
}

Array<int> Relation::getTargetsIn(int id, const Ref<QueryResult>& filter) const
{
    // A null filter means no filtering here, unlike in the two methods called below.
    if (filter.isNull())
        return getTargets(id);
    Array<int> out(countTargetsIn(id, filter));
    copyTargetsIn(id, out, 0, filter);
    return out;
}

namespace {
bool sameInts(const Array<int>& a, const Array<int>& b)
{
    // Sizes are compared first so that memcmp never reads past the shorter array.
    if (a.size() != b.size())
        return false;
    return a.size() == 0 || std::memcmp(a.data(), b.data(), sizeof(int) * size_t(a.size())) == 0;
}

// Appends one pair to the growing adjacency vectors.
inline void appendPair(QVector<int>& f, QVector<int>& t, QVector<int>& o, int a, int b)
{
    // The offset is taken before the target is appended, so it names the row's first target. Pairs
    // (3,10), (3,11), (5,10) give f [3, 5], o [0, 2] and t [10, 11, 10]. Only the last id is
    // compared, so an id that comes back after another one would open a second row.
    if (f.isEmpty() || f.last() != a) {
        f.append(a);
        o.append(t.size());
    }
    t.append(b);
}
} // namespace

// Target order within a row counts, since the arrays are compared element by element. The deleted
// mark takes no part.
bool Relation::equals(const Ref<Relation>& other) const
{
    if (other.isNull())
        return false;
    if (number != other->number || name != other->name)
        return false;
    if (!first->equals(other->first) || !second->equals(other->second))
        return false;
    return sameInts(firstIds, other->firstIds) && sameInts(targets, other->targets)
           && sameInts(offsets, other->offsets);
}

bool Relation::buildAdjacencyFromQuery(QSqlQuery& query, const QString& firstColumn, const QString& secondColumn,
                                       Array<int>& firstIds, Array<int>& targets, Array<int>& offsets)
{
    const QSqlRecord record = query.record();
    // Columns are found by name once, before the loop, so their order in the select does not
    // matter.
    const int a = record.indexOf(firstColumn);
    const int b = record.indexOf(secondColumn);
    QVector<int> f, t, o;
    while (query.next())
        appendPair(f, t, o, query.value(a).toInt(), query.value(b).toInt());
    firstIds = Array<int>(f);
    targets = Array<int>(t);
    offsets = Array<int>(o);
    return true;
}

bool Relation::buildAdjacencyFromPairs(const Array<int>& first, const Array<int>& second, Array<int>& firstIds,
                                       Array<int>& targets, Array<int>& offsets)
{
    // Lists of unequal length cannot be paired; the outputs are emptied so that no earlier content
    // is left in them.
    if (first.size() != second.size()) {
        firstIds = Array<int>(0);
        targets = Array<int>(0);
        offsets = Array<int>(0);
        return false;
    }
    QVector<int> f, t, o;
    for (int i = 0; i < first.size(); ++i)
        appendPair(f, t, o, first.data()[i], second.data()[i]);
    firstIds = Array<int>(f);
    targets = Array<int>(t);
    offsets = Array<int>(o);
    return true;
}
