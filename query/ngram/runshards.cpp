/*
 * Turns the runs that the shards found separately into one index with global run ids. The caller
 * first adds its runs shard by shard. number() then merges each level's shard lists by first-seen
 * place, and takeSortedKeys() uses the resulting table to rewrite shard-local keys as global ones.
 * Both work level by level in parallel, each part writing its own level's entries, and both free
 * what they have used up.
 */
#include "query/ngram/runshards.h"

#include "core/workparts.h"

namespace zvn {

// Each shard starts with one level, the unused entry 0, to match `levels` = 1. At least one shard
// must exist because shardOf() divides by their number.
RunShards::RunShards() : shards(size_t(std::max(1, std::min(64, workparts::threads()))), std::vector<Level>(1)) {}

// Levels are added, never dropped. The resize may move them, so a reference got from level()
// earlier must not be used afterwards.
void RunShards::growLevels(int count)
{
    if (count <= levels)
        return;
    levels = count;
    for (std::vector<Level>& shard : shards)
        shard.resize(size_t(levels));
}

void RunShards::number(const std::function<void(int, int, int)>& visit)
{
    const int shardCount = int(shards.size());
    globalOf.assign(size_t(levels), {});
    workparts::run(levels - 1, [&](int part) {
        const int l = part + 1;
        std::vector<std::vector<int>>& global = globalOf[size_t(l)];
        global.resize(size_t(shardCount));
        // No run is added from here: the look-up tables go first.
        for (int s = 0; s < shardCount; ++s)
            level(s, l).find = ngram_detail::PairIds();
        using Head = std::pair<quint64, int>; // first seen, shard
        // At most one head per shard, the first run not yet numbered. With first-seen places {0,
        // 5} in shard 0 and {2, 3} in shard 1, the ids come out as {0, 3} and {1, 2}.
        std::vector<Head> heap;
        std::vector<size_t> at(size_t(shardCount), 0);
        for (int s = 0; s < shardCount; ++s) {
            const Level& from = level(s, l);
            global[size_t(s)].resize(from.keys.size());
            if (!from.keys.empty())
                heap.push_back({from.firstSeen[0], s});
        }
        // The standard heap keeps its largest element in front; the reversed comparison puts the
        // earliest place there.
        const auto later = [](const Head& a, const Head& b) { return a.first > b.first; };
        std::make_heap(heap.begin(), heap.end(), later);
        int next = 0;
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const int s = heap.back().second;
            const Level& from = level(s, l);
            const size_t local = at[size_t(s)]++;
            global[size_t(s)][local] = next++;
            visit(l, s, int(local));
            if (at[size_t(s)] < from.firstSeen.size()) {
                heap.back().first = from.firstSeen[at[size_t(s)]];
                std::push_heap(heap.begin(), heap.end(), later);
            } else {
                heap.pop_back();
            }
        }
        // Only now, since `visit` may still read the counts. The keys stay for takeSortedKeys().
        for (int s = 0; s < shardCount; ++s) {
            Level& done = level(s, l);
            std::vector<quint64>().swap(done.firstSeen);
            std::vector<int>().swap(done.counts);
        }
    });
}

std::vector<std::vector<RunShards::Keyed>> RunShards::takeSortedKeys()
{
    const int shardCount = int(shards.size());
    std::vector<std::vector<Keyed>> sortedKeys(static_cast<size_t>(levels));
    workparts::run(levels - 1, [&](int part) {
        const int l = part + 1;
        std::vector<Keyed>& sorted = sortedKeys[size_t(l)];
        size_t total = 0;
        for (int s = 0; s < shardCount; ++s)
            total += level(s, l).keys.size();
        sorted.reserve(total);
        for (int s = 0; s < shardCount; ++s) {
            Level& from = level(s, l);
            for (size_t r = 0; r < from.keys.size(); ++r) {
                const quint64 k = from.keys[r];
                // Beyond pairs the lower run is the shard's own id.
                const quint32 lower =
                    l == 1 ? quint32(k >> 32) : quint32(globalOf[size_t(l) - 1][size_t(s)][size_t(k >> 32)]);
                // A local key (2, 9) whose lower run 2 has the global id 14 becomes (14, 9).
                sorted.push_back({quint64(lower) << 32 | (k & 0xffffffffu), globalOf[size_t(l)][size_t(s)][r]});
            }
            std::vector<quint64>().swap(from.keys);
        }
        std::sort(sorted.begin(), sorted.end(), [](const Keyed& a, const Keyed& b) { return b.first < a.first; });
    });
    // Not before all levels are through: each one above the pairs also reads the numbering of the
    // level below it.
    std::vector<std::vector<std::vector<int>>>().swap(globalOf);
    return sortedKeys;
}

} // namespace zvn
