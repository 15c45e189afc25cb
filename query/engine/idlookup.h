#pragma once
// Id-to-position table behind the entity and relation look-ups. Ids of the
// corpus are mostly dense, so a flat table indexed by (id - min) answers in one
// load; ids that run on by one from the first need no table at all; sparse id
// sets fall back to a hash table of two flat arrays (no allocation per id, so
// tables built side by side on several threads do not wait on the
// allocator). A repeated id keeps its last position.
#include "core/array.h"

#include <QVector>

class IdLookup {
public:
    IdLookup() = default;

    void build(const Array<int>& ids)
    {
        const int n = ids.size();
        const int* p = ids.data();
        m_dense.clear();
        m_keys.clear();
        m_mask = 0;
        m_min = 0;
        m_useDense = false;
        m_runLength = -1;
        if (n == 0)
            return;
        int run = 1;
        while (run < n && qint64(p[run]) == qint64(p[0]) + run)
            ++run;
        if (run == n) {
            m_min = p[0];
            m_runLength = n;
            return;
        }
        int lo = p[0], hi = p[0];
        for (int i = 1; i < n; ++i) {
            lo = qMin(lo, p[i]);
            hi = qMax(hi, p[i]);
        }
        const qint64 span = qint64(hi) - qint64(lo) + 1;
        if (span <= qint64(n) * 4 + 4096) {
            m_useDense = true;
            m_min = lo;
            m_dense.fill(-1, int(span));
            for (int i = 0; i < n; ++i)
                m_dense[p[i] - lo] = i;
        } else {
            // At most half full, so a probe ends soon at an empty slot.
            int capacity = 16;
            while (capacity < 2 * n)
                capacity <<= 1;
            m_mask = quint32(capacity - 1);
            m_keys.resize(capacity);
            m_dense.fill(-1, capacity);
            int* keys = m_keys.data();
            int* at = m_dense.data();
            for (int i = 0; i < n; ++i) {
                quint32 slot = mix(p[i]) & m_mask;
                while (at[slot] >= 0 && keys[slot] != p[i])
                    slot = (slot + 1) & m_mask;
                keys[slot] = p[i];
                at[slot] = i;
            }
        }
    }

    // Position of the id; -1 when absent.
    int find(int id) const
    {
        if (m_runLength >= 0) {
            const qint64 k = qint64(id) - m_min;
            return k >= 0 && k < m_runLength ? int(k) : -1;
        }
        if (m_useDense) {
            const qint64 k = qint64(id) - m_min;
            if (k < 0 || k >= m_dense.size())
                return -1;
            return m_dense.at(int(k));
        }
        if (m_dense.isEmpty())
            return -1;
        for (quint32 slot = mix(id) & m_mask;; slot = (slot + 1) & m_mask) {
            const int at = m_dense.at(int(slot));
            if (at < 0 || m_keys.at(int(slot)) == id)
                return at;
        }
    }

private:
    // Spreads ids that differ only in their high bits over the low ones
    // the table is indexed by.
    static quint32 mix(int id)
    {
        quint32 x = quint32(id);
        x ^= x >> 16;
        x *= 0x7feb352du;
        x ^= x >> 15;
        x *= 0x846ca68bu;
        x ^= x >> 16;
        return x;
    }

    bool m_useDense = false;
    int m_min = 0;
    int m_runLength = -1; // ids m_min, m_min + 1, ...: the position is id - m_min
    // Dense: the position of each id from m_min, -1 for a gap. Hashed: the
    // position in each slot, -1 for an empty one, beside m_keys.
    QVector<int> m_dense;
    QVector<int> m_keys;
    quint32 m_mask = 0;
};
