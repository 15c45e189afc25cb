/*
 * Counts word runs in batches of texts. Run::add numbers the tokens and runs of one batch with ids
 * local to it; merge then translates the token ids into corpus ids and adds the runs to the
 * shards, which work in parallel. finish settles the final run ids and takes the keys out of the
 * shards, so it comes last. Batches must be merged in text order, because new token ids follow the
 * order of arrival.
 */
#include "query/ngram/ngram2builder.h"

#include "core/workparts.h"

int NGram2Builder::Run::addToken(const QString& token)
{
    auto it = find.constFind(token);
    if (it != find.constEnd()) {
        ++counts[it.value()];
        return it.value();
    }
    const int id = tokens.size();
    find.insert(token, id);
    tokens.append(token);
    counts.append(1);
    return id;
}

// Grows runs from each start j one token at a time. A run's key is the id of the run one token
// shorter plus the next token, so the shorter run must have its id first.
void NGram2Builder::Run::add(const QStringList& words, int maxOrder)
{
    const int n = words.size();
    const int size = qMin(maxOrder, n);
    QVector<int> ids(n);
    for (int i = 0; i < n; ++i)
        ids[i] = addToken(words.at(i));
    levelCount = qMax(levelCount, size);
    if (levels.size() < levelCount)
        levels.resize(levelCount);
    for (int j = 0; j + 1 < n; ++j) {
        // The highest level a run starting at j can reach, limited by the words left and by size.
        // With 4 words and maxOrder 3, j = 0 and j = 1 give 2, and j = 2 gives 1.
        const int index = qMin(n - 1 - j, size - 1);
        if (index < 1 || index >= levelCount)
            return;
        int run = ids[j];
        for (int i = 1; i <= index; ++i) {
            Level& level = levels[i];
            const int id =
                level.find.findOrAdd(zvn::RunShards::key(run, ids[j + i]), level.keys.size(), [&level](int k) {
                    return zvn::RunShards::key(level.keys.at(k).first, level.keys.at(k).second);
                });
            // A new pair gets keys.size() as its id, so key and count are appended at once to land
            // at that index.
            if (id < level.keys.size()) {
                ++level.counts[id];
            } else {
                level.keys.append(qMakePair(run, ids[j + i]));
                level.counts.append(1);
            }
            run = id;
        }
    }
}

// No add may follow: with find empty, a known token would be given a second id.
void NGram2Builder::Run::doneAdding()
{
    find = QHash<QString, int>();
    for (Level& level : levels)
        level.find = zvn::ngram_detail::PairIds();
}

void NGram2Builder::merge(const Run& other, QVector<int>* newTokens)
{
    QVector<int> map(other.tokens.size());
    for (int i = 0; i < other.tokens.size(); ++i) {
        auto it = find.constFind(other.tokens.at(i));
        if (it != find.constEnd()) {
            counts[it.value()] += other.counts.at(i);
            map[i] = it.value();
            continue;
        }
        const int id = tokens.size();
        find.insert(other.tokens.at(i), id);
        tokens.append(other.tokens.at(i));
        counts.append(other.counts.at(i));
        map[i] = id;
        newTokens->append(id);
    }
    levelCount = qMax(levelCount, other.levelCount);
    shards.growLevels(levelCount);

    // Each of the run's word runs goes to the shard of its first word.
    const int levels = other.levels.size();
    std::vector<std::vector<quint8>> shardOf(size_t(qMax(levels, 1)));
    std::vector<std::vector<int>> localIds(size_t(qMax(levels, 1)));
    // Levels go upwards because a longer run takes the shard of the run it extends, which keeps a
    // whole chain in one shard.
    for (int l = 1; l < levels; ++l) {
        const QVector<QPair<int, int>>& keys = other.levels.at(l).keys;
        shardOf[size_t(l)].resize(size_t(keys.size()));
        localIds[size_t(l)].resize(size_t(keys.size()));
        for (int r = 0; r < keys.size(); ++r)
            shardOf[size_t(l)][size_t(r)] = l == 1 ? quint8(shards.shardOf(map.at(keys.at(r).first)))
                                                   : shardOf[size_t(l) - 1][size_t(keys.at(r).first)];
    }
    // The merge number fills the high half and the run's local id the low half, so earlier batches
    // sort first: run 5 of merge 2 is seen at 0x200000005.
    const quint64 run = quint64(runs++) << 32;
    workparts::run(shards.shardCount(), [&](int shard) {
        const quint8 s = quint8(shard);
        for (int l = 1; l < levels; ++l) {
            const Run::Level& from = other.levels.at(l);
            zvn::RunShards::Level& to = shards.level(shard, l);
            const std::vector<quint8>& where = shardOf[size_t(l)];
            // An entry is written only by the shard that owns its run, so the workers share this
            // vector without a lock.
            std::vector<int>& ids = localIds[size_t(l)];
            for (int r = 0; r < from.keys.size(); ++r) {
                if (where[size_t(r)] != s)
                    continue;
                const QPair<int, int>& k = from.keys.at(r);
                // Beyond pairs the lower run is this shard's own id.
                const int lower = l == 1 ? map.at(k.first) : localIds[size_t(l) - 1][size_t(k.first)];
                ids[size_t(r)] =
                    to.add(zvn::RunShards::key(lower, map.at(k.second)), from.counts.at(r), run | quint32(r));
            }
        }
    });
}

void NGram2Builder::finish(std::vector<QVector<int>>* levelCounts,
                           std::vector<std::vector<zvn::RunShards::Keyed>>* sortedRuns)
{
    levelCounts->assign(size_t(levelCount), QVector<int>());
    for (int l = 1; l < levelCount; ++l) {
        int runs = 0;
        for (int s = 0; s < shards.shardCount(); ++s)
            runs += int(shards.level(s, l).keys.size());
        (*levelCounts)[size_t(l)].reserve(runs);
    }
    // Must precede takeSortedKeys, as the callback still reads the shards. It is called in id
    // order, so appending puts each count at its run's id.
    shards.number(
        [&](int l, int s, int local) { (*levelCounts)[size_t(l)].append(shards.level(s, l).counts[size_t(local)]); });
    *sortedRuns = shards.takeSortedKeys();
    sortedRuns->resize(size_t(levelCount));
}
