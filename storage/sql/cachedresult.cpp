#include "storage/sql/cachedresult.h"

namespace zvn::sql {

namespace {
constexpr int kInitialRows = 128;
}

QSqlCachedResult2::QSqlCachedResult2(const QSqlDriver* driver) : QSqlResult(driver) {}

void QSqlCachedResult2::init(int columnCount)
{
    cleanup();
    m_forwardOnly = isForwardOnly();
    m_colCount = columnCount;
    m_cache.resize(m_forwardOnly ? columnCount : columnCount * kInitialRows);
}

void QSqlCachedResult2::cleanup()
{
    setAt(QSql::BeforeFirstRow);
    setActive(false);
    m_cache.clear();
    m_colCount = 0;
    m_rowCacheEnd = 0;
    m_atEnd = false;
}

void QSqlCachedResult2::clearValues()
{
    setAt(QSql::BeforeFirstRow);
    m_rowCacheEnd = 0;
    m_atEnd = false;
}

int QSqlCachedResult2::cachedRows() const
{
    return m_colCount > 0 ? m_rowCacheEnd / m_colCount : 0;
}

bool QSqlCachedResult2::canSeek(int row) const
{
    if (m_forwardOnly || row < 0)
        return false;
    return m_rowCacheEnd >= (row + 1) * m_colCount;
}

int QSqlCachedResult2::valueIndex(int column) const
{
    if (column < 0 || column >= m_colCount || at() < 0)
        return -1;
    if (m_forwardOnly)
        return column < m_cache.size() ? column : -1;
    const int idx = at() * m_colCount + column;
    return idx < m_rowCacheEnd ? idx : -1;
}

QVariant QSqlCachedResult2::data(int i)
{
    const int idx = valueIndex(i);
    return idx < 0 ? QVariant() : m_cache.at(idx);
}

bool QSqlCachedResult2::isNull(int i)
{
    const int idx = valueIndex(i);
    return idx < 0 || m_cache.at(idx).isNull();
}

bool QSqlCachedResult2::cacheNext()
{
    if (m_atEnd)
        return false;
    int index = 0;
    if (!m_forwardOnly) {
        index = m_rowCacheEnd;
        if (index + m_colCount > m_cache.size())
            m_cache.resize(qMax(m_cache.size() * 2, index + m_colCount));
    }
    if (!gotoNext(m_cache, index)) {
        m_atEnd = true;
        return false;
    }
    if (!m_forwardOnly)
        m_rowCacheEnd += m_colCount;
    setAt(at() + 1);
    return true;
}

bool QSqlCachedResult2::fetch(int i)
{
    if (!isActive() || i < 0)
        return false;
    if (at() == i)
        return true;
    if (m_forwardOnly) {
        if (i < at())
            return false;
        while (at() < i - 1) {
            if (!gotoNext(m_cache, -1)) {
                m_atEnd = true;
                return false;
            }
            setAt(at() + 1);
        }
        if (!gotoNext(m_cache, 0)) {
            m_atEnd = true;
            return false;
        }
        setAt(at() + 1);
        return true;
    }
    if (canSeek(i)) {
        setAt(i);
        return true;
    }
    if (m_rowCacheEnd > 0)
        setAt(cachedRows() - 1);
    while (at() < i) {
        if (!cacheNext())
            return false;
    }
    return true;
}

bool QSqlCachedResult2::fetchNext()
{
    if (canSeek(at() + 1)) {
        setAt(at() + 1);
        return true;
    }
    return cacheNext();
}

bool QSqlCachedResult2::fetchPrevious()
{
    return fetch(at() - 1);
}

bool QSqlCachedResult2::fetchFirst()
{
    if (m_forwardOnly && at() != QSql::BeforeFirstRow)
        return false;
    if (canSeek(0)) {
        setAt(0);
        return true;
    }
    return cacheNext();
}

bool QSqlCachedResult2::fetchLast()
{
    if (m_atEnd) {
        if (m_forwardOnly)
            return false;
        return fetch(cachedRows() - 1);
    }
    int last = at();
    while (fetchNext())
        last = at();
    if (m_forwardOnly) {
        // The last row's values are still in place.
        if (last < 0)
            return false;
        setAt(last);
        return true;
    }
    return fetch(cachedRows() - 1);
}

} // namespace zvn::sql
