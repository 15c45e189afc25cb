#pragma once
// Writes the stream NGram<T>::save writes for the same adds, for builds of
// millions of runs: runs are found in open-addressed tables rather than a
// map node each, and postings stay one flat list per level until written,
// where they are grouped by run in the order they were added.
#include "query/ngram/ngram.h"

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

template <typename T>
class NGramBuilder {
public:
    NGramBuilder() : levels(1) {}

    // As NGram<T>::add(textNumber, tokens).
    void add(int textNumber, const T* tokens, int n)
    {
        ids.resize(size_t(std::max(n, 0)));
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
            ids[size_t(i)] = id;
            unigramPostings.push_back({id, textNumber});
        }
        if (int(levels.size()) < n)
            levels.resize(size_t(n));
        // Every run of two or more tokens, level by level from each start: the
        // order NGram's levels add them in, so run ids come out the same.
        for (int j = 0; j + 1 < n; ++j) {
            int run = ids[size_t(j)];
            for (int order = 2; order <= n - j; ++order) {
                Level& level = levels[size_t(order - 1)];
                const quint64 key = quint64(quint32(run)) << 32 | quint32(ids[size_t(j + order - 1)]);
                const int next = int(level.keys.size());
                run = level.find.findOrAdd(key, next);
                if (run == next)
                    level.keys.push_back(key);
                level.postings.push_back({run, textNumber});
            }
        }
    }
    void add(int textNumber, const QList<T>& tokens)
    {
        scratch.assign(tokens.cbegin(), tokens.cend());
        add(textNumber, scratch.data(), int(scratch.size()));
    }

    int levelCount() const { return int(levels.size()); }
    int tokenCount() const { return int(keysById.size()); }

    // The bytes of NGram<T>::save for the same adds (the stream big-endian,
    // as the cache files are).
    void save(QDataStream& out) const
    {
        using Io = zvn::ngram_detail::KeyIo<T>;
        const int tokens = tokenCount();
        out << qint32(levels.size()) << qint32(tokens);
        out << quint32(tokens);
        std::vector<int> byKey(static_cast<size_t>(tokens));
        for (int i = 0; i < tokens; ++i)
            byKey[size_t(i)] = i;
        std::sort(byKey.begin(), byKey.end(), [this](int a, int b) { return keysById[size_t(b)] < keysById[size_t(a)]; });
        for (int id : byKey) {
            Io::write(out, keysById[size_t(id)]);
            out << qint32(id);
        }
        writePostings(out, unigramPostings, tokens);
        for (size_t i = 1; i < levels.size(); ++i) {
            const Level& level = levels[i];
            const int runs = int(level.keys.size());
            out << qint32(runs);
            // The run keys as QDataStream writes the map: largest key first.
            std::vector<std::pair<quint64, int>> sorted(static_cast<size_t>(runs));
            for (int r = 0; r < runs; ++r)
                sorted[size_t(r)] = {level.keys[size_t(r)], r};
            std::sort(sorted.begin(), sorted.end(),
                      [](const std::pair<quint64, int>& a, const std::pair<quint64, int>& b) { return b.first < a.first; });
            out << quint32(runs);
            {
                zvn::ngram_detail::IntWriter w(out);
                for (const auto& k : sorted) {
                    w.put(qint32(k.first >> 32));
                    w.put(qint32(quint32(k.first)));
                    w.put(qint32(k.second));
                }
            }
            writePostings(out, level.postings, runs);
        }
    }

private:
    struct Posting {
        int run;
        int text;
    };
    struct Level {
        zvn::ngram_detail::PairIds find;
        std::vector<quint64> keys; // run id -> (lower run or token, token)
        std::vector<Posting> postings;
    };

    // Each run's count, size and text numbers in run order; the count of a
    // run is its number of occurrences, every one of which is listed.
    static void writePostings(QDataStream& out, const std::vector<Posting>& postings, int runs)
    {
        std::vector<int> start(size_t(runs) + 1, 0);
        for (const Posting& p : postings)
            ++start[size_t(p.run) + 1];
        for (int r = 0; r < runs; ++r)
            start[size_t(r) + 1] += start[size_t(r)];
        std::vector<int> texts(postings.size());
        std::vector<int> at(start.begin(), start.end() - 1);
        for (const Posting& p : postings)
            texts[size_t(at[size_t(p.run)]++)] = p.text;
        zvn::ngram_detail::IntWriter w(out);
        for (int r = 0; r < runs; ++r) {
            const int from = start[size_t(r)], to = start[size_t(r) + 1];
            w.put(to - from);
            w.put(to - from);
            for (int k = from; k < to; ++k)
                w.put(texts[size_t(k)]);
        }
    }

    QHash<T, int> dictionary;
    std::vector<T> keysById;
    std::vector<Posting> unigramPostings;
    std::vector<int> ids;
    std::vector<T> scratch;
    std::vector<Level> levels; // entry 0 unused; entry i holds the runs of i + 1 tokens
};
