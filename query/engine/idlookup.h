#pragma once
// Id-to-position table behind the entity and relation look-ups. Ids of the
// corpus are mostly dense, so a flat table indexed by (id - min) answers in one
// load; ids that run on by one from the first need no table at all; sparse id
// sets fall back to a hash. A repeated id keeps its last position.
#include "core/array.h"

#include <QHash>
#include <QVector>

class IdLookup {
public:
    IdLookup() = default;

    void build(const Array<int>& ids)
    {
        const int n = ids.size();
        const int* p = ids.data();
        m_dense.clear();
        m_hash.clear();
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
            m_hash.reserve(n);
            for (int i = 0; i < n; ++i)
                m_hash.insert(p[i], i);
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
        return m_hash.value(id, -1);
    }

private:
    bool m_useDense = false;
    int m_min = 0;
    int m_runLength = -1; // ids m_min, m_min + 1, ...: the position is id - m_min
    QVector<int> m_dense;
    QHash<int, int> m_hash;
};
