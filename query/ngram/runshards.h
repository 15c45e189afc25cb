#pragma once
// The runs of a phrase index found on all cores, for the builders of both
// families (NGramBuilder: postings, NGram2Builder: counts). A run lives in the
// shard of its first token with every run that extends it, so the shards find
// their runs side by side without locks, in open-addressed tables rather than
// a map node a run. Each shard numbers its runs in the order it first meets
// them; the whole index's run ids, in order of first appearance as one pass
// in order numbers them, come from merging the shards' lists (each already in
// that order) by where each run was first met.
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace zvn {
namespace ngram_detail {

// (a, b) -> dense id in order of first appearance. The table holds the ids
// alone, a third of the memory of pairs with their keys: the ids are dense,
// so `keyOf(id)` gives a stored pair back from the caller's own list.
class PairIds {
public:
    // The pair's id, or `next` (the count of pairs stored) after storing it.
    template <typename KeyOf> int findOrAdd(quint64 key, int next, const KeyOf& keyOf)
    {
        if (2 * (size_t(next) + 1) > table.size())
            grow(next, keyOf);
        for (quint32 at = slot(key);; at = (at + 1) & mask) {
            qint32& s = table[at];
            if (s == empty) {
                s = next;
                return next;
            }
            if (keyOf(s) == key)
                return s;
        }
    }

private:
    static constexpr qint32 empty = -1; // ids are never negative
    quint32 slot(quint64 key) const { return quint32((key * 0x9E3779B97F4A7C15ull) >> shift) & mask; }
    template <typename KeyOf> void grow(int stored, const KeyOf& keyOf)
    {
        const size_t size = std::max<size_t>(1024, table.size() * 2);
        std::vector<qint32>().swap(table); // the keys rebuild it: no two tables at once
        table.assign(size, empty);
        mask = quint32(size - 1);
        shift = 64;
        for (size_t s = size; s > 1; s >>= 1)
            --shift;
        for (int id = 0; id < stored; ++id) {
            quint32 at = slot(keyOf(id));
            while (table[at] != empty)
                at = (at + 1) & mask;
            table[at] = id;
        }
    }
    std::vector<qint32> table;
    quint32 mask = 0;
    int shift = 64;
};

} // namespace ngram_detail

class RunShards {
public:
    // A run key (its halves as in the index: lower run or first token, last
    // token) with its run id.
    using Keyed = std::pair<quint64, int>;
    static quint64 key(int lower, int token) { return quint64(quint32(lower)) << 32 | quint32(token); }

    // The runs of one order in one shard, by local id.
    struct Level {
        ngram_detail::PairIds find;
        // (first token at order 2, else the lower run's local id in this shard; last token)
        std::vector<quint64> keys;
        std::vector<quint64> firstSeen; // where each was first met, ascending
        std::vector<int> counts;

        // The local id of the run, its count grown by `by`; `seen` is where it
        // is met, not before any place met earlier.
        int add(quint64 runKey, int by, quint64 seen)
        {
            const int next = int(keys.size());
            const int id = find.findOrAdd(runKey, next, [this](int i) { return keys[size_t(i)]; });
            if (id < next) {
                counts[size_t(id)] += by;
                return id;
            }
            keys.push_back(runKey);
            counts.push_back(by);
            firstSeen.push_back(seen);
            return id;
        }
    };

    // As many shards as the work has threads, at most 64.
    RunShards();

    int shardCount() const { return int(shards.size()); }
    int shardOf(int token) const { return int((quint32(token) * 2654435761u) % quint32(shards.size())); }
    // Entry 0 is unused; entry l holds the runs of l + 1 tokens.
    int levelCount() const { return levels; }
    void growLevels(int count);
    Level& level(int shard, int l) { return shards[size_t(shard)][size_t(l)]; }
    const Level& level(int shard, int l) const { return shards[size_t(shard)][size_t(l)]; }

    // Once every run is in: the whole index's run ids, the levels side by
    // side. `visit(l, shard, local)` is called for each run of level l in
    // run-id order (on the thread that numbers that level). The levels'
    // look-up tables, first-seen places and counts are freed on the way.
    void number(const std::function<void(int l, int shard, int local)>& visit);
    // After number(): every level's keys in run ids, largest first as
    // QDataStream writes a map (entry l for level l); the numbering and the
    // levels' own keys go.
    std::vector<std::vector<Keyed>> takeSortedKeys();

private:
    std::vector<std::vector<Level>> shards; // shard, level
    int levels = 1;
    std::vector<std::vector<std::vector<int>>> globalOf; // level, shard, local -> run id
};

} // namespace zvn
