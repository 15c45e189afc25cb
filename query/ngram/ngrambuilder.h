#pragma once
// Writes the stream NGram<T>::save writes for the same adds, for builds of
// millions of runs: the runs are found on all cores (RunShards) and their
// postings kept flat until written.
#include "core/workparts.h"
#include "query/ngram/ngram.h"
#include "query/ngram/runshards.h"

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QList>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace zvn {
namespace ngram_detail {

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

        // Every run met at (sequence, place), the place of its first token,
        // with the runs it extends.
        zvn::RunShards shards;
        shards.growLevels(levels);
        const int shardCount = shards.shardCount();
        std::vector<std::vector<Postings>> postings(static_cast<size_t>(shardCount),
                                                    std::vector<Postings>(static_cast<size_t>(levels)));
        workparts::run(shardCount, [&](int s) {
            for (int q = 0; q < sequences; ++q) {
                const int from = int(starts[size_t(q)]);
                const int n = (q + 1 < sequences ? int(starts[size_t(q) + 1]) : int(ids.size())) - from;
                const int* seq = ids.data() + from;
                for (int j = 0; j + 1 < n; ++j) {
                    if (shards.shardOf(seq[j]) != s)
                        continue;
                    int run = seq[j];
                    const quint64 seen = quint64(quint32(q)) << 32 | quint32(j);
                    for (int order = 2; order <= n - j; ++order) {
                        run = shards.level(s, order - 1).add(zvn::RunShards::key(run, seq[j + order - 1]), 1, seen);
                        postings[size_t(s)][size_t(order - 1)].list.push_back({run, texts[size_t(q)]});
                    }
                }
            }
        });

        // Where each run id lives, then the postings grouped by run.
        std::vector<std::vector<std::pair<int, int>>> whereOf(
            static_cast<size_t>(levels)); // level, id -> (shard, local)
        shards.number([&](int l, int s, int local) { whereOf[size_t(l)].push_back({s, local}); });
        std::vector<size_t> runsOf(static_cast<size_t>(shardCount * levels)); // the shards' keys go with the sort
        for (int s = 0; s < shardCount; ++s)
            for (int l = 1; l < levels; ++l)
                runsOf[size_t(s * levels + l)] = shards.level(s, l).keys.size();
        const std::vector<std::vector<zvn::RunShards::Keyed>> sortedKeys = shards.takeSortedKeys();
        workparts::run(shardCount * (levels - 1), [&](int part) {
            const int s = part / (levels - 1), l = part % (levels - 1) + 1;
            postings[size_t(s)][size_t(l)].group(runsOf[size_t(s * levels + l)]);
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
            const std::vector<zvn::RunShards::Keyed>& sorted = sortedKeys[size_t(l)];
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
                const Postings& level = postings[size_t(sl.first)][size_t(l)];
                const int from = level.groupStart[size_t(sl.second)], to = level.groupStart[size_t(sl.second) + 1];
                w.put(to - from);
                w.put(to - from);
                for (int k = from; k < to; ++k)
                    w.put(level.grouped[size_t(k)]);
            }
        }
    }

private:
    // The postings of one level of one shard: as met, then grouped by run.
    struct Postings {
        struct Posting {
            int run;
            int text;
        };
        std::vector<Posting> list;
        std::vector<int> groupStart, grouped; // by run, in the order added

        void group(size_t runs)
        {
            groupStart.assign(runs + 1, 0);
            for (const Posting& p : list)
                ++groupStart[size_t(p.run) + 1];
            for (size_t r = 0; r < runs; ++r)
                groupStart[r + 1] += groupStart[r];
            grouped.resize(list.size());
            std::vector<int> at(groupStart.begin(), groupStart.end() - 1);
            for (const Posting& p : list)
                grouped[size_t(at[size_t(p.run)]++)] = p.text;
            std::vector<Posting>().swap(list);
        }
    };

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
