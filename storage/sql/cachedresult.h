#pragma once
// Row-cache result: data() and the fetch operations are served from the rows
// fetched so far; a subclass delivers each new row through gotoNext(). In
// forward-only mode only the current row is kept.
#include <QSqlResult>
#include <QVariant>
#include <QVector>

namespace zvn::sql {

class QSqlCachedResult2 : public QSqlResult {
public:
    using ValueCache = QVector<QVariant>;

protected:
    explicit QSqlCachedResult2(const QSqlDriver* driver);

    // The next row into values[index .. index + columns); index < 0 asks to
    // skip the row (forward-only seeking). False at the end or on an error.
    virtual bool gotoNext(ValueCache& values, int index) = 0;

    // The number of columns of the current statement; drops cached rows.
    void init(int columnCount);
    // Forgets the statement's rows and columns.
    void cleanup();
    // Back before the first row, rows dropped, columns kept.
    void clearValues();
    ValueCache& cache() { return m_cache; }

    QVariant data(int i) override;
    bool isNull(int i) override;
    bool fetch(int i) override;
    bool fetchNext() override;
    bool fetchPrevious() override;
    bool fetchFirst() override;
    bool fetchLast() override;

    int colCount() const { return m_colCount; }

private:
    bool cacheNext();
    bool canSeek(int row) const;
    int cachedRows() const;
    int valueIndex(int column) const;

    ValueCache m_cache;
    int m_colCount = 0;
    int m_rowCacheEnd = 0; // values in use (random-access mode)
    bool m_forwardOnly = false;
    bool m_atEnd = false;
};

} // namespace zvn::sql
