#pragma once
// The set positions of a result, read a 64-bit word at a time straight from
// its bits, in position order (the order toArray gives), and cut into runs of
// about as many set positions each for work split across the cores. Bits past
// the entity's elements stand for nothing.
#include "query/engine/queryresult.h"

#include <QtEndian>

#include <algorithm>
#include <vector>

class SetPositions {
public:
    explicit SetPositions(const QueryResult& r)
        : bytes(r.bits.data()), byteCount(r.bits.size()), ids(r.entity.isNull() ? nullptr : r.entity->ids.data()),
          limit(std::min({qint64(r.elementCount), qint64(r.bits.size()) * 8,
                          qint64(r.entity.isNull() ? 0 : r.entity->ids.size())})),
          fullWords(int(std::min(limit / 64, qint64(r.bits.size()) / 8)))
    {
    }

    int words() const { return int((limit + 63) / 64); }
    // The id of the element at a set position.
    int idAt(int position) const { return ids[position]; }

    quint64 word(int w) const
    {
        if (w < fullWords)
            return qFromLittleEndian<quint64>(bytes + qint64(w) * 8);
        const qint64 at = qint64(w) * 8;
        quint64 v = 0;
        for (qint64 b = at; b < byteCount && b < at + 8; ++b)
            v |= quint64(bytes[b]) << (8 * (b - at));
        const qint64 kept = limit - qint64(w) * 64;
        return kept >= 64 ? v : v & ((quint64(1) << kept) - 1);
    }

    template <typename F> void each(int fromWord, int toWord, F f) const
    {
        for (int w = fromWord; w < toWord; ++w) {
            for (quint64 b = word(w); b; b &= b - 1)
                f(w * 64 + __builtin_ctzll(b));
        }
    }

    // Word bounds of runs holding about as many set positions each, as many
    // runs as partsFor(count of set positions) gives; `total` gets the count.
    template <typename PartsFor> std::vector<int> split(int* total, PartsFor partsFor) const
    {
        const int n = words();
        int all = countSetBits(bytes, fullWords * 8);
        for (int w = fullWords; w < n; ++w)
            all += __builtin_popcountll(word(w));
        *total = all;
        const int parts = partsFor(all);
        std::vector<int> bounds(size_t(parts) + 1, n);
        bounds[0] = 0;
        int seen = 0, next = 1;
        for (int w = 0; w < n && next < parts; ++w) {
            while (next < parts && seen >= int(qint64(all) * next / parts))
                bounds[size_t(next++)] = w;
            seen += __builtin_popcountll(word(w));
        }
        return bounds;
    }

private:
    const unsigned char* bytes;
    int byteCount;
    const int* ids;
    qint64 limit;
    int fullWords;
};
