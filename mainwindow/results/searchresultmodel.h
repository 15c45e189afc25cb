#pragma once
// A search result as a read-only table: each cell's display data is its
// highlighted text; the delegate draws it in calligraphy, one right-aligned
// line per part, the highlighted ranges red and the rest black, and gives
// each row its height once, from the line count of the row's first cell.
#include "core/ref.h"
#include "search/result/searchresult.h"
#include "shaper/engine/cmykcolor.h"

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QBitArray>
#include <QHash>

#include <functional>

class QAbstractItemView;
class QThreadPool;

class SearchResultModel : public QAbstractTableModel {
public:
    explicit SearchResultModel(QObject* parent = nullptr);
    ~SearchResultModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Ref<SearchResult> result;
};

// Draws text from x leftwards and returns the width used; a null painter only measures.
using ResultTextDrawer = std::function<int(QPainter* painter, const QString& text, int size, float x, float y,
                                           const RXZomelShaper::CmykColor& colour)>;

class SearchResultDelegate : public QAbstractItemDelegate {
public:
    // The view's model must be installed already. Without a drawer the
    // application's shaper draws.
    SearchResultDelegate(QAbstractItemView* view, QObject* parent, ResultTextDrawer drawer = ResultTextDrawer());
    ~SearchResultDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Shapes the words of the first rows' cells on a thread of pool, the
    // calling thread's loop going on, so that their first paint finds them
    // shaped. width: the widest a cell may be shown.
    void shapeAhead(QThreadPool* pool, int rows, int width) const;

    void adjustRowHeight(int row, int height) const;
    void adjustRowLines(int row, int lines) const;
    bool rowSized(int row) const { return row >= 0 && row < sizedRows.size() && sizedRows.testBit(row); }

    static const RXZomelShaper::CmykColor black;
    static const RXZomelShaper::CmykColor red;

    int lineHeight;
    int glyphSize;
    float lineSpacing;
    QAbstractItemView* view;
    // Heights are given from paint, a const call; the bits only ever gain.
    mutable QBitArray sizedRows;

private:
    // A null painter only measures.
    void drawCell(QPainter* painter, const HighlightedString& cell, const QRect& rect) const;
    int draw(QPainter* painter, const QString& text, float x, float y, const RXZomelShaper::CmykColor& colour) const;
    ResultTextDrawer drawer;
    // Shaped widths by text at glyphSize: a column's cells repeat (a book's
    // name down its rows), and each text is shaped once for its width.
    mutable QHash<QString, int> widths;
    mutable int widthsSize = 0;
};

namespace resultcells {
// The display data of an index as a highlighted string (empty when it is none).
HighlightedString cellText(const QModelIndex& index);
} // namespace resultcells
