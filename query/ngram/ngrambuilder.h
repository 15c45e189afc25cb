#pragma once
// Writes the stream NGram<T>::save writes for the same adds, for builds of
// millions of runs: runs are found on all cores in open-addressed tables
// rather than a map node each, the shards' run ids merged into the order of
// first appearance, and postings kept flat until written.
#include "query/ngram/ngram.h"

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QThread>
#include <QtConcurrent>
#include <QList>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace zvn {
namespace ngram_detail {

// (a, b) -> dense id in order of first appearance.
class PairIds {
public:
    // The pair's id, or `next` after storing it.
    int findOrAdd(quint64 key, int next)
    {
        if (2 * (used + 1) > table.size())
            grow();
        for (quint32 at = slot(key);; at = (at + 1) & mask) {
            Slot& s = table[at];
            if (s.key == empty) {
                s = {key, next};
                ++used;
                return next;
            }
            if (s.key == key)
                return s.id;
        }
    }

    // A hint that the key's slot is wanted soon.
    void prefetch(quint64 key) const
    {
        if (!table.empty())
            __builtin_prefetch(&table[slot(key)]);
    }

private:
    struct Slot {
        quint64 key;
        int id;
    };
    static constexpr quint64 empty = ~quint64(0); // ids are never negative
    quint32 slot(quint64 key) const { return quint32((key * 0x9E3779B97F4A7C15ull) >> shift) & mask; }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(table);
        const size_t size = std::max<size_t>(1024, old.size() * 2);
        table.assign(size, Slot{empty, 0});
        mask = quint32(size - 1);
        shift = 64;
        for (size_t s = size; s > 1; s >>= 1)
            --shift;
        used = 0;
        for (const Slot& o : old)
            if (o.key != empty)
                findOrAdd(o.key, o.id);
    }
    std::vector<Slot> table;
    quint32 mask = 0;
    int shift = 64;
    size_t used = 0;
};

// Big-endian int32s gathered and handed to the stream in blocks.
class IntWriter {
public:
    explicit IntWriter(QDataStream& out) : out(out) { bytes.reserve(block + 4); }
    ~IntWriter() { flush(); }
    void put(qint32 v)
    {
        const quint32 u = quint32(v);
        const char b[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
        bytes.append(b, 4);
        if (bytes.size() >= block)
            flush();
    }
    void flush()
    {
        if (!bytes.isEmpty())
            out.writeRawData(bytes.constData(), bytes.size());
        bytes.clear();
    }

private:
    static constexpr int block = 1 << 16;
    QDataStream& out;
    QByteArray bytes;
};

} // namespace ngram_detail
} // namespace zvn

template <typename T> class NGramBuilder {
public:
    // As NGram<T>::add(textNumber, tokens). Only the tokens are numbered
    // here; the runs are found when the index is written.
    void add(int textNumber, const T* tokens, int n)
    {
        if (n <= 0)
            return;
        for (int i = 0; i < n; ++i) {
            auto it = dictionary.constFind(tokens[i]);
            int id;
            if (it != dictionary.constEnd()) {
                id = it.value();
            } else {
                id = int(keysById.size());
                dictionary.insert(tokens[i], id);
                keysById.push_back(tokens[i]);
            }
            ids.push_back(id);
        }
        starts.push_back(quint32(ids.size() - size_t(n)));
        texts.push_back(textNumber);
        longest = std::max(longest, n);
    }
    void add(int textNumber, const QList<T>& tokens)
    {
        scratch.assign(tokens.cbegin(), tokens.cend());
        add(textNumber, scratch.data(), int(scratch.size()));
    }

    int levelCount() const { return std::max(1, longest); }
    int tokenCount() const { return int(keysById.size()); }

    // The bytes of NGram<T>::save for the same adds (the stream big-endian,
    // as the cache files are).
    void save(QDataStream& out) const
    {
        using Io = zvn::ngram_detail::KeyIo<T>;
        const int tokens = tokenCount();
        const int sequences = int(texts.size());
        const int levels = levelCount();

        // Each run lives in the shard of its first token, with its prefixes
        // (runs from the same place): shards find their runs side by side.
        const int shardCount = std::max(1, std::min(64, QThread::idealThreadCount()));
        std::vector<Shard> shards(static_cast<size_t>(shardCount), Shard(levels));
        QtConcurrent::blockingMap(shards, [&](Shard& shard) {
            const int s = int(&shard - shards.data());
            for (int q = 0; q < sequences; ++q) {
                const int from = int(starts[size_t(q)]);
                const int n = (q + 1 < sequences ? int(starts[size_t(q) + 1]) : int(ids.size())) - from;
                const int* seq = ids.data() + from;
                for (int j = 0; j + 1 < n; ++j) {
                    if (shardOf(seq[j], shardCount) != s)
                        continue;
                    int run = seq[j];
                    for (int order = 2; order <= n - j; ++order) {
                        Level& level = shard.levels[size_t(order - 1)];
                        const quint64 key = quint64(quint32(run)) << 32 | quint32(seq[j + order - 1]);
                        const int next = int(level.keys.size());
                        run = level.find.findOrAdd(key, next);
                        if (run == next) {
                            level.keys.push_back(key);
                            level.firstSeen.push_back(quint64(quint32(q)) << 32 | quint32(j));
                        }
                        level.postings.push_back({run, texts[size_t(q)]});
                    }
                }
            }
        });

        // A level's run ids are in order of first appearance over all shards:
        // their lists, each in that order already, merged.
        std::vector<std::vector<std::vector<int>>> globalOf(static_cast<size_t>(levels)); // level, shard, local -> id
        std::vector<std::vector<std::pair<int, int>>> whereOf(
            static_cast<size_t>(levels)); // level, id -> (shard, local)
        std::vector<int> levelIndexes;
        for (int l = 1; l < levels; ++l)
            levelIndexes.push_back(l);
        QtConcurrent::blockingMap(levelIndexes, [&](int l) {
            std::vector<std::vector<int>>& global = globalOf[size_t(l)];
            std::vector<std::pair<int, int>>& where = whereOf[size_t(l)];
            global.resize(size_t(shardCount));
            size_t total = 0;
            for (int s = 0; s < shardCount; ++s) {
                global[size_t(s)].resize(shards[size_t(s)].levels[size_t(l)].keys.size());
                total += global[size_t(s)].size();
            }
            where.reserve(total);
            using Head = std::pair<quint64, int>; // first seen, shard
            std::vector<Head> heap;
            std::vector<size_t> at(size_t(shardCount), 0);
            for (int s = 0; s < shardCount; ++s)
                if (!global[size_t(s)].empty())
                    heap.push_back({shards[size_t(s)].levels[size_t(l)].firstSeen[0], s});
            const auto later = [](const Head& a, const Head& b) { return a.first > b.first; };
            std::make_heap(heap.begin(), heap.end(), later);
            while (!heap.empty()) {
                std::pop_heap(heap.begin(), heap.end(), later);
                const int s = heap.back().second;
                const std::vector<quint64>& seen = shards[size_t(s)].levels[size_t(l)].firstSeen;
                const size_t local = at[size_t(s)]++;
                global[size_t(s)][local] = int(where.size());
                where.push_back({s, int(local)});
                if (at[size_t(s)] < seen.size()) {
                    heap.back().first = seen[at[size_t(s)]];
                    std::push_heap(heap.begin(), heap.end(), later);
                } else {
                    heap.pop_back();
                }
            }
        });

        // Run keys in the whole index's ids, largest first as QDataStream
        // writes the map; each shard's postings grouped by run.
        std::vector<std::vector<std::pair<quint64, int>>> sortedKeys(static_cast<size_t>(levels));
        QtConcurrent::blockingMap(levelIndexes, [&](int l) {
            std::vector<std::pair<quint64, int>>& sorted = sortedKeys[size_t(l)];
            sorted.reserve(whereOf[size_t(l)].size());
            for (int s = 0; s < shardCount; ++s) {
                const Level& level = shards[size_t(s)].levels[size_t(l)];
                for (size_t r = 0; r < level.keys.size(); ++r) {
                    const quint64 key = level.keys[r];
                    const quint32 lower =
                        l == 1 ? quint32(key >> 32) : quint32(globalOf[size_t(l) - 1][size_t(s)][size_t(key >> 32)]);
                    sorted.push_back({quint64(lower) << 32 | (key & 0xffffffffu), globalOf[size_t(l)][size_t(s)][r]});
                }
            }
            std::sort(
                sorted.begin(), sorted.end(),
                [](const std::pair<quint64, int>& a, const std::pair<quint64, int>& b) { return b.first < a.first; });
        });
        std::vector<std::pair<int, int>> shardLevels;
        for (int s = 0; s < shardCount; ++s)
            for (int l = 1; l < levels; ++l)
                shardLevels.push_back({s, l});
        QtConcurrent::blockingMap(shardLevels, [&](const std::pair<int, int>& sl) {
            shards[size_t(sl.first)].levels[size_t(sl.second)].group();
        });

        out << qint32(levels) << qint32(tokens);
        out << quint32(tokens);
        std::vector<int> byKey(static_cast<size_t>(tokens));
        for (int i = 0; i < tokens; ++i)
            byKey[size_t(i)] = i;
        std::sort(byKey.begin(), byKey.end(),
                  [this](int a, int b) { return keysById[size_t(b)] < keysById[size_t(a)]; });
        for (int id : byKey) {
            Io::write(out, keysById[size_t(id)]);
            out << qint32(id);
        }
        writeUnigramPostings(out, tokens);
        for (int l = 1; l < levels; ++l) {
            const std::vector<std::pair<quint64, int>>& sorted = sortedKeys[size_t(l)];
            const int runs = int(sorted.size());
            out << qint32(runs) << quint32(runs);
            zvn::ngram_detail::IntWriter w(out);
            for (const auto& k : sorted) {
                w.put(qint32(k.first >> 32));
                w.put(qint32(quint32(k.first)));
                w.put(qint32(k.second));
            }
            // Every occurrence of a run is listed; its count is their number.
            for (const std::pair<int, int>& sl : whereOf[size_t(l)]) {
                const Level& level = shards[size_t(sl.first)].levels[size_t(l)];
                const int from = level.groupStart[size_t(sl.second)], to = level.groupStart[size_t(sl.second) + 1];
                w.put(to - from);
                w.put(to - from);
                for (int k = from; k < to; ++k)
                    w.put(level.grouped[size_t(k)]);
            }
        }
    }

private:
    struct Posting {
        int run;
        int text;
    };
    struct Level {
        zvn::ngram_detail::PairIds find;
        std::vector<quint64> keys;      // local run -> (lower run, local in this shard beyond order 2, token)
        std::vector<quint64> firstSeen; // local run -> (sequence, place) of its first occurrence
        std::vector<Posting> postings;
        std::vector<int> groupStart, grouped; // postings by run, in the order added

        void group()
        {
            const size_t runs = keys.size();
            groupStart.assign(runs + 1, 0);
            for (const Posting& p : postings)
                ++groupStart[size_t(p.run) + 1];
            for (size_t r = 0; r < runs; ++r)
                groupStart[r + 1] += groupStart[r];
            grouped.resize(postings.size());
            std::vector<int> at(groupStart.begin(), groupStart.end() - 1);
            for (const Posting& p : postings)
                grouped[size_t(at[size_t(p.run)]++)] = p.text;
            std::vector<Posting>().swap(postings);
        }
    };
    struct Shard {
        explicit Shard(int levels) : levels(size_t(levels)) {}
        std::vector<Level> levels; // entry 0 unused; entry i holds the runs of i + 1 tokens
    };

    static int shardOf(int token, int shardCount) { return int((quint32(token) * 2654435761u) % quint32(shardCount)); }

    void writeUnigramPostings(QDataStream& out, int tokens) const
    {
        std::vector<int> start(size_t(tokens) + 1, 0);
        for (int id : ids)
            ++start[size_t(id) + 1];
        for (int t = 0; t < tokens; ++t)
            start[size_t(t) + 1] += start[size_t(t)];
        std::vector<int> grouped(ids.size());
        std::vector<int> at(start.begin(), start.end() - 1);
        for (size_t q = 0; q < texts.size(); ++q) {
            const size_t to = q + 1 < texts.size() ? starts[q + 1] : ids.size();
            for (size_t k = starts[q]; k < to; ++k)
                grouped[size_t(at[size_t(ids[k])]++)] = texts[q];
        }
        zvn::ngram_detail::IntWriter w(out);
        for (int t = 0; t < tokens; ++t) {
            const int from = start[size_t(t)], to = start[size_t(t) + 1];
            w.put(to - from);
            w.put(to - from);
            for (int k = from; k < to; ++k)
                w.put(grouped[size_t(k)]);
        }
    }

    QHash<T, int> dictionary;
    std::vector<T> keysById;
    std::vector<int> ids;        // the token ids of every sequence, one after another
    std::vector<quint32> starts; // where each sequence begins in ids
    std::vector<int> texts;      // each sequence's text number
    std::vector<T> scratch;
    int longest = 0;
};
